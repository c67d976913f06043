// A fuzz target for one of the pure readers: LLVMFuzzerTestOneInput takes one input and aborts on
// anything the reader must never do; ReaderSeeds gives well-formed inputs to start the mutations
// from. The same target builds with libFuzzer (clang, libfuzzer_seeds.cpp) or with the seeded
// mutation driver (mutation_main.cpp) of any compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace corvane::fuzz {

std::vector<std::string> ReaderSeeds();
// The target's name, for messages and file names ("key_decoder").
const char* ReaderName();

// Stops the process with a message: a broken promise of the reader.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "%s: broken: %s\n", ReaderName(), what);
  std::abort();
}

inline void Require(bool holds, const char* what) {
  if (!holds) Broken(what);
}

}  // namespace corvane::fuzz
