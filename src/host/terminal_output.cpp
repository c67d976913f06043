// The terminal host's output. The screen writer (screen_writer.h) keeps what the terminal shows and
// turns each frame into the bytes that change only what differs, with the attributes, colours and
// cursor carried from one frame to the next. While the terminal is smaller than 80 x 25 it shows a
// request for a larger one instead, and the writer forgets the screen; when it is large enough again
// the last frame is drawn whole. Only the 80 x 25 page is ever drawn, whatever size the terminal
// reports. Characters: under a UTF-8 locale (or CORVANE_UTF8) every cell is its code page 437 glyph
// in Unicode; under any other locale the terminal is sent ASCII only, the frames and blocks from its
// line-drawing set (ascii_glyphs.h). Without colours (or under NO_COLOR) the attribute bytes become
// the terminal's own attributes, as far as its terminfo offers them (cell_style.h).
#include <sys/ioctl.h>

#include <cstdlib>

#include "host/terminal_environment.h"
#include "host/terminal_impl.h"

namespace corvane {

void TerminalHost::Impl::Draw(const Frame& frame) {
  std::string bytes = writer->Frame(frame);
  bytes += CursorStyle(frame);
  Emit(bytes);
  drawn = true;
}

// The cursor's style goes out after the screen update; tmux and xterm keep it while it is hidden.
std::string TerminalHost::Impl::CursorStyle(const Frame& frame) {
  if (!frame.cursorVisible) return {};
  const int style = CursorStyleFor(frame.cursorStart, frame.cursorEnd);
  if (style == cursorStyle) return {};
  cursorStyle = style;
  return CursorStyleBytes(term, style);
}

// The terminal's size: LINES and COLUMNS where they hold a size a terminal can have, else what the
// terminal reports, else its description.
void TerminalHost::Impl::TerminalSize(int& rows, int& cols) const {
  winsize size{};
  const bool reported = ioctl(fileno(out), TIOCGWINSZ, &size) == 0;
  const char* lines = std::getenv("LINES");
  const char* columns = std::getenv("COLUMNS");
  rows = UsableSizeVariable(lines) ? std::atoi(lines) : reported && size.ws_row > 0 ? size.ws_row : tigetnum("lines");
  cols = UsableSizeVariable(columns) ? std::atoi(columns) : reported && size.ws_col > 0 ? size.ws_col : tigetnum("cols");
  if (rows <= 0) rows = kRows;
  if (cols <= 0) cols = kColumns;
}

void TerminalHost::Impl::CheckSize(bool redraw) {
  int rows = 0, cols = 0;
  TerminalSize(rows, cols);
  writer->SetTerminalSize(rows, cols);
  // A terminal may move or clear what it shows when its size changes: draw anew.
  redraw = redraw || rows != knownRows || cols != knownCols;
  knownRows = rows;
  knownCols = cols;
  if (rows < kRows || cols < kColumns) {
    tooSmall = true;
    drawn = false;
    ShowTooSmall(rows, cols);
    return;
  }
  if (tooSmall || redraw) {
    tooSmall = false;
    writer->Forget();
    drawn = false;
    cursorStyle = -1;
    if (haveLast) Draw(last);
  }
}

void TerminalHost::Impl::ShowTooSmall(int rows, int cols) {
  std::string out = writer->CursorVisibility(false);
  out += writer->Clear();
  const std::vector<std::string> lines = TooSmallNotice(cols);
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < rows; ++i) {
    const char* at = tiparm(writer->Caps().cup.c_str(), static_cast<int>(i), 0);
    if (at) out += at;
    out += lines[i];
  }
  Emit(out);
  writer->Forget();
}

}  // namespace corvane
