// What the card store tests share: cards made from texts and a look at the file's bytes (the folder
// for the card file is support/temp_folder.h).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "store/card_store.h"
#include "platform/table_store.h"
#include "support/temp_folder.h"

namespace corvane {

// Failures show a card as its nine fields.
inline void PrintTo(const CardRecord& card, std::ostream* os) {
  *os << "{";
  for (std::size_t i = 0; i < card.fields.size(); ++i) *os << (i ? "|" : "") << card.fields[i];
  *os << "}";
}

}  // namespace corvane

namespace corvane::testing {


inline CardRecord Card(const std::vector<std::string>& values) {
  CardRecord card;
  for (std::size_t i = 0; i < values.size() && i < 9; ++i) card.Set(static_cast<int>(i), values[i]);
  return card;
}

inline std::string Padded(std::string value, int width) {
  value.resize(static_cast<std::size_t>(width), ' ');
  return value;
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A store of its own on a table device of its own, as one run has it.
struct OpenedStore {
  TableStore table;
  CardStore store{table};
};

}  // namespace corvane::testing
