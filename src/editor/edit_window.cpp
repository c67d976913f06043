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
constexpr int kMaxColumn = 255;  // the cursor goes no further right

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
  w_.top = sv_.pc.console.Row();
  w_.left = sv_.pc.console.Col();
  const WindowSize size = FitWindow(w_.top, w_.left, w_.rows, w_.cols, rows);
  // The window always shows rows consecutive lines of the array.
  w_.rows = std::min(size.rows, std::max(UB(), 1));
  w_.cols = size.cols;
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
  sv_.pc.console.Locate(w_.top + w_.curLine - w_.topLine, w_.left + w_.curCol - w_.firstCol, true);
}

void EditSession::KeepCursorVisible() {
  if (w_.curCol >= w_.firstCol + w_.cols) {
    w_.firstCol = w_.curCol - w_.cols + 1;
    ed_.redraw = true;
  } else if (w_.curCol < w_.firstCol) {
    w_.firstCol = std::max(1, w_.curCol - w_.cols + 1);
    ed_.redraw = true;
  }
  if (w_.curLine >= w_.topLine + w_.rows) {
    w_.topLine = w_.curLine - w_.rows + 1;
    ed_.redraw = true;
  } else if (w_.curLine < w_.topLine) {
    w_.topLine = w_.curLine;
    ed_.redraw = true;
  }
}

std::string EditSession::Slice(int line, int first, int width) const {
  const std::string& text = lines_[line];
  if (first < 1 || static_cast<std::size_t>(first) > text.size() || width <= 0) return {};
  return text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width));
}

// The four edges share one shape: the cursor is limited (line 1 and UB, column 1 and 255), d is how
// far it went past the window's edge, and the view moves by d. A move by more rows or columns than
// the window has redraws all of it; only the rows or columns inside the window are ever written.
// Lines that come in at the top are drawn in the window's colours, everything else that comes into
// view with its characters only.
void EditSession::Follow(Edge edge) {
  const bool vertical = edge == Edge::Top || edge == Edge::Bottom;
  const bool back = edge == Edge::Top || edge == Edge::Left;  // towards line 1 or column 1
  int& cursor = vertical ? w_.curLine : w_.curCol;
  int& first = vertical ? w_.topLine : w_.firstCol;
  const int span = vertical ? w_.rows : w_.cols;
  cursor = back ? std::max(cursor, 1) : std::min(cursor, vertical ? UB() : kMaxColumn);
  const int d = back ? first - cursor : cursor - first - span + 1;
  if (d <= 0) return;
  first += back ? -d : d;
  const int shown = std::min(d, span);           // rows or columns that came into view
  const int from = back ? 0 : span - shown;      // the first of them, counted from 0 in the window
  const int bottom = w_.top + w_.rows - 1, right = w_.left + w_.cols - 1;
  sv_.devices.MouseHide();
  switch (edge) {
    case Edge::Top: sv_.screen.ScrollAreaDown(w_.top, w_.left, bottom, right, d, -1); break;
    case Edge::Bottom: sv_.screen.ScrollAreaUp(w_.top, w_.left, bottom, right, d, -1); break;
    case Edge::Left: sv_.screen.ScrollAreaRight(w_.top, w_.left, bottom, right, d, -1); break;
    case Edge::Right: sv_.screen.ScrollAreaLeft(w_.top, w_.left, bottom, right, d, -1); break;
  }
  if (vertical) {
    for (int r = from; r < from + shown; ++r) {
      sv_.screen.PrintAt(Slice(w_.topLine + r, w_.firstCol, w_.cols), w_.top + r, w_.left, back ? w_.attr : -1);
    }
  } else {
    sv_.pc.console.Locate(w_.top, w_.left + from);
    sv_.screen.PrintLines(lines_.All().subspan(static_cast<std::size_t>(w_.topLine)), w_.rows, w_.firstCol + from,
                          shown, -1);
  }
  sv_.devices.MouseShow();
}

void EditSession::ShowLine(int attr) {
  ed_.view = Slice(w_.curLine, w_.firstCol, w_.cols);
  ed_.view.resize(static_cast<std::size_t>(w_.cols), ' ');
  sv_.pc.console.Locate(w_.top + w_.curLine - w_.topLine, w_.left);
  sv_.screen.PrintHereActive(ed_.view, attr);
}

// A typed character, at the cursor: in insert mode with the rest of the line up to the window's
// right edge, in overwrite mode alone.
void EditSession::ShowTyped() {
  const int width = Insert() ? Right() - w_.curCol + 1 : 1;
  sv_.screen.PrintHereActive(Slice(w_.curLine, w_.curCol, width), w_.attr);
}

void EditSession::FullRedraw() {
  sv_.pc.console.Locate(w_.top, w_.left, false);
  sv_.devices.MouseHide();
  sv_.screen.PrintLines(lines_.All().subspan(static_cast<std::size_t>(w_.topLine)), w_.rows, w_.firstCol, w_.cols,
                        w_.attr);
  sv_.devices.MouseShow();
  ed_.redraw = false;
}

void EditSession::FlashLine() {
  const int row = w_.top + w_.curLine - w_.topLine;
  sv_.screen.PaintArea(row, w_.left, row, w_.left + w_.cols - 1, kFlashAttr);
}

// Nothing in the window changes but by a key or the mouse, so a poll that finds neither sleeps
// until one comes.
void EditSession::Poll(std::string& key) {
  sv_.pc.IdleUntilInput();
  key = sv_.pc.keyboard.InKey();
  int status = 0, presses = 0, x = 0, y = 0, buttons = 0;
  sv_.devices.MouseButtonPresses(1, status, presses, x, y);
  w_.mousePresses = std::min(presses, 32767);
  if (presses == 0) sv_.devices.MouseState(x, y, buttons);
  if (presses > 0 || buttons != 0) {
    w_.mouseRow = y / ed_.cellHeight + 1;
    w_.mouseCol = x / 8 + 1;
  }
}

// A left-button press inside the window puts the cursor on the pressed cell, even past the end of a
// line or below the text. A press elsewhere (on a frame around the window) changes nothing.
void EditSession::PlaceByMouse() {
  if (w_.mousePresses == 0) return;
  const bool inRows = w_.mouseRow >= w_.top && w_.mouseRow < w_.top + w_.rows;
  const bool inCols = w_.mouseCol >= w_.left && w_.mouseCol < w_.left + w_.cols;
  if (!inRows || !inCols) return;
  w_.curLine = w_.topLine + w_.mouseRow - w_.top;
  w_.curCol = w_.firstCol + w_.mouseCol - w_.left;
  w_.mousePresses = 0;
}

}  // namespace corvane
