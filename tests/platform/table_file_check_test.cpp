// The card file's header checked on raw bytes, before any engine reads it.
#include "platform/table_file_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace corvane {
namespace {

// A header of pageSize-byte pages promising `pages` pages (with the change counter matching the
// version-valid-for number, so that the count is to be believed).
std::vector<unsigned char> Header(unsigned pageSize, std::uint32_t pages, bool countValid = true) {
  std::vector<unsigned char> h(100, 0);
  std::memcpy(h.data(), "SQLite format 3", 16);
  const unsigned stored = pageSize == 65536 ? 1 : pageSize;
  h[16] = static_cast<unsigned char>(stored >> 8);
  h[17] = static_cast<unsigned char>(stored);
  for (int i = 0; i < 4; ++i) h[static_cast<std::size_t>(28 + i)] = static_cast<unsigned char>(pages >> (24 - 8 * i));
  h[27] = 5;                   // change counter
  h[95] = countValid ? 5 : 4;  // version-valid-for
  return h;
}

TEST(TableFileCheck, TheHeaderDecidesBeforeTheEngineSeesTheFile) {
  struct Case {
    const char* name;
    std::vector<unsigned char> header;
    std::uint64_t size;
    bool recoverable;
    std::string refusal;
  };
  std::vector<unsigned char> text(100, 'x');
  std::vector<unsigned char> odd = Header(1000, 1);
  std::vector<unsigned char> cut = Header(4096, 1);
  cut.resize(50);
  const std::vector<Case> cases = {
      {"a whole file", Header(4096, 3), 3 * 4096, false, ""},
      {"the largest pages", Header(65536, 2), 2 * 65536, false, ""},
      {"longer than promised", Header(4096, 3), 5 * 4096, false, ""},
      {"shorter than a header", cut, 50, false, "not a database"},
      {"some other file", text, 100, false, "not a database"},
      {"a page size not a power of two", odd, 4096, false, "not a database"},
      {"a page size too small", Header(256, 1), 4096, false, "not a database"},
      {"cut short", Header(4096, 3), 2 * 4096, false, "the file is damaged (it is cut short)"},
      {"cut short beside a journal", Header(4096, 3), 2 * 4096, true, ""},
      {"a page count not to be believed", Header(4096, 3, false), 4096, false, ""},
      {"no page count", Header(4096, 0), 4096, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckDatabaseHeader(c.header, c.size, c.recoverable), c.refusal) << c.name;
  }
}

}  // namespace
}  // namespace corvane
