// How a PC attribute byte is shown on a terminal, free of ncurses.
//
// Attribute model: bits 0-3 the foreground (PC order: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms), bits 4-6 the background, bit 7 blink.
// The terminal's colours are in ANSI order (0 black, 1 red, 2 green, 3 yellow, 4 blue ...), hence
// kPcToAnsi.
//
// Three depths:
// - 256 colours (and 16): one colour pair per attribute byte without its blink bit, pair
//   1 + bg * 16 + fg, the bright foregrounds as the terminal's colours 8-15.
// - 8 colours: 64 pairs, bright foregrounds shown bold. Pair 0 is the terminal's default, made grey
//   on black, so the pair of ANSI fg f and bg b is b * 8 + f with 0 and 7 swapped in f.
// - monochrome: the monochrome adapter's looks: normal, bold (bright), underline (foreground 1),
//   reverse (background 7).
#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

enum class ColourDepth { Mono, Eight, Many };

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct CellStyle {
  int pair = 0;
  bool bold = false, underline = false, reverse = false, blink = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

struct PairColours {
  int pair = 0, fg = 0, bg = 0;  // terminal colour numbers
  friend bool operator==(const PairColours&, const PairColours&) = default;
};

// The depth to use for a terminal with this many colours and pairs (and NO_COLOR or no colours).
ColourDepth DepthFor(bool hasColours, int colours, int pairs, bool noColour);

CellStyle StyleOf(std::uint8_t attr, ColourDepth depth);

// The terminal's cursor style (DECSCUSR) for the adapter's cursor scan lines: a cursor that covers
// at least half of the lines from the cell's top down to its end line (a tall cursor, whatever the
// adapter's cell height: 3-7 or 0-7 on colour, 6-13 or 0-13 on monochrome) is a block (2), a low
// one (6-7, 12-13, 11-12) an underline (4), so the insert and overwrite cursors of each input look
// different on the terminal.
int CursorStyleFor(std::uint8_t start, std::uint8_t end);

// The pairs to initialise for a depth (none for monochrome; pair 0 is never in the list).
std::vector<PairColours> PairTable(ColourDepth depth);

}  // namespace corvane
