// Under libFuzzer: the target's seeds written into the folder named by CORVANE_FUZZ_SEED_DIR before
// the corpus is read, so that a fresh corpus starts from well-formed inputs.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/readers/reader_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("CORVANE_FUZZ_SEED_DIR");
  if (folder == nullptr) return 0;
  std::filesystem::create_directories(folder);
  int n = 0;
  for (const std::string& seed : corvane::fuzz::ReaderSeeds()) {
    std::ofstream(std::filesystem::path(folder) / ("seed-" + std::to_string(n++)), std::ios::binary) << seed;
  }
  return 0;
}
