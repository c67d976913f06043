// The editor's window: where it lies, the screen saved under it, how it is drawn and scrolled, the
// cursor's shape, and the mouse.
//
// Everything is drawn straight into video memory. The view moves with the cursor by exactly the rows
// or columns needed: the window's content is moved with one scroll and only what came into view is
// drawn, so a held arrow key keeps up; a typed character redraws only the rest of its line, and most
// one-line commands only that line. Commands that change more set the redraw flag, and the whole
// window is drawn once at the end of the step.
#include <algorithm>

#include "editor/edit_session.h"
#include "platform/pc.h"
#include "services/services.h"
#include "services/display_type.h"

namespace corvane {

namespace {

constexpr int kFlashAttr = 112;  // black on white

// The cursor's lowest scan line: the colour graphics adapter and the EGA in colour have 8-line cells.
int CursorBottom(int displayType) {
  return display::HasEightLineCell(displayType) ? 7 : 12;
}

}  // namespace

int MouseCellHeight(int screenRows, int dosVersion) { return screenRows == 50 && dosVersion >= 1000 ? 7 : 8; }

WindowSize FitWindow(int top, int left, int rows, int cols, int screenRows) {
  return {std::min(std::max(rows, 1), screenRows - top + 1), std::min(std::max(cols, 1), kColumns + 1 - left)};
}

void EditSession::SetUpWindow() {
  Screen& screen = sv_.screen;
  ed_.cursorBottom = CursorBottom(screen.DisplayType());
  sv_.pc.video.SetCursorVisible(false);
  sv_.pc.video.SetCursorShape(static_cast<std::uint8_t>(ed_.cursorBottom - 1), static_cast<std::uint8_t>(ed_.cursorBottom));
  int mode = 0, page = 0, pageBytes = 0, rows = 0, cols = 0;
  screen.GetVideoInfo(mode, page, pageBytes, rows, cols);
  ed_.screenRows = rows;
  ed_.cellHeight = MouseCellHeight(rows, sv_.devices.DosVersion());
  st_.top = static_cast<std::int16_t>(sv_.pc.console.Row());
  st_.left = static_cast<std::int16_t>(sv_.pc.console.Col());
  const WindowSize size = FitWindow(st_.top, st_.left, st_.rows, st_.cols, rows);
  // The window always shows rows consecutive lines of the array.
  st_.rows = static_cast<std::int16_t>(std::min(size.rows, std::max(UB(), 1)));
  st_.cols = static_cast<std::int16_t>(size.cols);
  ed_.savedScreen.assign(static_cast<std::size_t>(rows) * kColumns, 0);
  screen.SaveAreaActive(1, 1, rows, kColumns, ed_.savedScreen);
}

void EditSession::RestoreWindow() {
  sv_.screen.RestoreAreaActive(1, 1, ed_.screenRows, kColumns, ed_.savedScreen);
  ed_.savedScreen.clear();
  ed_.savedScreen.shrink_to_fit();
  ed_.view.clear();
  sv_.pc.video.SetCursorShape(static_cast<std::uint8_t>(ed_.cursorBottom - 1), static_cast<std::uint8_t>(ed_.cursorBottom));
}

// Insert mode: the lower half of the cell; overwrite: a two-line underline.
void EditSession::SetCursorShape() {
  const int bottom = ed_.cursorBottom;
  const int start = Insert() ? bottom / 2 : bottom - 1;
  sv_.pc.video.SetCursorShape(static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(bottom));
}

void EditSession::PlaceCursor() {
  sv_.pc.console.Locate(st_.top + st_.curLine - st_.topLine, st_.left + st_.curCol - st_.firstCol, true);
}

void EditSession::KeepCursorVisible() {
  if (st_.curCol >= st_.firstCol + st_.cols) {
    st_.firstCol = static_cast<std::int16_t>(st_.curCol - st_.cols + 1);
    ed_.redraw = true;
  } else if (st_.curCol < st_.firstCol) {
    st_.firstCol = static_cast<std::int16_t>(std::max(1, st_.curCol - st_.cols + 1));
    ed_.redraw = true;
  }
  if (st_.curLine >= st_.topLine + st_.rows) {
    st_.topLine = static_cast<std::int16_t>(st_.curLine - st_.rows + 1);
    ed_.redraw = true;
  } else if (st_.curLine < st_.topLine) {
    st_.topLine = st_.curLine;
    ed_.redraw = true;
  }
}

std::string EditSession::Slice(int line, int first, int width) const {
  const std::string& text = lines_[line];
  if (first < 1 || static_cast<std::size_t>(first) > text.size() || width <= 0) return {};
  return text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width));
}

// A move past an edge by more rows or columns than the window has redraws all of it; only the rows
// or columns inside the window are ever written.
void EditSession::FollowUp() {
  st_.curLine = static_cast<std::int16_t>(std::max<int>(st_.curLine, 1));
  const int d = st_.topLine - st_.curLine;
  if (d <= 0) return;
  st_.topLine = static_cast<std::int16_t>(st_.topLine - d);
  sv_.devices.MouseHide();
  sv_.screen.ScrollAreaDown(st_.top, st_.left, st_.top + st_.rows - 1, st_.left + st_.cols - 1, d, -1);
  for (int i = std::min<int>(d, st_.rows); i >= 1; --i) {
    sv_.screen.PrintAt(Slice(st_.topLine + i - 1, st_.firstCol, st_.cols), st_.top + i - 1, st_.left, st_.attr);
  }
  sv_.devices.MouseShow();
}

