// The pull-down menu bar: a bar across row 1, the pull-down of the current title under it, moved
// through by keys and the mouse. One call is modal: it returns when the user chooses or cancels,
// and puts back the screen that the bar and the pull-down covered.
//
// The menu tables are two-index tables, row r = 0..R and column t = 0..T, with the bounds kept in the
// tables themselves. Column t describes title t: row 0 is the title's text on the bar, rows 1, 2 ...
// its items, ended by the first empty text; an item "-" is a separator. MenuKeys has a 16-bit cell
// beside every text: the high byte is the offset of the hot letter within the text; the low byte is,
// in row 0, the extra blank columns before the title on the bar (not for title 0), and in the item
// rows non-zero for an item that cannot be chosen.
//
// Rows and columns count from 1 on the screen. While it waits the menu keeps the main screen's
// status lines current: the title line, the card count, the date and the running clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

struct Services;

template <typename T>
class MenuTable {
 public:
  // A table of rows 0..lastRow and columns 0..lastCol, every cell T{}.
  MenuTable(int lastRow, int lastCol)
      : lastRow_(lastRow), lastCol_(lastCol), cells_(static_cast<std::size_t>((lastRow + 1) * (lastCol + 1))) {}
  int LastRow() const { return lastRow_; }  // R
  int LastCol() const { return lastCol_; }  // T
  T& operator()(int row, int col) { return cells_[Index(row, col)]; }
  const T& operator()(int row, int col) const { return cells_[Index(row, col)]; }

 private:
  std::size_t Index(int row, int col) const { return static_cast<std::size_t>(row * (lastCol_ + 1) + col); }
  int lastRow_;
  int lastCol_;
  std::vector<T> cells_;
};

using MenuTextTable = MenuTable<std::string>;
using MenuKeysTable = MenuTable<std::int16_t>;

// What the menu keeps from one call to the next. The caller owns it for the whole run.
struct PullDownMenuState {
  int previousTitle = 0;  // the title current when the last call ended
  // The bar columns of the last highlighted title; 0 when none has been highlighted yet.
  int highlightLeft = 0;
  int highlightRight = 0;
  // The hot-letter colours, chosen from the command line the first time.
  bool commandLineRead = false;
  int hotAttr = 0x17;
  int selAttr = 0x0F;
  // The mouse: the last row and column seen with a button down (-1 when none was), and whether a
  // left-button gesture is under way.
  int lastMouseRow = -1;
  int lastMouseCol = -1;
  bool mouseActive = false;
};

// Where the number of cards comes from: the card store's count.
using CardCountSource = std::function<std::int32_t()>;

// The version line of the status area (row 13, column 12).
inline constexpr char kTitleLine[] = " Corvane 2.0 ";

// The card-count line at row 15 (at countCol, in 7 on 1) and the date and clock on row 20 (in 7 on
// 4), as ordinary text output, each ending its line. Leaves the colours as they were last set.
void WriteStatusLines(Services& sv, std::int32_t cardCount, int countCol);

// Runs the menu. In: title opens first; item is highlighted first, except that it becomes 1 when it
// is 0 or title is not the title of the last call. Out: key is "\r" for a choice or "\x1b" for a
// cancel, with title and item as they were then (item 1 for a title without items). mode is 0.
// On return the cursor is hidden and the colours of ordinary output are 9 on 0.
void PullDownMenu(Services& sv, PullDownMenuState& state, const CardCountSource& CardCount,
                  const MenuTextTable& MenuText, const MenuKeysTable& MenuKeys, int& title, int& item,
                  std::string& key, int mode);

}  // namespace corvane
