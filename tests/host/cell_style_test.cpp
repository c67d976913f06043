// Attribute bytes to terminal looks, and the cursor style, without a terminal.
#include "host/cell_style.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace corvane {
namespace {

// ANSI colour numbers of the PC colours, spelled out rather than computed.
constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

TEST(CellStyle, DepthFollowsTheTerminalAndNoColor) {
  EXPECT_EQ(DepthFor(true, 256, 65536, false), ColourDepth::Many);
  EXPECT_EQ(DepthFor(true, 16, 256, false), ColourDepth::Many);
  EXPECT_EQ(DepthFor(true, 8, 64, false), ColourDepth::Eight);
  EXPECT_EQ(DepthFor(true, 256, 65536, true), ColourDepth::Mono);
  EXPECT_EQ(DepthFor(false, 0, 0, false), ColourDepth::Mono);
  EXPECT_EQ(DepthFor(true, 8, 8, false), ColourDepth::Mono);  // too few pairs for the 64 looks
}

TEST(CellStyle, ManyColoursGiveEveryAttributeColoursOfItsOwn) {
  std::set<std::pair<int, int>> colours;
  for (int attr = 0; attr < 256; ++attr) {
    const CellStyle s = StyleOf(static_cast<std::uint8_t>(attr), ColourDepth::Many);
    EXPECT_EQ(s.blink, (attr & 0x80) != 0) << attr;
    EXPECT_FALSE(s.bold || s.underline || s.reverse) << attr;
    EXPECT_EQ(s.fg, kAnsiOfPc[attr & 15]) << attr;
    EXPECT_EQ(s.bg, kAnsiOfPc[(attr >> 4) & 7]) << attr;
    if (attr < 128) colours.insert({s.fg, s.bg});
  }
  EXPECT_EQ(colours.size(), 128u);  // no two attributes look alike
}

TEST(CellStyle, EightColoursShowBrightAsBold) {
  for (int attr = 0; attr < 256; ++attr) {
    const CellStyle s = StyleOf(static_cast<std::uint8_t>(attr), ColourDepth::Eight);
    EXPECT_EQ(s.bold, (attr & 0x08) != 0) << attr;
    EXPECT_EQ(s.blink, (attr & 0x80) != 0) << attr;
    EXPECT_EQ(s.fg, kAnsiOfPc[attr & 7]) << attr;
    EXPECT_EQ(s.bg, kAnsiOfPc[(attr >> 4) & 7]) << attr;
  }
}

TEST(CellStyle, MonochromeRule) {
  const struct {
    std::uint8_t attr;
    CellStyle look;
  } cases[] = {
      {0x07, {}},                                          // light grey on black: plain
      {0x0F, {.bold = true}},                              // bright
      {0x09, {.bold = true}},                              // bright blue on black
      {0x02, {.dim = true}},                               // a plain colour on black
      {0x08, {.dim = true}},                               // dark grey: the shadow
      {0x17, {.reverse = true}},                           // on a coloured field
      {0x1F, {.bold = true, .reverse = true}},
      {0x78, {.underline = true, .reverse = true, .dim = true}},
      {0x70, {.underline = true, .reverse = true}},        // on light grey
      {0x73, {.underline = true, .reverse = true}},
      {0x87, {.blink = true}},
      {0xF0, {.underline = true, .reverse = true, .blink = true}},
  };
  for (const auto& c : cases) EXPECT_EQ(StyleOf(c.attr, ColourDepth::Mono), c.look) << int{c.attr};
}

// The attributes the screens put side by side, each pair in both orders of its screen.
constexpr struct {
  std::uint8_t a, b;
  const char* where;
} kSideBySide[] = {
    {0x17, 0x07, "menu bar and its highlighted title or item"},
    {0x07, 0x0F, "highlighted item and its hot letter"},
    {0x07, 0x02, "highlighted item and its hot letter under /NOHI"},
    {0x07, 0x70, "highlighted item and its hot letter under /NOHI /B"},
    {0x17, 0x08, "pull-down and its shadow"},
    {0x1B, 0x08, "main screen and a shadow on it"},
    {0x1F, 0x0A, "look-up prompt and the typed text"},
    {0x3F, 0x73, "calendar days and today"},
    {0x3F, 0x04, "calendar days and its frame"},
    {0x70, 0x17, "file list names and the highlighted name"},
    {0x70, 0x1F, "message box on a card"},
    {0x70, 0x1B, "message box on the main screen"},
    {0x70, 0x08, "message box and its shadow"},
    {0x1A, 0x70, "calculator window and its entry field"},
};

TEST(CellStyle, MonochromeKeepsApartWhatTheScreensPutSideBySide) {
  const struct {
    const char* terminal;
    OfferedLooks offered;
  } terminals[] = {
      {"every attribute (xterm, the Linux console)", {}},
      {"no dim (vt100)", {.dim = false}},
      {"no underline", {.underline = false}},
      {"standout but no reverse", {.reverse = false}},
  };
  for (const auto& t : terminals) {
    for (const auto& pair : kSideBySide) {
      EXPECT_NE(StyleOf(pair.a, ColourDepth::Mono, t.offered), StyleOf(pair.b, ColourDepth::Mono, t.offered))
          << pair.where << " on a terminal with " << t.terminal;
    }
  }
}

TEST(CellStyle, MonochromeUsesOnlyWhatTheTerminalOffers) {
  const struct {
    std::uint8_t attr;
    OfferedLooks offered;
    CellStyle look;
  } cases[] = {
      {0x08, {.dim = false}, {.underline = true}},                                 // underline stands in for dim
      {0x70, {.underline = false}, {.reverse = true, .dim = true}},                // and dim for underline
      {0x78, {.underline = false}, {.reverse = true, .dim = true}},
      {0x17, {.reverse = false}, {.standout = true}},                              // standout for reverse
      {0x17, {.reverse = false, .standout = false}, {}},
      {0x8F, {.bold = false, .blink = false}, {}},
      {0x02, {.underline = false, .dim = false}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(StyleOf(c.attr, ColourDepth::Mono, c.offered), c.look) << int{c.attr};
  // Colour looks do not depend on them.
  EXPECT_EQ(StyleOf(0x1F, ColourDepth::Eight, {.bold = false}), StyleOf(0x1F, ColourDepth::Eight));
}

// The default text pointer (screen mask 0x77FF, cursor mask 0x7700) over a cell.
std::uint16_t UnderPointer(std::uint16_t cell) { return static_cast<std::uint16_t>((cell & 0x77FF) ^ 0x7700); }

TEST(CellStyle, ThePointerStaysVisibleWithoutColours) {
  const std::uint16_t cases[] = {0x1741, 0x0741, 0x1F41, 0x7041, 0x3F20, 0x0820, 0x6041};
  for (const ColourDepth depth : {ColourDepth::Mono, ColourDepth::Eight, ColourDepth::Many}) {
    for (const OfferedLooks& offered : {OfferedLooks{}, OfferedLooks{.reverse = false}}) {
      for (const std::uint16_t cell : cases) {
        EXPECT_NE(PointerStyleOf(UnderPointer(cell), cell, depth, offered), StyleOf(cell >> 8, depth, offered))
            << std::hex << cell << " at depth " << static_cast<int>(depth);
      }
    }
  }
  // Where the masks' change already shows, the pointer keeps the look its masks give.
  EXPECT_EQ(PointerStyleOf(UnderPointer(0x0741), 0x0741, ColourDepth::Mono), StyleOf(0x70, ColourDepth::Mono));
  // A pointer that changes the character needs no other look.
  EXPECT_EQ(PointerStyleOf(0x1718, 0x1741, ColourDepth::Mono), StyleOf(0x17, ColourDepth::Mono));
}

TEST(CellStyle, InsertAndOverwriteCursorsLookDifferent) {
  EXPECT_EQ(CursorStyleFor(0, 7), 2);    // tall insert cursor: block
  EXPECT_EQ(CursorStyleFor(4, 7), 2);    // half block still a block
  EXPECT_EQ(CursorStyleFor(6, 7), 4);    // the usual colour cursor: underline
  EXPECT_EQ(CursorStyleFor(7, 7), 4);
  EXPECT_EQ(CursorStyleFor(11, 12), 4);  // the monochrome adapter's
  EXPECT_EQ(CursorStyleFor(6, 12), 2);   // the lower half of a tall cell: the editor's insert cursor
  // The entry field's insert and overwrite cursors on both kinds of display: the monochrome cell
  // is 14 lines high, so its insert cursor starts lower than a colour one and is still tall.
  EXPECT_EQ(CursorStyleFor(3, 7), 2);
  EXPECT_EQ(CursorStyleFor(6, 13), 2);
  EXPECT_EQ(CursorStyleFor(12, 13), 4);
  EXPECT_EQ(CursorStyleFor(0, 13), 2);
}

}  // namespace
}  // namespace corvane
