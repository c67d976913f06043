// What the card store tests share: cards made from texts and a look at the file's bytes (the folder
// for the card file is support/temp_folder.h).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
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

// Damages a card file as a bad sector or a stray write would: the leaf page of an index that holds
// key (found by its page type and the key's text in it) is overwritten with bytes no page can hold.
// Gives the page's number, or 0 when no index leaf holds the key.
inline int DamageIndexPage(const std::string& file, std::string_view key) {
  std::string bytes = FileBytes(file);
  if (bytes.size() < 100) return 0;
  std::size_t pageSize = static_cast<unsigned char>(bytes[16]) << 8 | static_cast<unsigned char>(bytes[17]);
  if (pageSize == 1) pageSize = 65536;
  constexpr char kIndexLeaf = 0x0A;
  for (std::size_t page = 1; page * pageSize <= bytes.size(); ++page) {
    const std::size_t at = (page - 1) * pageSize;
    if (bytes[at + (page == 1 ? 100 : 0)] != kIndexLeaf) continue;
    if (std::string_view(bytes).substr(at, pageSize).find(key) == std::string_view::npos) continue;
    bytes.replace(at, pageSize, std::string(pageSize, '\xAB'));
    WriteFile(file, bytes);
    return static_cast<int>(page);
  }
  return 0;
}

// A store of its own on a table device of its own, as one run has it.
struct OpenedStore {
  TableStore table;
  CardStore store{table};
};

}  // namespace corvane::testing
