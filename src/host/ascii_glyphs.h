// What a cell's character becomes on a terminal whose locale is not UTF-8, free of ncurses.
//
// Such a terminal is sent ASCII only. The line and block characters of code page 437 (179-218 and
// 176-178, 219-223) come from the terminal's own line-drawing set: the terminfo acsc key of the
// nearest line-drawing character ('q' a horizontal line, 'l' an upper-left corner, 'a' a checker
// board ...), which ncurses turns into the terminal's bytes, or into its ASCII stand-in (- | + #)
// where the terminal has no such character. Double lines become single ones, as that set has no
// others. Every other character becomes the closest ASCII character: accented letters their base
// letter, the PC symbols 1-31 and 127 an arrow, bullet or sign that looks like them, the rest '?'.
// A symbol never becomes a digit or a letter that could be read as part of a value (∞ is '~', not
// '8'; ² is '^', not '2').
#pragma once

#include <cstdint>

namespace corvane {

struct AsciiGlyph {
  char character = ' ';      // the ASCII character, or the acsc key of a line-drawing character
  bool lineDrawing = false;  // character is an acsc key
  friend bool operator==(const AsciiGlyph&, const AsciiGlyph&) = default;
};

AsciiGlyph AsciiGlyphOf(std::uint8_t code);

}  // namespace corvane