void EditSession::FollowDown() {
  st_.curLine = static_cast<std::int16_t>(std::min(static_cast<int>(st_.curLine), UB()));
  const int d = st_.curLine - st_.topLine - st_.rows + 1;
  if (d <= 0) return;
  st_.topLine = static_cast<std::int16_t>(st_.topLine + d);
  sv_.devices.MouseHide();
  sv_.screen.ScrollAreaUp(st_.top, st_.left, st_.top + st_.rows - 1, st_.left + st_.cols - 1, d, -1);
  for (int i = 1; i <= std::min<int>(d, st_.rows); ++i) {
    sv_.screen.PrintAt(Slice(st_.curLine - i + 1, st_.firstCol, st_.cols), st_.top + st_.rows - i, st_.left, -1);
  }
  sv_.devices.MouseShow();
}

void EditSession::FollowLeft() {
  st_.curCol = static_cast<std::int16_t>(std::max<int>(st_.curCol, 1));
  const int d = st_.firstCol - st_.curCol;
  if (d <= 0) return;
  st_.firstCol = static_cast<std::int16_t>(st_.firstCol - d);
  const int width = std::min<int>(d, st_.cols);
  sv_.devices.MouseHide();
  sv_.screen.ScrollAreaRight(st_.top, st_.left, st_.top + st_.rows - 1, st_.left + st_.cols - 1, d, -1);
  sv_.pc.console.Locate(st_.top, st_.left);
  sv_.screen.PrintLines(lines_.All().subspan(static_cast<std::size_t>(st_.topLine)), st_.rows, st_.firstCol, width, -1);
  sv_.devices.MouseShow();
}

void EditSession::FollowRight() {
  st_.curCol = static_cast<std::int16_t>(std::min<int>(st_.curCol, 255));
  const int d = st_.curCol - st_.firstCol - st_.cols + 1;
  if (d <= 0) return;
  st_.firstCol = static_cast<std::int16_t>(st_.firstCol + d);
  const int width = std::min<int>(d, st_.cols);
  sv_.devices.MouseHide();
  sv_.screen.ScrollAreaLeft(st_.top, st_.left, st_.top + st_.rows - 1, st_.left + st_.cols - 1, d, -1);
  sv_.pc.console.Locate(st_.top, st_.left + st_.cols - width);
  sv_.screen.PrintLines(lines_.All().subspan(static_cast<std::size_t>(st_.topLine)), st_.rows,
                        st_.firstCol + st_.cols - width, width, -1);
  sv_.devices.MouseShow();
}

void EditSession::ShowLine(int attr) {
  ed_.view = Slice(st_.curLine, st_.firstCol, st_.cols);
  ed_.view.resize(static_cast<std::size_t>(st_.cols), ' ');
  sv_.pc.console.Locate(st_.top + st_.curLine - st_.topLine, st_.left);
  sv_.screen.PrintHereActive(ed_.view, attr);
}

// A typed character, at the cursor: in insert mode with the rest of the line up to the window's
// right edge, in overwrite mode alone.
void EditSession::ShowTyped() {
  const int width = Insert() ? Right() - st_.curCol + 1 : 1;
  sv_.screen.PrintHereActive(Slice(st_.curLine, st_.curCol, width), st_.attr);
}

void EditSession::FullRedraw() {
  sv_.pc.console.Locate(st_.top, st_.left, false);
  sv_.devices.MouseHide();
  sv_.screen.PrintLines(lines_.All().subspan(static_cast<std::size_t>(st_.topLine)), st_.rows, st_.firstCol, st_.cols,
                        st_.attr);
  sv_.devices.MouseShow();
  ed_.redraw = false;
}

void EditSession::FlashLine() {
  const int row = st_.top + st_.curLine - st_.topLine;
  sv_.screen.PaintArea(row, st_.left, row, st_.left + st_.cols - 1, kFlashAttr);
}

void EditSession::Poll(std::string& key) {
  key = sv_.pc.keyboard.InKey();
  int status = 0, presses = 0, x = 0, y = 0, buttons = 0;
  sv_.devices.MouseButtonPresses(1, status, presses, x, y);
  st_.mousePresses = static_cast<std::int16_t>(std::min(presses, 32767));
  if (presses == 0) sv_.devices.MouseState(x, y, buttons);
  if (presses > 0 || buttons != 0) {
    st_.mouseRow = static_cast<std::int16_t>(y / ed_.cellHeight + 1);
    st_.mouseCol = static_cast<std::int16_t>(x / 8 + 1);
  }
}

// A left-button press inside the window puts the cursor on the pressed cell, even past the end of a
// line or below the text. A press elsewhere (on a frame around the window) changes nothing.
void EditSession::PlaceByMouse() {
  if (st_.mousePresses == 0) return;
  const bool inRows = st_.mouseRow >= st_.top && st_.mouseRow < st_.top + st_.rows;
  const bool inCols = st_.mouseCol >= st_.left && st_.mouseCol < st_.left + st_.cols;
  if (!inRows || !inCols) return;
  st_.curLine = static_cast<std::int16_t>(st_.topLine + st_.mouseRow - st_.top);
  st_.curCol = static_cast<std::int16_t>(st_.firstCol + st_.mouseCol - st_.left);
  st_.mousePresses = 0;
}

}  // namespace corvane
