// How a PC attribute byte is shown on a terminal, free of ncurses.
//
// Attribute model: bits 0-3 the foreground (PC order: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms), bits 4-6 the background, bit 7 blink.
// The terminal's colours are in ANSI order (0 black, 1 red, 2 green, 3 yellow, 4 blue ...), hence
// kPcToAnsi.
//
// Three depths:
// - 256 colours (and 16): every attribute byte without its blink bit has colours of its own, the
//   bright foregrounds as the terminal's colours 8-15.
// - 8 colours: the eight colours, bright foregrounds shown bold.
// - monochrome (a terminal without colours, or NO_COLOR): the terminal's own attributes, by one rule
//   that keeps apart the attributes the screens put side by side (the menu bar 0x17 and its
//   highlight 0x07, the hot letters 0x0F and 0x02 on that highlight, the look-up's prompt 0x1F and
//   typed text 0x0A, the calendar's days 0x3F and today 0x73, the file list's names 0x70 and its
//   highlight 0x17, a message box 0x70 on a card 0x1F and its shadow 0x08):
//     reverse    the background is not black: text on a field shows reversed, so a highlight on
//                black stands out of a coloured bar, box or card;
//     underline  the background is light grey: the grey fields (entry fields, lists, the boxes of
//                the monochrome set, the calendar's today) apart from the coloured ones;
//     bold       the foreground is bright (9-15);
//     dim        the foreground is dark grey (8), or a plain colour (1-6) on black;
//     blink      bit 7.
//   Where the terminal lacks one of them (terminfo), a stand-in it has takes its place: dim and
//   underline stand in for each other, standout for reverse.
#pragma once

#include <cstdint>

namespace corvane {

enum class ColourDepth { Mono, Eight, Many };

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The colours are the terminal's numbers (setaf, setab); -1 where the look has none (monochrome).
struct CellStyle {
  int fg = -1, bg = -1;
  bool bold = false, underline = false, reverse = false, blink = false, dim = false, standout = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The attributes a terminal offers (its terminfo: bold, smul, rev, blink, dim, smso).
struct OfferedLooks {
  bool bold = true, underline = true, reverse = true, blink = true, dim = true, standout = true;
};

// The depth to use for a terminal with this many colours and pairs (and NO_COLOR or no colours).
ColourDepth DepthFor(bool hasColours, int colours, int pairs, bool noColour);

// The look of an attribute byte at a depth, on a terminal that offers these attributes (only the
// monochrome looks depend on them).
CellStyle StyleOf(std::uint8_t attr, ColourDepth depth, const OfferedLooks& offered = {});

// The look of the mouse pointer's cell: shown is the cell as the pointer's masks make it, under the
// cell beneath the pointer. Where the two would look alike (without colours the masks' change of
// the colours may not show: grey on blue and brown on black are both reversed), the pointer's cell
// is reversed once more, so the pointer stays visible.
CellStyle PointerStyleOf(std::uint16_t shown, std::uint16_t under, ColourDepth depth, const OfferedLooks& offered = {});

// The terminal's cursor style (DECSCUSR) for the adapter's cursor scan lines: a cursor that covers
// at least half of the lines from the cell's top down to its end line (a tall cursor, whatever the
// adapter's cell height: 3-7 or 0-7 on colour, 6-13 or 0-13 on monochrome) is a block (2), a low
// one (6-7, 12-13, 11-12) an underline (4), so the insert and overwrite cursors of each input look
// different on the terminal.
int CursorStyleFor(std::uint8_t start, std::uint8_t end);

}  // namespace corvane
