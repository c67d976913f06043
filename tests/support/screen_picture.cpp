/*
 * Compares an area of the screen with a UTF-8 picture row by row, stopping at the first row that
 * differs or lies off the screen. Each picture row is first turned into code page 437, where one
 * byte stands for one cell.
 */
#include "support/screen_picture.h"

#include <string>

namespace corvane::testing {

::testing::AssertionResult ShowsPicture(const std::array<Cell, kPageCells>& cells, int row, int col,
                                        std::initializer_list<std::string_view> picture) {
  int r = row;
  for (const std::string_view line : picture) {
    const std::string want = Utf8ToCp437(line);
    // The last column needed is col - 1 + size: from column 70 of 80, 11 characters fit and 12 do
    // not.
    if (r < 1 || r > kRows || col < 1 || col - 1 + static_cast<int>(want.size()) > kColumns) {
      return ::testing::AssertionFailure() << "picture row " << r - row + 1 << " lies off the screen";
    }
    std::string shown;
    for (std::size_t i = 0; i < want.size(); ++i) {
      shown += static_cast<char>(CellChar(cells[static_cast<std::size_t>((r - 1) * kColumns + col - 1) + i]));
    }
    if (shown != want) {
      return ::testing::AssertionFailure() << "row " << r << " from column " << col << " shows\n  ["
                                           << Cp437GlyphsToUtf8(shown) << "]\nthe picture has\n  [" << line << "]";
    }
    ++r;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace corvane::testing
