// The pull-down menu bar on a scripted PC: geometry, colours, keys, hot letters, the mouse, the
// values kept between calls, the status lines and the screen put back.
//
// The test menu has four titles:
//   0 "File"     Open / - / Save (cannot be chosen) / Exit (hot letter x) / 1st
//   1 "Edit"     three extra blank columns before it; Cut / Copy / Paste
//   2 "Go"       no items
//   3 "Wide"     one item of 30 characters: its pull-down passes column 80 and is moved left
// Bar columns: File 4-7 (highlight 3-8), Edit 13-16 (12-17), Go 19-20 (18-21), Wide 23-26 (22-27).
#include "widgets/pull_down_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/services.h"
#include "support/test_run.h"

namespace corvane {
namespace {

using testing::TestRun;

constexpr std::int16_t kUnavailable = 1;
constexpr std::int16_t Hot(int offset) { return static_cast<std::int16_t>(offset << 8); }
const std::string kWideItem = "A rather long item of 30 chars";

MenuTextTable TestText() {
  MenuTextTable text(6, 3);
  const std::vector<std::vector<std::string>> columns = {
      {"File", "Open", "-", "Save", "Exit", "1st"},
      {"Edit", "Cut", "Copy", "Paste"},
      {"Go"},
      {"Wide", kWideItem},
  };
  for (int t = 0; t < 4; ++t)
    for (std::size_t r = 0; r < columns[t].size(); ++r) text(static_cast<int>(r), t) = columns[t][r];
  return text;
}

MenuKeysTable TestKeys() {
  MenuKeysTable keys(6, 3);
  keys(3, 0) = kUnavailable;  // Save
  keys(4, 0) = Hot(1);        // E[x]it
  keys(0, 1) = 3;             // three extra columns before Edit
  return keys;
}

struct Outcome {
  bool returned = false;
  bool chosen = false;
  int title = 0;
  int item = 0;
};

class PullDownMenuTest : public ::testing::Test {
 protected:
  PullDownMenuTest() : sv(t.pc), text(TestText()), keys(TestKeys()) {
    t.host.SetLocal({.year = 2026, .month = 3, .day = 9, .hour = 12, .minute = 0, .second = 0});
    // A screen whose every cell differs, so that anything not put back shows.
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        t.pc.video.Set(0, r, c, MakeCell(static_cast<std::uint8_t>('a' + (r * 7 + c) % 26), static_cast<std::uint8_t>(0x10 + r)));
    int status = 0;
    sv.devices.MouseReset(status);
    sv.devices.MouseShow();
  }

  // Runs one call of the menu over the script given so far.
  Outcome Menu(int title, int item) {
    Outcome out;
    out.title = title;
    out.item = item;
    out.returned = !t.RunUntilEnd([&] {
      const MenuChoice choice = PullDownMenu(sv, state, [this] { ++waitPasses; }, text, keys, title, item);
      out.chosen = choice.chosen;
      out.title = choice.title;
      out.item = choice.item;
    });
    return out;
  }

  std::string Text(int row, int col, int length) const { return t.ScreenText(row, col, length); }
  int Attr(int row, int col) const { return t.ScreenAttr(row, col); }
  // Every attribute of a row's columns left..right is attr.
  void ExpectAttrs(int row, int left, int right, int attr) const {
    for (int c = left; c <= right; ++c) EXPECT_EQ(Attr(row, c), attr) << "row " << row << " col " << c;
  }

