// The cards of the benchmarks' card files, made from their numbers, and the folder the files are
// kept in between runs ($CORVANE_BENCH_DIR, default /tmp/corvane-bench).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/card_store.h"

namespace corvane {

// A hash of a card's number: its fields look scattered, yet every run makes the same cards.
inline std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

inline std::string BenchDir() {
  const char* dir = std::getenv("CORVANE_BENCH_DIR");
  std::filesystem::path path = dir && *dir ? dir : "/tmp/corvane-bench";
  std::filesystem::create_directories(path);
  return path.string();
}

// Card i with the given last name; the other fields from i, the second telephone number only when
// asked for.
inline CardRecord BenchCard(std::int64_t i, const std::string& lastName, bool secondPhone) {
  CardRecord card;
  const auto h = Mix(static_cast<std::uint32_t>(i) ^ 0x5bd1e995U);
  card.Set(HEADING1, lastName);
  card.Set(HEADING2, "FIRST" + std::to_string(h % 5000));
  card.Set(ADDRESS, std::to_string(h % 9999) + " MAIN STREET");
  card.Set(CITY, "CITY" + std::to_string(h % 700));
  card.Set(STATE, std::string(1, static_cast<char>('A' + h % 26)) + "Z");
  card.Set(ZIP, std::to_string(10000 + h % 89999));
  card.Set(COMMENTS, "CODE " + std::to_string(h % 50));
  card.Set(PHONE1, "555-" + std::to_string(1000 + h % 9000));
  card.Set(PHONE2, secondPhone ? "(312) 555-" + std::to_string(1000 + h % 9000) : "");
  return card;
}

}  // namespace corvane
