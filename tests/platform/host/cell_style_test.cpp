// Attribute bytes to terminal looks, and the cursor style, without a terminal.
#include "platform/host/cell_style.h"

#include <gtest/gtest.h>

#include <map>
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

TEST(CellStyle, ManyColoursGiveEveryAttributeItsOwnPairWithTheRightColours) {
  std::map<int, PairColours> pairs;
  for (const PairColours& p : PairTable(ColourDepth::Many)) pairs[p.pair] = p;
  ASSERT_EQ(pairs.size(), 128u);
  std::set<std::pair<int, int>> colours;
  for (int attr = 0; attr < 256; ++attr) {
    const CellStyle s = StyleOf(static_cast<std::uint8_t>(attr), ColourDepth::Many);
    EXPECT_EQ(s.blink, (attr & 0x80) != 0) << attr;
    EXPECT_FALSE(s.bold || s.underline || s.reverse) << attr;
    ASSERT_TRUE(pairs.count(s.pair)) << attr;
    const PairColours& p = pairs[s.pair];
    EXPECT_EQ(p.fg, kAnsiOfPc[attr & 15]) << attr;
    EXPECT_EQ(p.bg, kAnsiOfPc[(attr >> 4) & 7]) << attr;
    if (attr < 128) colours.insert({p.fg, p.bg});
  }
  EXPECT_EQ(colours.size(), 128u);  // no two attributes look alike
  EXPECT_EQ(StyleOf(0x1E, ColourDepth::Many).pair, 1 + 1 * 16 + 14);
}

TEST(CellStyle, EightColoursShowBrightAsBoldAndKeepGreyOnBlackAsTheDefaultPair) {
  std::map<int, PairColours> pairs;
  for (const PairColours& p : PairTable(ColourDepth::Eight)) {
    EXPECT_TRUE(pairs.emplace(p.pair, p).second) << "pair twice: " << p.pair;
    EXPECT_GT(p.pair, 0);
    EXPECT_LT(p.pair, 64);
  }
  EXPECT_EQ(pairs.size(), 63u);
  // Pair 0 is grey on black (assume_default_colors), so light grey on black uses it.
  EXPECT_EQ(StyleOf(0x07, ColourDepth::Eight).pair, 0);
  for (int attr = 0; attr < 256; ++attr) {
    const CellStyle s = StyleOf(static_cast<std::uint8_t>(attr), ColourDepth::Eight);
    EXPECT_EQ(s.bold, (attr & 0x08) != 0) << attr;
    EXPECT_EQ(s.blink, (attr & 0x80) != 0) << attr;
    const int fg = kAnsiOfPc[attr & 7], bg = kAnsiOfPc[(attr >> 4) & 7];
    if (s.pair == 0) {
      EXPECT_EQ(fg, 7) << attr;
      EXPECT_EQ(bg, 0) << attr;
    } else {
      ASSERT_TRUE(pairs.count(s.pair)) << attr;
      EXPECT_EQ(pairs[s.pair].fg, fg) << attr;
      EXPECT_EQ(pairs[s.pair].bg, bg) << attr;
    }
  }
}

TEST(CellStyle, MonochromeLooks) {
  const struct {
    std::uint8_t attr;
    CellStyle look;
  } cases[] = {
      {0x07, {}},                                       // normal
      {0x0F, {.bold = true}},                           // bright
      {0x01, {.underline = true}},                      // underline
      {0x09, {.bold = true, .underline = true}},        // bright underline
      {0x70, {.reverse = true}},                        // reverse
      {0x71, {.reverse = true}},                        // reverse wins over underline
      {0x87, {.blink = true}},                          // blinking
      {0xF0, {.reverse = true, .blink = true}},
  };
  for (const auto& c : cases) EXPECT_EQ(StyleOf(c.attr, ColourDepth::Mono), c.look) << int{c.attr};
  EXPECT_TRUE(PairTable(ColourDepth::Mono).empty());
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
