// The terminal host's output. `shown` is our copy of what the terminal shows (the cells of the last
// presented frame, pointer applied). Draw writes only the cells that differ from it into ncurses'
// window, and ncurses sends only what differs from its own picture, so a one-cell change costs a
// few dozen bytes. While the terminal is smaller than 80 x 25 the window holds a request for a
// larger one instead and `shown` is invalid; when it is large enough again the last frame is drawn
// whole. Characters: under a UTF-8 locale (or CORVANE_UTF8) every cell is its code page 437 glyph
// in Unicode; under any other locale the terminal is sent ASCII only, the frames and blocks from its
// line-drawing set (ascii_glyphs.h). Without colours (or under NO_COLOR) the attribute bytes become
// the terminal's own attributes, as far as its terminfo offers them (cell_style.h).
#include "host/ascii_glyphs.h"
#include "host/terminal_impl.h"

namespace corvane {

namespace {

constexpr const char* kTooSmall = "Please make this window at least 80 columns by 25 rows.";
constexpr const char* kTooSmallHeld = "What you type or click meanwhile waits until then.";

}  // namespace

void TerminalHost::Impl::PutCell(int row, int col, Cell cell, const CellStyle& s) {
  attr_t a = A_NORMAL;
  if (s.bold) a |= A_BOLD;
  if (s.underline) a |= A_UNDERLINE;
  if (s.reverse) a |= A_REVERSE;
  if (s.blink) a |= A_BLINK;
  if (s.dim) a |= A_DIM;
  if (s.standout) a |= A_STANDOUT;
  wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(CellChar(cell))), L'\0'};
  if (!utf8) {
    const AsciiGlyph g = AsciiGlyphOf(CellChar(cell));
    // The line-drawing character as ncurses has it for this terminal: the character with
    // A_ALTCHARSET, or its ASCII stand-in where the terminal has none.
    const chtype c = g.lineDrawing ? NCURSES_ACS(g.character) : static_cast<chtype>(static_cast<unsigned char>(g.character));
    text[0] = static_cast<wchar_t>(c & A_CHARTEXT);
    a |= c & A_ATTRIBUTES;
  }
  cchar_t cc{};
  setcchar(&cc, text, a, static_cast<short>(s.pair), nullptr);
  mvwadd_wch(stdscr, row, col, &cc);  // ERR at the bottom-right cell, which is drawn all the same
}

void TerminalHost::Impl::Draw(const Frame& frame) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const auto i = static_cast<std::size_t>(row * kColumns + col);
      const Cell cell = frame.Shown(row, col);
      // The pointer's look depends on the cell under it too: its cell is always put again (ncurses
      // sends nothing when it looks as before).
      const bool pointer = frame.pointerVisible && row == frame.pointerRow && col == frame.pointerCol;
      if (shownValid && shown[i] == cell && !pointer) continue;
      PutCell(row, col, cell, pointer ? PointerStyleOf(cell, frame.cells[i], depth, looks) : StyleOf(CellAttr(cell), depth, looks));
      shown[i] = cell;
    }
  }
  shownValid = true;
  PlaceCursor(frame);
  wnoutrefresh(stdscr);
  doupdate();
  EmitCursorStyle(frame);
}

void TerminalHost::Impl::PlaceCursor(const Frame& frame) {
  const bool visible = frame.cursorVisible && frame.cursorRow >= 0 && frame.cursorRow < kRows &&
                       frame.cursorCol >= 0 && frame.cursorCol < kColumns;
  if (visible) wmove(stdscr, frame.cursorRow, frame.cursorCol);
  const int state = visible ? 1 : 0;
  if (state != cursorState) {
    curs_set(state);
    cursorState = state;
  }
}

// The cursor's style goes out after the screen update; tmux and xterm keep it across curs_set.
void TerminalHost::Impl::EmitCursorStyle(const Frame& frame) {
  if (!frame.cursorVisible) return;
  const int style = CursorStyleFor(frame.cursorStart, frame.cursorEnd);
  if (style == cursorStyle) return;
  Emit(CursorStyleBytes(term, style));
  cursorStyle = style;
}

void TerminalHost::Impl::CheckSize() {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  const bool small = rows < kRows || cols < kColumns;
  if (small) {
    tooSmall = true;
    ShowTooSmall();
    return;
  }
  if (tooSmall || !shownValid) {
    tooSmall = false;
    shownValid = false;
    werase(stdscr);
    clearok(curscr, TRUE);
    if (haveLast) Draw(last);
  }
}

void TerminalHost::Impl::ShowTooSmall() {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, kTooSmall, cols);
  if (rows > 1) mvwaddnstr(stdscr, 1, 0, kTooSmallHeld, cols);
  shownValid = false;
  if (cursorState != 0) curs_set(0);
  cursorState = 0;
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace corvane
