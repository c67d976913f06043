// The main loop as a user drives it: the main screen, the menu bar of the main menu, dispatch,
// Esc, Quit, the hot keys and the mouse, on a scripted PC with an empty card file.
#include "core/main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/help_screen.h"
#include "support/menu_fixture.h"

namespace corvane {
namespace {

using testing::FrameAttr;
using testing::FrameText;
using testing::MainLoopTest;

// Columns count from 1 and give the first cell of each title's text. The highlight reaches one
// cell further on each side: "|||" stands in columns 4 to 6 and is lit from 3 to 7, " Quit " in 74
// to 79 and is lit from 73 to 80.
constexpr int kTitleColumns[8] = {4, 9, 19, 30, 40, 50, 61, 74};
const char* const kTitles[8] = {"|||", " Create ", " Look-up ", " Browse ", "  Edit  ", " Reports ", " UTILITIES ", " Quit "};

// The comparison covers the whole 68-cell line, so a page that is partly covered does not count as
// shown.
bool HelpShown(const Frame& f) { return FrameText(f, 7, 6, 68) == kHelpLines[1]; }
// Both the bar and the status title must be there: the bar comes from the menu, the title from the
// status lines that it rewrites while it waits.
bool MainMenuShown(const Frame& f) { return FrameText(f, 1, 4, 3) == "|||" && FrameText(f, 13, 12, 13) == " Corvane 2.0 "; }
// Title t is the highlighted one on the bar.
bool TitleHighlighted(const Frame& f, int t) {
  // Looks at the cell before the title and at its first cell. Both are 0x07 (7 on 0) when lit,
  // against 0x17 (7 on 1) for the rest of the bar.
  return FrameAttr(f, 1, kTitleColumns[t] - 1) == 0x07 && FrameAttr(f, 1, kTitleColumns[t]) == 0x07;
}

// Row 0 holds the titles and rows 1 to 9 the items below them. An empty text marks the end of a
// shorter column, as in row 4 under UTILITIES after its three items.
TEST(MainMenuTablesTest, HoldTheMainMenu) {
  const MainMenuTables tables;
  EXPECT_EQ(tables.MenuText.LastRow(), 9);
  EXPECT_EQ(tables.MenuText.LastCol(), 7);
  for (int t = 0; t < 8; ++t) EXPECT_EQ(tables.MenuText(0, t), kTitles[t]);
  EXPECT_EQ(tables.MenuText(1, 0), "");
  EXPECT_EQ(tables.MenuText(1, 5), "Mailing Labels ");
  EXPECT_EQ(tables.MenuText(1, 6), "Calculator  F5 ");
  EXPECT_EQ(tables.MenuText(2, 6), "Calendar    F6 ");
  EXPECT_EQ(tables.MenuText(3, 6), "MEMO PAD    F8");
  EXPECT_EQ(tables.MenuText(4, 6), "");
  EXPECT_EQ(tables.MenuText(9, 2), "PHONE 2");
  EXPECT_EQ(tables.MenuText(1, 7), "Return to DOS");
  // The key table holds nothing but zeros, yet 'r' still chooses "Return to DOS" in the quit test
  // below, so the hot letters do not come from entries here.
  for (int r = 0; r <= 9; ++r)
    for (int t = 0; t <= 7; ++t) EXPECT_EQ(tables.MenuKeys(r, t), 0);
}

TEST_F(MainLoopTest, MainScreenHasShadeFrameStatusLinesAndTheBar) {
  Loop();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t.ScreenText(1, kTitleColumns[i], static_cast<int>(std::string(kTitles[i]).size())), kTitles[i]);
  for (int c = 3; c <= 7; ++c) EXPECT_EQ(t.ScreenAttr(1, c), 0x07) << c;  // "|||" with a blank each side
  EXPECT_EQ(t.ScreenAttr(1, 2), 0x17);
  EXPECT_EQ(t.ScreenAttr(1, 8), 0x17);
  // Title 0 has no pull-down: under the bar is the shaded, framed main screen.
  EXPECT_EQ(t.ScreenText(2, 1, 3), "\xB3\xB0\xB0");
  EXPECT_EQ(t.ScreenAttr(2, 2), 0x1B);
  EXPECT_EQ(t.ScreenText(25, 1, 2), "\xD4\xCD");
  EXPECT_EQ(t.ScreenText(25, 80, 1), "\xBE");
  EXPECT_EQ(t.ScreenAttr(25, 1), 0x1B);
  // The card count: the main screen's line at column 22, the menu's at 23 over it.
  EXPECT_EQ(t.ScreenText(15, 22, 38), "  There are  0  records in data-base. ");
  // Column 22 lies just left of the menu's own line, so this cell still shows what the main screen
  // wrote.
  EXPECT_EQ(t.ScreenAttr(15, 22), 0x17);
  EXPECT_EQ(t.ScreenText(20, 3, 12), " 03-09-2026 ");
  EXPECT_EQ(t.ScreenText(13, 12, 13), " Corvane 2.0 ");
  EXPECT_FALSE(t.pc.video.CursorVisible());
  // The pointer is shown in the top-left cell.
  EXPECT_TRUE(t.host.Presented().pointerVisible);
  // The host counts the pointer's cell from 0, unlike the screen helpers, which count from 1.
  EXPECT_EQ(t.host.Presented().pointerRow, 0);
  EXPECT_EQ(t.host.Presented().pointerCol, 0);
}

// Left from the first title wraps round to " Quit ". Item text normally starts under its title, at
// column 74 here, which would put the 17-cell box at columns 72 to 88. It is moved 8 to the left,
// to 64 to 80, and the item text lands at 66.
TEST_F(MainLoopTest, LastTitlesPullDownIsShiftedLeftWithoutRightShadow) {
  t.Press(scan::kLeft);
  Loop();
  for (int c = 73; c <= 80; ++c) EXPECT_EQ(t.ScreenAttr(1, c), 0x07) << c;
  EXPECT_EQ(t.ScreenText(2, 64, 1), "\xDA");
  EXPECT_EQ(t.ScreenText(2, 80, 1), "\xBF");
  EXPECT_EQ(t.ScreenText(3, 64, 17), "\xB3 Return to DOS \xB3");
  EXPECT_EQ(t.ScreenText(4, 64, 1), "\xC0");
  // The shadow lies one row below the box and starts two columns in from its left edge: 64 + 2 =
  // 66. Column 65 therefore keeps the main screen's 0x1B.
  for (int c = 66; c <= 80; ++c) EXPECT_EQ(t.ScreenAttr(5, c), 0x08) << c;
  EXPECT_EQ(t.ScreenAttr(5, 65), 0x1B);
  EXPECT_EQ(t.ScreenAttr(3, 80), 0x17);  // the frame, not a shadow
}

TEST_F(MainLoopTest, ArrowsWrapRoundTitlesAndItems) {
  t.Press(scan::kRight).Press(scan::kRight).Press(scan::kUp);  // Look-up, from item 1 up to 9
  Later().Check([](const Frame& f) {
    EXPECT_TRUE(TitleHighlighted(f, 2));
    // The bar takes row 1 and the box's top edge row 2, so item n stands on row n + 2: item 9 on
    // row 11, item 1 on row 3.
    EXPECT_EQ(FrameText(f, 11, 19, 7), "PHONE 2");
    EXPECT_EQ(FrameAttr(f, 11, 19), 0x0F);
    // The first letter has its own bright attribute, so whether an item is lit is read from its
    // second cell: 0x07 when lit, 0x17 when not.
    EXPECT_EQ(FrameAttr(f, 11, 20), 0x07);
    EXPECT_EQ(FrameAttr(f, 3, 20), 0x17);
  });
  t.Press(scan::kDown);  // from 9 down to 1
  Later().Check([](const Frame& f) {
    EXPECT_EQ(FrameAttr(f, 3, 19), 0x0F);
    EXPECT_EQ(FrameAttr(f, 11, 20), 0x17);
  });
  t.Press(scan::kLeft).Press(scan::kLeft).Press(scan::kLeft);  // Look-up, Create, |||, Quit
  Later().Check([](const Frame& f) { EXPECT_TRUE(TitleHighlighted(f, 7)); });
  t.Press(scan::kRight);
  Later().Check([](const Frame& f) { EXPECT_TRUE(TitleHighlighted(f, 0)); });
  Loop();
}

TEST_F(MainLoopTest, QuitByItsHotLetterEndsTheProgram) {
  // Left opens the pull-down of " Quit ", and the small letter chooses its item without Enter.
  t.Press(scan::kLeft).Key('r');
  ASSERT_TRUE(Quits());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t.ScreenText(12, 28, 27), "Program Terminated by user.");
  EXPECT_EQ(t.ScreenAttr(12, 28), 0x09);
  // An empty first row shows that the menu bar was cleared away before the quit text was written.
  EXPECT_EQ(t.ScreenText(1), std::string(80, ' '));
  EXPECT_EQ(t.ScreenAttr(1, 1), 0x09);
  EXPECT_FALSE(run.store.IsOpen());
  EXPECT_FALSE(t.pc.video.CursorVisible());
  EXPECT_EQ(t.RowText(12).substr(27, 27), "Program Terminated by user.") << "presented before the end";
  run.store.CloseStore();  // a second close does no harm
}

