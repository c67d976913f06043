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
// Rows and columns count from 1 on the screen. While it waits the menu calls its caller's wait hook
// on every pass, so the screen around it stays current (the main screen's status lines and clock).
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

// Called on every pass of the menu's wait loop. It may write anywhere outside the bar and the
// pull-down; the menu sets its own colours and hides the cursor again after it.
using MenuWaitHook = std::function<void()>;

// How a call of the menu ended: chosen (Enter, a hot letter, a click) or cancelled (Esc, the right
// button, a click elsewhere), with the title and item current then (item 1 for a title without
// items).
struct MenuChoice {
  bool chosen = false;
  int title = 0;
  int item = 0;
};

// Runs the menu. title opens first; item is highlighted first, except that it becomes 1 when it is 0
// or title is not the title of the last call. On return the cursor is hidden and the colours of
// ordinary output are 9 on 0.
MenuChoice PullDownMenu(Services& sv, PullDownMenuState& state, const MenuWaitHook& whileWaiting,
                        const MenuTextTable& MenuText, const MenuKeysTable& MenuKeys, int title, int item);

}  // namespace corvane
