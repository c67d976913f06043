// The terminal host's output: the 80 x 25 page turned into the fewest bytes for the terminal, over
// its terminfo description, with no screen library in between.
//
// Model: the writer keeps what the terminal shows and what state it is in, as far as the writer
// knows it: each cell's glyph and look, the cursor's position, the current attributes and colours
// (the "pen"), the line-drawing set on or off, the cursor shown or hidden. A frame is written as the
// cells that differ from what is shown, in screen order; between two of them the cursor takes the
// cheapest way the terminal offers (an absolute address, a column or row address, relative moves,
// carriage return and line feed, or writing again the unchanged cells in between when that is
// shorter), and the pen changes only where the next cell's look differs, adding attributes where it
// can and resetting only when one must go. Nothing is reset at the end of a frame: the pen and the
// cursor carry over to the next one. Forget() drops what the writer knows (after the terminal has
// been given to the shell): the next frame is drawn whole from a cleared screen.
//
// Coordinates are 0-based, the page's; the page is drawn at the top left of a terminal that may be
// larger (rows and columns of the real terminal only matter at its right margin and bottom-right
// cell, where a character written may move the cursor on its own or scroll).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/cell_style.h"
#include "platform/host.h"
#include "platform/types.h"

namespace corvane {

// The strings of a terminal's description the writer uses, padding taken out; empty where the
// terminal has none. Parameterised ones are expanded with tiparm.
struct TerminalCaps {
  std::string cup, home, cr, cud1, cuu1, cuf1, cub1, cud, cuu, cuf, cub, hpa, vpa;
  std::string clear, sgr0, setaf, setab, bold, smul, rev, blink, dim, smso, smacs, rmacs, enacs;
  std::string civis, cnorm;
  std::string rep;  // the last character written, repeated
  // The terminal's character for each line-drawing key of acsc ('q', 'x', 'l' ...); 0 where it
  // has none, and then the writer sends the key's ASCII stand-in instead (- | + and so on).
  std::array<char, 128> acs{};
  bool autoMargins = false;  // am: writing the last column moves on by itself
  bool eatsNewline = false;  // xenl: ... only once the next character comes

  // The current terminal's (after setupterm or newterm).
  static TerminalCaps FromTerminfo();
};

// A terminfo string without its padding ($<5>, $<2*/>), which no terminal of today needs.
std::string WithoutPadding(const char* cap);

// The ASCII stand-in for a line-drawing key where the terminal has no such character.
char LineDrawingStandIn(char key);

class ScreenWriter {
 public:
  ScreenWriter(TerminalCaps caps, ColourDepth depth, OfferedLooks looks, bool utf8);

  // The real terminal's size, for its right margin and bottom-right cell.
  void SetTerminalSize(int rows, int columns);
  // The bytes that bring the terminal from what it shows to the frame.
  std::string Frame(const corvane::Frame& frame);
  // Forgets everything: the next frame begins with the pen reset and the screen cleared.
  void Forget();
  // The bytes that put the terminal's attributes back to normal (before it goes to the shell); the
  // writer then knows its pen as normal.
  std::string ResetPen();
  // The cursor shown or hidden, when it is not so already (for the notice of a small window).
  std::string CursorVisibility(bool visible);
  // Clears the screen (what it shows is then known to be blank); the pen is reset.
  std::string Clear();
  const TerminalCaps& Caps() const { return caps_; }

 private:
  struct Shown {
    std::uint8_t code = 0;
    CellStyle style;
    bool valid = false;
  };
  struct Glyph {
    std::string bytes;
    bool lineDrawing = false;  // needs the line-drawing set on
  };
  enum class Tri : std::uint8_t { No, Yes, Unknown };

  Glyph GlyphOf(std::uint8_t code) const;
  std::string PenTo(const CellStyle& style);
  std::string CharsetTo(bool lineDrawing);
  std::string MoveTo(int row, int col);
  std::string Horizontal(int row, int fromCol, int toCol) const;
  static bool Same(const Shown& a, const Shown& b) { return a.valid && b.valid && a.code == b.code && a.style == b.style; }
  int WriteRun(std::string& out, int row, int col, const std::array<Shown, kColumns>& line, int lastCol);
  void WriteCell(std::string& out, int row, int col, const Shown& cell);
  void CursorAfterWriting(int row, int col);
  static constexpr int kAtMargin = -2;  // col_: waiting at the right margin to wrap
  std::string Param(const std::string& cap, int a) const;
  std::string Param(const std::string& cap, int a, int b) const;

  TerminalCaps caps_;
  ColourDepth depth_;
  OfferedLooks looks_;
  bool utf8_;
  std::array<Glyph, 256> glyphs_{};      // by character code
  std::array<CellStyle, 256> styles_{};  // by attribute byte
  // The terminal's moves, expanded once: to each cell, column and row, and by n to each side.
  struct Moves {
    std::array<std::string, kPageCells> address;
    std::array<std::string, kColumns> column, right, left;
    std::array<std::string, kRows> row, down, up;
  } moves_;
  int termRows_ = kRows, termColumns_ = kColumns;

  std::array<Shown, kPageCells> shown_{};
  bool cleared_ = false;  // the screen is known (cleared or drawn)
  CellStyle pen_{};
  bool penKnown_ = false;
  Tri charset_ = Tri::No;  // the line-drawing set is on
  int row_ = -1, col_ = -1;  // the cursor; -1: not known (col_ may be kAtMargin)
  Tri cursorShown_ = Tri::Unknown;
};

}  // namespace corvane