// While the loop runs, F1 opens help and F9 types a character. Once it has ended, both must arrive
// in the keyboard buffer as the plain extended keys they are.
TEST_F(MainLoopTest, HotKeysAreLiftedWhenTheLoopEnds) {
  t.Press(scan::kLeft).Enter();
  ASSERT_TRUE(Quits());
  ASSERT_TRUE(t.pc.keyboard.Accept(ExtendedKey(scan::kF1), false));
  ASSERT_TRUE(t.pc.keyboard.Accept(ExtendedKey(scan::kF9), false));
  EXPECT_EQ(t.pc.keyboard.Read(), ExtendedKey(scan::kF1));
  EXPECT_EQ(t.pc.keyboard.Read(), ExtendedKey(scan::kF9));
}

TEST_F(MainLoopTest, F9AndF10TypeTheDialCommands) {
  // The check runs while the loop is at work, because the hot keys are in place only then. Two
  // waiting keys mean that each press became exactly one character and left no extended code
  // behind. Reading both back keeps them from the menu.
  Later().Check([this](const Frame&) {
    ASSERT_TRUE(t.pc.keyboard.Accept(ExtendedKey(scan::kF9), false));
    ASSERT_TRUE(t.pc.keyboard.Accept(ExtendedKey(scan::kF10), false));
    EXPECT_EQ(t.pc.keyboard.Waiting(), 2);
    EXPECT_EQ(t.pc.keyboard.Read(), PlainKey('*'));
    EXPECT_EQ(t.pc.keyboard.Read(), PlainKey('@'));
  });
  Loop();
}