  TestRun t;
  Services sv;
  MenuTextTable text;
  MenuKeysTable keys;
  PullDownMenuState state;
  int waitPasses = 0;  // calls of the wait hook
};

// --- geometry and colours ----------------------------------------------------------------------------

TEST_F(PullDownMenuTest, BarPlacesTitlesWithTheirSpacingAndHighlightsTheCurrentOne) {
  const Outcome out = Menu(1, 0);  // open Edit; the script is empty, so the menu stays open
  EXPECT_FALSE(out.returned);
  EXPECT_EQ(Text(1, 1, 26), "   File     Edit  Go  Wide");
  EXPECT_EQ(Text(1, 27, 54), std::string(54, ' '));
  ExpectAttrs(1, 1, 11, 0x17);
  ExpectAttrs(1, 12, 17, 0x07);  // " Edit ": the text with a blank on each side
  ExpectAttrs(1, 18, 80, 0x17);
}

TEST_F(PullDownMenuTest, PullDownHasFrameItemsSeparatorAndShadow) {
  Menu(0, 0);
  // boxLeft 3, boxWidth 4, boxRight 8: frame columns 2..9 over rows 2..8.
  EXPECT_EQ(Text(2, 2, 8), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(Text(3, 2, 8), "\xB3 Open \xB3");
  EXPECT_EQ(Text(4, 2, 8), "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xB4");
  EXPECT_EQ(Text(5, 2, 8), "\xB3 Save \xB3");
  EXPECT_EQ(Text(6, 2, 8), "\xB3 Exit \xB3");
  EXPECT_EQ(Text(7, 2, 8), "\xB3 1st  \xB3");
  EXPECT_EQ(Text(8, 2, 8), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  ExpectAttrs(2, 2, 9, 0x17);
  ExpectAttrs(4, 2, 9, 0x17);
  ExpectAttrs(5, 3, 8, 0x78);  // Save cannot be chosen
  // Item 1 is highlighted, its hot letter bright.
  EXPECT_EQ(Attr(3, 3), 0x07);
  EXPECT_EQ(Attr(3, 4), 0x0F);
  ExpectAttrs(3, 5, 8, 0x07);
  // Shadow: two columns right of the frame from row 3, and the row below it; the characters stay.
  EXPECT_EQ(Attr(3, 10), 0x08);
  EXPECT_EQ(Attr(9, 11), 0x08);
  EXPECT_EQ(Attr(2, 10), 0x10 + 1);  // row 2 has no shadow
  EXPECT_EQ(Attr(9, 4), 0x08);
  EXPECT_EQ(Attr(9, 3), 0x10 + 8);  // the bottom shadow starts at boxLeft + 1
  EXPECT_EQ(Text(9, 4, 1), std::string(1, static_cast<char>('a' + (8 * 7 + 3) % 26)));
  // The cursor is hidden on the highlighted item's text.
  EXPECT_FALSE(t.pc.video.CursorVisible());
  EXPECT_EQ(t.CursorRow(), 3);
  EXPECT_EQ(t.CursorCol(), 4);
}

TEST_F(PullDownMenuTest, PullDownThatFitsStaysUnderItsTitleWithBothShadows) {
  Menu(3, 0);
  // boxLeft 22, boxWidth 30, boxRight 53: 22 + 30 + 4 <= 80, so the right shadow is drawn.
  EXPECT_EQ(Text(3, 23, 30), kWideItem);
  ExpectAttrs(1, 22, 27, 0x07);
  ExpectAttrs(3, 55, 56, 0x08);
  ExpectAttrs(5, 23, 54, 0x08);
}

TEST_F(PullDownMenuTest, LastTitleNearTheEdgeShiftsItsPullDown) {
  keys(0, 3) = 50;  // Wide starts at column 73: highlight 72..77
  Menu(3, 0);
  // boxLeft 72 + 30 + 2 > 80, so boxLeft = 78 - 30 = 48, boxRight 79, frame 47..80.
  EXPECT_EQ(Text(1, 73, 4), "Wide");
  ExpectAttrs(1, 72, 77, 0x07);
  EXPECT_EQ(static_cast<unsigned char>(Text(2, 47, 1)[0]), 0xDA);
  EXPECT_EQ(static_cast<unsigned char>(Text(2, 80, 1)[0]), 0xBF);
  EXPECT_EQ(Text(3, 49, 30), kWideItem);
  // No right shadow (there is no room), the bottom shadow from boxLeft + 1 to boxRight + 1.
  EXPECT_EQ(Attr(3, 80), 0x17);
  ExpectAttrs(5, 49, 80, 0x08);
  EXPECT_EQ(Attr(5, 48), 0x10 + 4);
}

TEST_F(PullDownMenuTest, BarTextPastColumnEightyIsCut) {
  keys(0, 3) = 53;  // Wide starts at column 76
  Menu(2, 0);
  EXPECT_EQ(Text(1, 76, 4), "Wide");
  keys(0, 3) = 56;  // starts at 79: only "Wi" fits
  Menu(2, 0);
  EXPECT_EQ(Text(1, 79, 2), "Wi");
}

struct HotColourCase {
  const char* commandLine;
  int hotAttr;
  int selAttr;
};

class HotColourTest : public PullDownMenuTest, public ::testing::WithParamInterface<HotColourCase> {};

TEST_P(HotColourTest, CommandLineChoosesTheHotLetterColours) {
  sv.commandLine = GetParam().commandLine;
  state.previousTitle = 1;
  Menu(1, 2);  // Edit, item 2 (Copy) highlighted; boxLeft 12
  EXPECT_EQ(Attr(4, 13), GetParam().selAttr);  // C of Copy, highlighted
  EXPECT_EQ(Attr(3, 13), GetParam().hotAttr);  // C of Cut
  EXPECT_EQ(Attr(3, 14), 0x17);
  // The command line is read once: later calls keep the first choice.
  sv.commandLine = "/NOHI /B";
  Menu(1, 2);
  EXPECT_EQ(Attr(4, 13), GetParam().selAttr);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, HotColourTest,
                         ::testing::Values(HotColourCase{"", 0x17, 0x0F}, HotColourCase{"/nohi", 0x17, 0x02},
                                           HotColourCase{"X /B /NOHI", 0x07, 0x70},
                                           HotColourCase{"/B", 0x17, 0x0F}));

// --- the wait hook ---------------------------------------------------------------------------------

// The caller's hook runs on every pass while the menu waits; whatever colours it leaves, the menu's
// own output goes on in 9 on 0.
TEST_F(PullDownMenuTest, TheWaitHookRunsOnEveryPassAndTheColoursAreTheMenusAgain) {
  t.Advance(1500).Check([this](const Frame&) { EXPECT_GT(waitPasses, 10); });
  int passesThen = 0;
  t.Advance(1000).Check([&](const Frame&) { passesThen = waitPasses; });
  Menu(2, 0);
  EXPECT_GT(passesThen, 20) << "the hook kept running while the menu waited";
  EXPECT_EQ(t.pc.console.Attr(), 0x09);
}

// --- keys ----------------------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  int title, item;  // in
  std::function<void(TestRun&)> script;
  bool chosen;  // out
  int outTitle, outItem;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class MenuKeyTest : public PullDownMenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuKeyTest, EndsWithTheExpectedChoice) {
  const KeyCase& c = GetParam();
  state.previousTitle = c.title;  // as after a call that ended on this title: the item is kept
  c.script(t);
  const Outcome out = Menu(c.title, c.item);
  ASSERT_TRUE(out.returned) << "the menu was still waiting";
  EXPECT_EQ(out.chosen, c.chosen);
  EXPECT_EQ(out.title, c.outTitle);
  EXPECT_EQ(out.item, c.outItem);
}

const auto Keys = [](std::vector<std::uint8_t> scans, std::string then) {
  return [scans, then](TestRun& t) {
    for (auto s : scans) t.Press(s);
    t.Type(then);
  };
};

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeyTest,
    ::testing::Values(
        KeyCase{"EnterChooses", 1, 0, Keys({}, "\r"), true, 1, 1},
        KeyCase{"EscCancels", 1, 3, Keys({}, "\x1b"), false, 1, 3},
        KeyCase{"DownStepsOverTheSeparator", 0, 1, Keys({scan::kDown}, "\x1b"), false, 0, 3},
        KeyCase{"DownFromTheLastWraps", 0, 5, Keys({scan::kDown}, "\r"), true, 0, 1},
        KeyCase{"UpFromTheFirstWraps", 0, 1, Keys({scan::kUp}, "\r"), true, 0, 5},
        KeyCase{"UpStepsOverTheSeparator", 0, 3, Keys({scan::kUp}, "\r"), true, 0, 1},
        KeyCase{"End", 1, 0, Keys({scan::kEnd}, "\r"), true, 1, 3},
        KeyCase{"Home", 1, 3, Keys({scan::kHome}, "\r"), true, 1, 1},
        KeyCase{"LeftFromTheFirstTitleWraps", 0, 0, Keys({scan::kLeft}, "\r"), true, 3, 1},
        KeyCase{"RightFromTheLastTitleWraps", 3, 0, Keys({scan::kRight}, "\r"), true, 0, 1},
        KeyCase{"ANewTitleOpensOnItemOne", 1, 3, Keys({scan::kRight, scan::kLeft}, "\r"), true, 1, 1},
        KeyCase{"EnterOnAnUnavailableItemIsSwallowed", 0, 3, Keys({}, "\r\x1b"), false, 0, 3},
        KeyCase{"TitleWithoutItemsIgnoresItemKeys", 2, 0, Keys({scan::kDown, scan::kEnd, scan::kUp}, "o\r"), true, 2, 1},
        KeyCase{"HotLetterChoosesAtOnce", 0, 1, Keys({}, "x"), true, 0, 4},
        KeyCase{"HotLetterInTheOtherCase", 1, 1, Keys({}, "p"), true, 1, 3},
        KeyCase{"HotLetterSearchStartsAfterTheCurrentItem", 1, 2, Keys({}, "c"), true, 1, 1},
        KeyCase{"HotLetterOfTheCurrentItemWrapsRoundToIt", 0, 1, Keys({}, "o"), true, 0, 1},
        KeyCase{"UnavailableItemIsNotFoundByItsLetter", 0, 1, Keys({}, "s\r"), true, 0, 1},
        KeyCase{"MinusNeverSearches", 0, 1, Keys({}, "-\r"), true, 0, 1},
        KeyCase{"DigitHotLetter", 0, 1, Keys({}, "1"), true, 0, 5},
        KeyCase{"AltLetterIsTheLetter", 0, 1, [](TestRun& t) { t.Alt('x'); }, true, 0, 4},
        KeyCase{"AltDigitIsTheDigit", 0, 1, [](TestRun& t) { t.Alt('1'); }, true, 0, 5},
        KeyCase{"OtherKeysDoNothing", 0, 1, Keys({scan::kF2, scan::kPgDn, scan::kIns}, "\r"), true, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Stepping over a separator never leaves the list: a separator at the end wraps on to the far end.
TEST_F(PullDownMenuTest, TrailingSeparatorIsSteppedOverWithTheWrap) {
  text(6, 0) = "-";
  t.Press(scan::kDown).Esc();
  Outcome out = Menu(0, 5);
  EXPECT_EQ(out.item, 1);
  t.Press(scan::kUp).Esc();
  out = Menu(0, 1);
  EXPECT_EQ(out.item, 5);
}

TEST_F(PullDownMenuTest, EnterOnASeparatorChoosesNothing) {
  text(1, 1) = "-";  // Edit: - / Copy / Paste
  state.previousTitle = 1;
  t.Press(scan::kHome).Enter().Esc();
  const Outcome out = Menu(1, 2);
  EXPECT_FALSE(out.chosen);
  EXPECT_EQ(out.item, 1);
}

TEST_F(PullDownMenuTest, ItemIsKeptOnlyForTheTitleOfTheLastCall) {
  t.Enter();
  Outcome out = Menu(1, 3);
  EXPECT_EQ(out.item, 1) << "title 1 differs from the first call's previous title 0";
  t.Enter();
  out = Menu(1, 3);
  EXPECT_EQ(out.item, 3) << "title 1 was current when the last call ended";
  t.Enter();
  out = Menu(1, 0);
  EXPECT_EQ(out.item, 1) << "item 0 becomes 1";
  t.Enter();
  out = Menu(0, 2);
  EXPECT_EQ(out.item, 1);
}

TEST_F(PullDownMenuTest, HighlightMovesAndRepaintsThePreviousItem) {
  t.Press(scan::kDown);
  Menu(1, 1);
  ExpectAttrs(3, 12, 18, 0x17);  // Cut back in the bar colour
  EXPECT_EQ(Attr(4, 12), 0x07);
  EXPECT_EQ(Attr(4, 13), 0x0F);  // Copy's hot letter
  ExpectAttrs(4, 14, 18, 0x07);
  EXPECT_EQ(t.CursorRow(), 4);
}

TEST_F(PullDownMenuTest, ChangingTitlePutsBackTheScreenUnderTheOldPullDown) {
  const std::array<Cell, kPageCells> before = t.pc.video.PageCells(0);
  t.Press(scan::kRight).Press(scan::kRight);  // File -> Edit -> Go (no items)
  Menu(0, 0);
  for (int r = 2; r <= 12; ++r)
    for (int c = 1; c <= 20; ++c)
      EXPECT_EQ(t.pc.video.Get(0, r - 1, c - 1), before[static_cast<std::size_t>((r - 1) * kColumns + c - 1)])
          << "row " << r << " col " << c;
  ExpectAttrs(1, 3, 8, 0x17);   // File no longer highlighted
  ExpectAttrs(1, 18, 21, 0x07);  // Go is
}

TEST_F(PullDownMenuTest, ReturnPutsBackTheBarAndThePullDown) {
  const std::array<Cell, kPageCells> before = t.pc.video.PageCells(0);
  t.Press(scan::kDown).Esc();
  ASSERT_TRUE(Menu(0, 0).returned);
  for (int r = 1; r <= kRows; ++r) {
    if (r == 13 || r == 15 || r == 20) continue;  // the status lines stay
    for (int c = 1; c <= kColumns; ++c)
      EXPECT_EQ(t.pc.video.Get(0, r - 1, c - 1), before[static_cast<std::size_t>((r - 1) * kColumns + c - 1)])
          << "row " << r << " col " << c;
  }
  EXPECT_FALSE(t.pc.video.CursorVisible());
  EXPECT_EQ(t.pc.console.Attr(), 0x09);
}

// --- the mouse -------------------------------------------------------------------------------------------

TEST_F(PullDownMenuTest, ClickOnAnItemChoosesIt) {
  t.Click(6, 5);  // Exit
  const Outcome out = Menu(0, 0);
  ASSERT_TRUE(out.returned);
  EXPECT_TRUE(out.chosen);
  EXPECT_EQ(out.item, 4);
}

TEST_F(PullDownMenuTest, PressAndDragFromTheBarAndReleaseOnAnItem) {
  t.host.Press(0, 12);         // on Edit
  t.Advance(20);
  t.host.Mouse(4, 13, 1);      // drag down to Paste (row 5)
  t.Advance(20);
  t.host.Release(4, 13);
  const Outcome out = Menu(0, 0);
  ASSERT_TRUE(out.returned);
  EXPECT_TRUE(out.chosen);
  EXPECT_EQ(out.title, 1);
  EXPECT_EQ(out.item, 3);
}

TEST_F(PullDownMenuTest, PressAndReleaseOutsideCancels) {
  t.Click(20, 60);
  const Outcome out = Menu(0, 3);
  ASSERT_TRUE(out.returned);
  EXPECT_FALSE(out.chosen);
  EXPECT_EQ(out.item, 3);
}

TEST_F(PullDownMenuTest, ReleaseOnTheBarKeepsAnOpenPullDown) {
  t.Click(1, 13);  // on Edit, which has items
  const Outcome out = Menu(0, 0);
  EXPECT_FALSE(out.returned);
  EXPECT_EQ(Text(3, 13, 3), "Cut");
  EXPECT_EQ(Attr(3, 13), 0x0F);
}

TEST_F(PullDownMenuTest, ReleaseOnATitleWithoutItemsChoosesIt) {
  t.Click(1, 19);  // Go
  const Outcome out = Menu(0, 0);
  ASSERT_TRUE(out.returned);
  EXPECT_TRUE(out.chosen);
  EXPECT_EQ(out.title, 2);
  EXPECT_EQ(out.item, 1);
}

TEST_F(PullDownMenuTest, PressOnASeparatorLeavesTheHighlightAndItsReleaseDoesNothing) {
  t.Click(4, 5);  // the separator of File
  const Outcome out = Menu(0, 0);
  EXPECT_FALSE(out.returned);
  EXPECT_EQ(Attr(3, 4), 0x0F);  // Open is still highlighted
}

TEST_F(PullDownMenuTest, ReleaseOnAnUnavailableItemChoosesNothing) {
  t.Click(5, 5);  // Save
  const Outcome out = Menu(0, 0);
  EXPECT_FALSE(out.returned);
}

TEST_F(PullDownMenuTest, RightButtonCancelsOnlyOnceReleased) {
  t.host.Mouse(10, 40, 2);
  t.Advance(500).Check([](const Frame& f) {
    EXPECT_EQ(testing::FrameRow(f, 1).substr(3, 4), "File") << "the menu is still open while the button is held";
  });
  t.Advance(500);
  t.host.Mouse(10, 40, 0);
  const Outcome out = Menu(0, 3);
  ASSERT_TRUE(out.returned);
  EXPECT_FALSE(out.chosen);
}

TEST_F(PullDownMenuTest, WithoutAMouseDriverTheMenuStillWorksByKeys) {
  TestRun bare(HostCaps{.colour = true, .mouse = false});
  Services bareSv(bare.pc);
  int status = 0;
  bareSv.devices.MouseReset(status);
  EXPECT_EQ(status, 0);
  bare.Press(scan::kRight).Enter();
  PullDownMenuState fresh;
  const MenuChoice choice = PullDownMenu(bareSv, fresh, {}, text, keys, 0, 0);
  EXPECT_TRUE(choice.chosen);
  EXPECT_EQ(choice.title, 1);
}

}  // namespace
}  // namespace corvane
