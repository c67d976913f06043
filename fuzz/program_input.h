// Seeded random input for whole-program runs: the keys the terminal host can deliver, mouse
// changes, and gaps of virtual time, made from one seed so that a run can be made again exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "host/key_decoder.h"

namespace corvane::fuzz {

// A small, fast generator (SplitMix64): the same seed gives the same numbers on every machine.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // A number from lo to hi, both included.
  std::int64_t Between(std::int64_t lo, std::int64_t hi);
  bool OneIn(int n) { return Between(1, n) == 1; }
  // A number from lo to hi spread evenly over its orders of magnitude (lo at least 1).
  std::int64_t LogBetween(std::int64_t lo, std::int64_t hi);

 private:
  std::uint64_t state_;
};

// A seed of its own for each run of a session, so that any run can be made again alone.
std::uint64_t RunSeed(std::uint64_t sessionSeed, std::uint64_t run);

// One scripted input: a host event, due gapMs after the one before.
struct Step {
  std::int64_t gapMs = 0;
  HostEvent event;
};
using Script = std::vector<Step>;

// What the terminal host can deliver, found by handing its key decoder every token it may read:
// characters, key codes with every modifier, and each of them after an Esc.
struct KeyUniverse {
  std::vector<DecodedKey> printable;      // ASCII 32-126
  std::vector<DecodedKey> cp437;          // the rest of the code page, typed as Unicode
  std::vector<DecodedKey> control;        // control characters and DEL
  std::vector<DecodedKey> named;          // F1-F12, arrows and editing keys, every modifier set
  std::vector<DecodedKey> alt;            // Esc then a character (Alt+letters, digits ...)
  std::vector<DecodedKey> unrepresentable;
  KeyUniverse();
};

// Texts typed whole now and then: names the program's files have, paths that lead out of the work
// folder, devices, wildcards, long and odd values.
std::vector<std::string> InputDictionary(const std::vector<std::string>& memoNames);

// A script of about `events` events.
Script MakeScript(Rng& rng, const KeyUniverse& keys, const std::vector<std::string>& dictionary, int events);

// The script as lines of a test on the scripted host (t.Type, t.Press, t.host.Mouse, t.Advance ...).
std::string ScriptAsTestLines(const Script& script);

}  // namespace corvane::fuzz