TEST_F(MainLoopTest, EscRedrawsAndOpensTheFirstTitle) {
  t.Press(scan::kRight).Press(scan::kRight).Esc();
  Loop();
  EXPECT_EQ(t.ScreenAttr(1, 3), 0x07);
  // Column 18 is the cell before " Look-up ", so its normal colour shows that the title is no
  // longer lit.
  EXPECT_EQ(t.ScreenAttr(1, 18), 0x17);
  EXPECT_EQ(t.ScreenText(3, 19, 9), std::string(9, '\xB0')) << "the look-up's pull-down is gone";
}

// --- help -----------------------------------------------------------------------------------------

struct HelpEntry {
  const char* name;
  std::vector<std::uint8_t> keys;  // scan codes; 0 stands for Enter
};

// GoogleTest finds this overload through the type's namespace and prints the entry's name in
// failure messages instead of its raw bytes.
void PrintTo(const HelpEntry& e, std::ostream* os) { *os << e.name; }

class HelpEntryTest : public MainLoopTest, public ::testing::WithParamInterface<HelpEntry> {
 protected:
  void Enter() {
    for (std::uint8_t k : GetParam().keys) {
      if (k == 0) {
        t.Enter();
      } else {
        t.Press(k);
      }
    }
  }
};

// Enter on the first title leads to help because that title has no pull-down; F1 gets there from
// an open one. Both ways must end in the same fresh menu.
TEST_P(HelpEntryTest, HelpThenAKeyGivesAFreshMainMenu) {
  Enter();
  Later().Check([](const Frame& f) {
    EXPECT_TRUE(HelpShown(f));
    EXPECT_FALSE(MainMenuShown(f));
  });
  t.Key(' ');
  Later().Check([](const Frame& f) {
    EXPECT_TRUE(MainMenuShown(f));
    EXPECT_TRUE(TitleHighlighted(f, 0)) << "a new pass opens on the first title";
    // "Write new record" stands in these 16 cells while Create is open, as it was in the F1 case,
    // so bare shade proves that its pull-down is gone.
    EXPECT_EQ(FrameText(f, 3, 9, 16), std::string(16, '\xB0'));
  });
  Loop();
}

