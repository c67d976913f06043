// The terminal host's output writer. See screen_writer.h for its model.
#include "host/screen_writer.h"

#include <cstdlib>
#include <cstring>

#include "host/ascii_glyphs.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>
#undef buttons
#undef lines
#undef columns

namespace corvane {

namespace {

std::string Cap(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  if (s.empty()) return out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The shortest of the candidates that exist (an empty candidate means the way is not there).
void Keep(std::string& best, bool& have, std::string candidate, bool possible = true) {
  if (!possible) return;
  if (!have || candidate.size() < best.size()) {
    best = std::move(candidate);
    have = true;
  }
}

bool AttributesWithin(const CellStyle& a, const CellStyle& b) {
  return (!a.bold || b.bold) && (!a.underline || b.underline) && (!a.reverse || b.reverse) && (!a.blink || b.blink) &&
         (!a.dim || b.dim) && (!a.standout || b.standout);
}

}  // namespace

std::string WithoutPadding(const char* cap) {
  std::string out;
  for (const char* p = cap; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// The stand-ins of the usual terminal libraries for the line-drawing keys this system uses.
char LineDrawingStandIn(char key) {
  switch (key) {
    case 'q': return '-';
    case 'x': return '|';
    case 'a': return ':';
    case '0': return '#';
    default: return '+';  // the corners, tees and the cross
  }
}

TerminalCaps TerminalCaps::FromTerminfo() {
  TerminalCaps c;
  c.cup = Cap("cup");
  c.home = Cap("home");
  c.cr = Cap("cr");
  c.cud1 = Cap("cud1");
  c.cuu1 = Cap("cuu1");
  c.cuf1 = Cap("cuf1");
  c.cub1 = Cap("cub1");
  c.cud = Cap("cud");
  c.cuu = Cap("cuu");
  c.cuf = Cap("cuf");
  c.cub = Cap("cub");
  c.hpa = Cap("hpa");
  c.vpa = Cap("vpa");
  c.clear = Cap("clear");
  c.sgr0 = Cap("sgr0");
  c.setaf = Cap("setaf");
  c.setab = Cap("setab");
  c.bold = Cap("bold");
  c.smul = Cap("smul");
  c.rev = Cap("rev");
  c.blink = Cap("blink");
  c.dim = Cap("dim");
  c.smso = Cap("smso");
  c.smacs = Cap("smacs");
  c.rmacs = Cap("rmacs");
  c.enacs = Cap("enacs");
  c.rep = Cap("rep");
  c.civis = Cap("civis");
  c.cnorm = Cap("cnorm");
  const std::string acsc = Cap("acsc");
  if (!c.smacs.empty()) {
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
      const auto key = static_cast<unsigned char>(acsc[i]);
      if (key < 128) c.acs[key] = acsc[i + 1];
    }
  }
  c.autoMargins = Flag("am");
  c.eatsNewline = Flag("xenl");
  return c;
}

ScreenWriter::ScreenWriter(TerminalCaps caps, ColourDepth depth, OfferedLooks looks, bool utf8)
    : caps_(std::move(caps)), depth_(depth), looks_(looks), utf8_(utf8) {
  for (int code = 0; code < 256; ++code) {
    glyphs_[static_cast<std::size_t>(code)] = GlyphOf(static_cast<std::uint8_t>(code));
    styles_[static_cast<std::size_t>(code)] = StyleOf(static_cast<std::uint8_t>(code), depth_, looks_);
  }
  for (int row = 0; row < kRows; ++row) {
    moves_.row[static_cast<std::size_t>(row)] = Param(caps_.vpa, row);
    for (int col = 0; col < kColumns; ++col) {
      moves_.address[static_cast<std::size_t>(row * kColumns + col)] = Param(caps_.cup, row, col);
    }
  }
  for (int n = 0; n < kColumns; ++n) {
    const auto i = static_cast<std::size_t>(n);
    moves_.column[i] = Param(caps_.hpa, n);
    moves_.right[i] = Param(caps_.cuf, n);
    moves_.left[i] = Param(caps_.cub, n);
    if (n < kRows) {
      moves_.down[i] = Param(caps_.cud, n);
      moves_.up[i] = Param(caps_.cuu, n);
    }
  }
  Forget();
}

ScreenWriter::Glyph ScreenWriter::GlyphOf(std::uint8_t code) const {
  Glyph g;
  if (utf8_) {
    const char32_t u = Cp437ToUnicode(code);
    AppendUtf8(g.bytes, u < 0x20 ? U' ' : u);
    return g;
  }
  const AsciiGlyph a = AsciiGlyphOf(code);
  if (!a.lineDrawing) {
    g.bytes = std::string(1, a.character);
  } else if (const char c = caps_.acs[static_cast<unsigned char>(a.character)]) {
    g.bytes = std::string(1, c);
    g.lineDrawing = true;
  } else {
    g.bytes = std::string(1, LineDrawingStandIn(a.character));
  }
  return g;
}

void ScreenWriter::SetTerminalSize(int rows, int columns) {
  termRows_ = rows;
  termColumns_ = columns;
}

void ScreenWriter::Forget() {
  for (Shown& s : shown_) s.valid = false;
  cleared_ = false;
  penKnown_ = false;
  charset_ = utf8_ ? Tri::No : Tri::Unknown;
  row_ = col_ = -1;
  cursorShown_ = Tri::Unknown;
}

std::string ScreenWriter::ResetPen() {
  std::string out = caps_.sgr0;
  pen_ = CellStyle{};
  penKnown_ = true;
  if (charset_ != Tri::No) {
    if (caps_.sgr0.find(caps_.rmacs) == std::string::npos || caps_.rmacs.empty()) out += caps_.rmacs;
    charset_ = Tri::No;
  }
  return out;
}

std::string ScreenWriter::Clear() {
  std::string out = ResetPen();
  if (!utf8_) out += caps_.enacs;
  out += caps_.clear;
  for (Shown& s : shown_) s = {' ', CellStyle{}, !caps_.clear.empty()};
  cleared_ = true;
  if (caps_.clear.empty()) {
    row_ = col_ = -1;
  } else {
    row_ = col_ = 0;
  }
  return out;
}

std::string ScreenWriter::CursorVisibility(bool visible) {
  const Tri want = visible ? Tri::Yes : Tri::No;
  if (cursorShown_ == want) return {};
  cursorShown_ = want;
  return visible ? caps_.cnorm : caps_.civis;
}

std::string ScreenWriter::Param(const std::string& cap, int a) const {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a);
  return s ? std::string(s) : std::string();
}

std::string ScreenWriter::Param(const std::string& cap, int a, int b) const {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

// The pen: attributes are added one by one while the new look keeps every one the pen has; when
// one must go, the pen is reset first (terminfo has no way to end bold or blink alone). Colours
// are set only where they differ; after a reset both are set again.
std::string ScreenWriter::PenTo(const CellStyle& s) {
  if (penKnown_ && pen_ == s) return {};
  std::string out;
  if (!penKnown_ || !AttributesWithin(pen_, s)) {
    out += caps_.sgr0;
    pen_ = CellStyle{};
    penKnown_ = true;
    if (!utf8_) {
      const bool resetsCharset = !caps_.rmacs.empty() && caps_.sgr0.find(caps_.rmacs) != std::string::npos;
      charset_ = resetsCharset ? Tri::No : Tri::Unknown;
    }
  }
  if (s.bold && !pen_.bold) out += caps_.bold;
  if (s.dim && !pen_.dim) out += caps_.dim;
  if (s.underline && !pen_.underline) out += caps_.smul;
  if (s.blink && !pen_.blink) out += caps_.blink;
  if (s.reverse && !pen_.reverse) out += caps_.rev;
  if (s.standout && !pen_.standout) out += caps_.smso;
  if (s.fg >= 0 && s.fg != pen_.fg) out += Param(caps_.setaf, s.fg);
  if (s.bg >= 0 && s.bg != pen_.bg) out += Param(caps_.setab, s.bg);
  pen_ = s;
  return out;
}

std::string ScreenWriter::CharsetTo(bool lineDrawing) {
  if (utf8_) return {};
  const Tri want = lineDrawing ? Tri::Yes : Tri::No;
  if (charset_ == want) return {};
  charset_ = want;
  return lineDrawing ? caps_.smacs : caps_.rmacs;
}

// On one row, from one column to another: relative moves, the column address, or the cells in
// between written again as they are, when they look as the pen and the character set now write.
std::string ScreenWriter::Horizontal(int row, int fromCol, int toCol) const {
  if (fromCol == toCol) return {};
  std::string best;
  bool have = false;
  if (toCol > fromCol) {
    const int n = toCol - fromCol;
    Keep(best, have, Repeat(caps_.cuf1, n), !caps_.cuf1.empty());
    Keep(best, have, moves_.right[static_cast<std::size_t>(n)], !caps_.cuf.empty());
    std::string through;
    bool possible = penKnown_;
    for (int col = fromCol; possible && col < toCol; ++col) {
      const Shown& s = shown_[static_cast<std::size_t>(row * kColumns + col)];
      const Glyph& g = glyphs_[s.code];
      possible = s.valid && s.style == pen_ && (utf8_ || charset_ == (g.lineDrawing ? Tri::Yes : Tri::No));
      if (possible) through += g.bytes;
      possible = possible && through.size() < 16;
    }
    Keep(best, have, through, possible);
  } else {
    const int n = fromCol - toCol;
    Keep(best, have, Repeat(caps_.cub1, n), !caps_.cub1.empty());
    Keep(best, have, moves_.left[static_cast<std::size_t>(n)], !caps_.cub.empty());
  }
  Keep(best, have, moves_.column[static_cast<std::size_t>(toCol)], !caps_.hpa.empty());
  if (!have) return moves_.address[static_cast<std::size_t>(row * kColumns + toCol)];
  return best;
}

// From the cursor to a cell: the shortest of the absolute address and the ways that start from
// where the cursor is known to be (a row move, then a column move, or carriage return first).
std::string ScreenWriter::MoveTo(int row, int col) {
  if (row_ == row && col_ == col) return {};
  std::string best = moves_.address[static_cast<std::size_t>(row * kColumns + col)];
  bool have = true;
  if (row_ >= 0 && (col_ >= 0 || col_ == kAtMargin)) {
    std::string vertical;
    bool haveVertical = row == row_;
    if (row != row_) {
      const int n = std::abs(row - row_);
      const std::string& one = row > row_ ? caps_.cud1 : caps_.cuu1;
      const bool haveMany = !(row > row_ ? caps_.cud : caps_.cuu).empty();
      const std::string& many = (row > row_ ? moves_.down : moves_.up)[static_cast<std::size_t>(n)];
      Keep(vertical, haveVertical, Repeat(one, n), !one.empty());
      Keep(vertical, haveVertical, many, haveMany);
      Keep(vertical, haveVertical, moves_.row[static_cast<std::size_t>(row)], !caps_.vpa.empty());
    }
    if (haveVertical) {
      if (col_ >= 0) Keep(best, have, vertical + Horizontal(row, col_, col));
      if (!caps_.cr.empty() && (col < col_ || col_ == kAtMargin)) {
        Keep(best, have, caps_.cr + vertical + Horizontal(row, 0, col));
      }
    }
  }
  row_ = row;
  col_ = col;
  return best;
}

// The changed cell at the cursor, or a run of it: where the same character in the same look goes on
// and the terminal can repeat a character (rep), the run is sent as the character and a count when
// that is shorter. The cells written, at least one.
int ScreenWriter::WriteRun(std::string& out, int row, int col, const std::array<Shown, kColumns>& line, int lastCol) {
  const Shown& want = line[static_cast<std::size_t>(col)];
  const Glyph& g = glyphs_[want.code];
  if (!caps_.rep.empty() && g.bytes.size() == 1) {
    int run = 1, changed = 1;
    while (col + run <= lastCol && Same(line[static_cast<std::size_t>(col + run)], want)) {
      if (!Same(shown_[static_cast<std::size_t>(row * kColumns + col + run)], want)) ++changed;
      ++run;
    }
    while (run > 1 && Same(shown_[static_cast<std::size_t>(row * kColumns + col + run - 1)], want)) --run;
    const std::string repeated = run >= 3 ? Param(caps_.rep, static_cast<unsigned char>(g.bytes[0]), run) : "";
    if (!repeated.empty() && repeated.size() < static_cast<std::size_t>(changed) * g.bytes.size()) {
      out += PenTo(want.style);
      out += CharsetTo(g.lineDrawing);
      out += repeated;
      for (int c = col; c < col + run; ++c) shown_[static_cast<std::size_t>(row * kColumns + c)] = want;
      CursorAfterWriting(row, col + run - 1);
      return run;
    }
  }
  WriteCell(out, row, col, want);
  return 1;
}

void ScreenWriter::WriteCell(std::string& out, int row, int col, const Shown& cell) {
  const Glyph& g = glyphs_[cell.code];
  out += PenTo(cell.style);
  out += CharsetTo(g.lineDrawing);
  out += g.bytes;
  shown_[static_cast<std::size_t>(row * kColumns + col)] = cell;
  CursorAfterWriting(row, col);
}

// Where the cursor is once a character has gone to (row, col). At the terminal's last column it
// stays there (no automatic margins), goes to the next line (automatic margins), or waits at the
// margin for the next character (xenl): then a carriage return is the one sure way on.
void ScreenWriter::CursorAfterWriting(int row, int col) {
  row_ = row;
  if (col + 1 < termColumns_) {
    col_ = col + 1;
  } else if (!caps_.autoMargins) {
    col_ = col;
  } else if (caps_.eatsNewline) {
    col_ = kAtMargin;
  } else {
    row_ = row + 1 < termRows_ ? row + 1 : -1;
    col_ = row_ >= 0 ? 0 : -1;
  }
}

std::string ScreenWriter::Frame(const corvane::Frame& frame) {
  const bool cursorVisible = frame.cursorVisible && frame.cursorRow >= 0 && frame.cursorRow < kRows &&
                             frame.cursorCol >= 0 && frame.cursorCol < kColumns;
  std::string out;
  if (!cursorVisible) out += CursorVisibility(false);  // hidden before the cells change under it
  if (!cleared_) out += Clear();
  // A terminal that scrolls when its bottom-right cell is written keeps that cell as it is.
  const bool keepCorner = caps_.autoMargins && !caps_.eatsNewline && termRows_ == kRows && termColumns_ == kColumns;
  std::array<Shown, kColumns> line{};
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const auto i = static_cast<std::size_t>(row * kColumns + col);
      const bool pointer = frame.pointerVisible && row == frame.pointerRow && col == frame.pointerCol;
      const Cell cell = pointer ? frame.Shown(row, col) : frame.cells[i];
      line[static_cast<std::size_t>(col)] = {
          CellChar(cell), pointer ? PointerStyleOf(cell, frame.cells[i], depth_, looks_) : styles_[CellAttr(cell)], true};
    }
    const int lastCol = keepCorner && row == kRows - 1 ? kColumns - 2 : kColumns - 1;
    for (int col = 0; col <= lastCol; ++col) {
      const Shown& want = line[static_cast<std::size_t>(col)];
      if (Same(shown_[static_cast<std::size_t>(row * kColumns + col)], want)) continue;
      out += MoveTo(row, col);
      col += WriteRun(out, row, col, line, lastCol) - 1;
    }
  }
  if (cursorVisible) {
    out += MoveTo(frame.cursorRow, frame.cursorCol);
    out += CursorVisibility(true);
  }
  return out;
}

}  // namespace corvane