// An F1 pressed on the help page asks for one more showing, so it takes two ordinary keys to get
// back: 'a' still leaves help on the screen, and 'b' brings the menu.
TEST_P(HelpEntryTest, HelpKeyWhileHelpIsShownShowsItOnceMore) {
  Enter();
  Later().Check([](const Frame& f) { EXPECT_TRUE(HelpShown(f)); });
  t.Press(scan::kF1);
  Later().Check([](const Frame& f) { EXPECT_TRUE(HelpShown(f)) << "the help key does not close the page"; });
  t.Key('a');
  Later().Check([](const Frame& f) { EXPECT_TRUE(HelpShown(f)) << "shown once more"; });
  t.Key('b');
  Later().Check([](const Frame& f) { EXPECT_TRUE(MainMenuShown(f)); });
  Loop();
}

// The last argument turns each entry's name into the test's suffix, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Entries, HelpEntryTest,
                         ::testing::Values(HelpEntry{"EnterOnTheFirstTitle", {0}},
                                           HelpEntry{"F1InTheMenu", {scan::kRight, scan::kF1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainLoopTest, F1AbandonsNestedWork) {
  // F6 waits for a key over the open menu; F1 there abandons both the calendar and the menu.
  t.Press(scan::kRight).Press(scan::kF6);
  // Sets the two keys apart, so that F1 meets the calendar already waiting for its key.
  Later();
  t.Press(scan::kF1);
  Later().Check([](const Frame& f) { EXPECT_TRUE(HelpShown(f)); });
  t.Key(' ');
  Later().Check([](const Frame& f) {
    EXPECT_TRUE(MainMenuShown(f));
    EXPECT_TRUE(TitleHighlighted(f, 0));
  });
  t.Press(scan::kRight);  // the menu reads keys again
  Later().Check([](const Frame& f) { EXPECT_TRUE(TitleHighlighted(f, 1)); });
  Loop();
}

TEST_F(MainLoopTest, F1DuringALookUpReturnsToTheMenu) {
  t.Press(scan::kRight).Press(scan::kRight).Enter();  // Look-up, LAST NAME
  // Makes sure the look-up has replaced the menu; otherwise the F1 below would merely repeat the
  // case of help from the menu.
  Later().Check([](const Frame& f) { EXPECT_FALSE(MainMenuShown(f)); });
  t.Press(scan::kF1);
  Later().Check([](const Frame& f) { EXPECT_TRUE(HelpShown(f)); });
  t.Key(' ');
  Later().Check([](const Frame& f) { EXPECT_TRUE(MainMenuShown(f)); });
  Loop();
}

// --- the accessories' hot keys over the menu -----------------------------------------------------------

TEST_F(MainLoopTest, F5OverAnOpenPullDownAndTheMenuGoesOnWhereItWas) {
  // A stand-in for the calculator: it covers part of the pull-down, waits for a key, puts it back.
  int standIns = 0;
  const auto standIn = [this, &standIns] {
    std::vector<Cell> saved(3 * 20);
    // The buffer must hold the whole area: rows 4 to 6 by columns 20 to 39 is 3 * 20 cells. Saving
    // and restoring have to name the same corners.
    run.sv.screen.SaveAreaActive(4, 20, 6, 39, saved);
    run.sv.screen.PrintAt("   STAND-IN  CALC   ", 5, 20, 0x4F);
    t.pc.keyboard.Read();
    run.sv.screen.RestoreAreaActive(4, 20, 6, 39, saved);
    ++standIns;
  };
  t.Press(scan::kRight).Press(scan::kRight).Press(scan::kDown).Press(scan::kDown);  // Look-up, item 3
  Later().Check([&](const Frame&) { t.pc.keyboard.Trap(scan::kF5, standIn); });
  t.Press(scan::kF5);
  Later().Check([](const Frame& f) {
    EXPECT_EQ(FrameText(f, 5, 20, 20), "   STAND-IN  CALC   ");
    EXPECT_TRUE(TitleHighlighted(f, 2));
  });
  t.Key('q');  // closes the stand-in; the menu never sees it
  Later().Check([](const Frame& f) {
    EXPECT_EQ(FrameText(f, 5, 18, 16), " STREET ADDRESS ");
    EXPECT_EQ(FrameAttr(f, 5, 20), 0x07) << "item 3 is still highlighted";
    EXPECT_EQ(FrameAttr(f, 5, 19), 0x0F);
  });
  t.Press(scan::kDown);
  Loop();
  EXPECT_EQ(standIns, 1);
  EXPECT_EQ(t.ScreenAttr(6, 19), 0x0F) << "Down went on from item 3 to item 4";
  EXPECT_EQ(t.ScreenAttr(5, 20), 0x17);
}

// Called up by its hot key, the calendar closes on a key but leaves it to be read: Right then
// moves the menu from title 0 to title 1. The next test shows the opposite for the calendar chosen
// as a menu item.
TEST_F(MainLoopTest, F6KeyIsLeftForTheScreenUnderTheCalendar) {
  std::string before;
  Later().Check([&](const Frame& f) { before = FrameText(f, 5, 20, 40); });
  t.Press(scan::kF6);
  Later().Check([&](const Frame& f) { EXPECT_NE(FrameText(f, 5, 20, 40), before) << "the calendar is shown"; });
  t.Press(scan::kRight);
  Later().Check([&](const Frame& f) {
    EXPECT_TRUE(TitleHighlighted(f, 1)) << "the key that closed the calendar reached the menu";
    EXPECT_EQ(FrameText(f, 5, 20, 40), before) << "and it is gone";
  });
  Loop();
}

TEST_F(MainLoopTest, CalendarFromTheMenuTakesItsKey) {
  t.Press(scan::kLeft).Press(scan::kLeft).Press(scan::kDown).Enter();  // UTILITIES, Calendar
  Later();
  t.Press(scan::kRight);
  Later().Check([](const Frame& f) {
    EXPECT_TRUE(MainMenuShown(f));
    // Had the menu read Right as well, the new pass would stand on title 1.
    EXPECT_TRUE(TitleHighlighted(f, 0)) << "the key was taken by the calendar, not read by the menu";
  });
  Loop();
}

// --- the mouse ------------------------------------------------------------------------------------------

TEST_F(MainLoopTest, MouseOpensQuitAndChoosesReturnToDos) {
  t.Advance(50).Click(1, 76);  // " Quit ": a release on the bar keeps its pull-down open
  Later().Check([](const Frame& f) {
    EXPECT_TRUE(TitleHighlighted(f, 7));
    EXPECT_EQ(FrameText(f, 3, 66, 13), "Return to DOS");
  });
  // Column 70 falls inside "Return to DOS", which fills columns 66 to 78 of row 3.
  t.Click(3, 70);
  Settle();
  ASSERT_TRUE(Quits());
  EXPECT_EQ(t.ScreenText(12, 28, 27), "Program Terminated by user.");
}

TEST_F(MainLoopTest, MousePressAndReleaseOutsideCancels) {
  t.Advance(50).Click(1, 12);  // " Create "
  Later().Check([](const Frame& f) { EXPECT_EQ(FrameText(f, 3, 9, 16), "Write new record"); });
  // This cell is on neither the bar nor the open pull-down, so the click ends the menu and a new
  // pass starts on title 0.
  t.Click(20, 40);
  Later().Check([](const Frame& f) {
    EXPECT_TRUE(TitleHighlighted(f, 0));
    EXPECT_EQ(FrameText(f, 3, 9, 16), std::string(16, '\xB0'));
  });
  Loop();
}

TEST_F(MainLoopTest, RightButtonCancelsOnRelease) {
  t.Press(scan::kRight);
  Later();
  // The last argument is the button state: 2 holds the right button down, and 0 below lets it go.
  // The menu must stay on title 1 in between, since the cancel belongs to the release.
  t.host.Mouse(9, 40, 2);
  Later().Check([](const Frame& f) { EXPECT_TRUE(TitleHighlighted(f, 1)) << "held: not yet cancelled"; });
  t.host.Mouse(9, 40, 0);
  Later().Check([](const Frame& f) { EXPECT_TRUE(TitleHighlighted(f, 0)); });
  Loop();
}

}  // namespace
}  // namespace corvane
