// The accessories in the whole program on a scripted PC: opened from the UTILITIES menu and from
// their hot keys over other work (an open pull-down, each other), and leaving that work's screen as
// it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/menu_fixture.h"

namespace corvane {
namespace {

using testing::FrameRow;
using testing::TestRun;

constexpr int kCalcTop = 5, kCalcLeft = 30, kCalcBottom = 22;
constexpr int kSheetTop = 3, kSheetLeft = 20;
const std::string kCalcTitle = "\xB5 Calculator \xC6";
const std::string kEndPrompt = "\xB5(A)nother / (Q)uit\xC6";

constexpr auto Text = testing::FrameText;
constexpr auto Attr = testing::FrameAttr;
bool CalculatorShown(const Frame& f) { return Text(f, kCalcTop, kCalcLeft + 4, 14) == kCalcTitle; }
bool CalendarShown(const Frame& f) { return Text(f, kSheetTop + 3, kSheetLeft + 1, 21) == " Su Mo Tu We Th Fr Sa"; }
bool MemoPadShown(const Frame& f) { return Text(f, 25, 1, 13) == " ESC - Quit  "; }
std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The rows of a frame, without the status row 20 whose clock runs on.
std::vector<std::string> StillRows(const Frame& f) {
  std::vector<std::string> rows;
  for (int r = 1; r <= kRows; ++r) {
    if (r == 20) continue;
    std::string row;
    for (int c = 1; c <= kColumns; ++c) {
      const Cell cell = f.cells[static_cast<std::size_t>((r - 1) * kColumns + c - 1)];
      row += static_cast<char>(CellChar(cell));
      row += static_cast<char>(CellAttr(cell));
    }
    rows.push_back(row);
  }
  return rows;
}

// The main loop's fixture (the date is Monday 9 March 2026; the calendar highlights the 9th), with
// the frames kept along the way.
class AccessoryScenario : public testing::MainLoopTest {
 protected:
  TestRun& Snap() {
    return Later().Check([this](const Frame& f) { shots.push_back(f); });
  }

  std::vector<Frame> shots;
};

TEST_F(AccessoryScenario, F5OverAnOpenPullDownLeavesTheMenuAsItWas) {
  t.Press(scan::kRight).Press(scan::kRight).Press(scan::kDown).Press(scan::kDown);  // Look-up, item 3
  Snap();
  t.Press(scan::kF5);
  Snap();
  t.Type("12.5+7.25").Enter();
  Snap();
  t.Key('q');
  Snap();
  t.Press(scan::kDown);
  Snap();
  Loop();
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_FALSE(CalculatorShown(shots[0]));
  EXPECT_TRUE(CalculatorShown(shots[1]));
  EXPECT_EQ(Text(shots[1], 5, 18, 17), " STREET ADDR\xC9\xCD\xCD\xCD\xB5");  // over the pull-down
  EXPECT_EQ(Text(shots[2], kCalcTop + 4, kCalcLeft + 3, 15), "=         19.75");
  EXPECT_EQ(Text(shots[2], kCalcBottom, kCalcLeft + 1, 20), kEndPrompt);
  // Closed: every cell as before F5, the cursor as the menu keeps it, and the menu goes on from item 3.
  EXPECT_EQ(StillRows(shots[3]), StillRows(shots[0]));
  EXPECT_EQ(shots[3].cursorVisible, shots[0].cursorVisible);
  EXPECT_EQ(shots[3].cursorRow, shots[0].cursorRow);
  EXPECT_EQ(shots[3].cursorCol, shots[0].cursorCol);
  EXPECT_EQ(Attr(shots[4], 6, 19), 0x0F) << "Down went on from item 3 to item 4";
}

TEST_F(AccessoryScenario, CalculatorFromTheUtilitiesMenu) {
  t.Press(scan::kLeft).Press(scan::kLeft).Enter();  // UTILITIES, Calculator
  Snap();
  t.Type("2*21").Enter();
  Snap();
  t.Key('Q');
  Snap();
  Loop();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_TRUE(CalculatorShown(shots[0]));
  EXPECT_EQ(Attr(shots[0], kCalcTop + 1, kCalcLeft + 1), 0x1A);  // light green on blue
  EXPECT_EQ(Text(shots[1], kCalcTop + 4, kCalcLeft + 3, 15), "=         42.00");
  EXPECT_FALSE(CalculatorShown(shots[2]));
  EXPECT_EQ(Text(shots[2], 1, 4, 3), "|||");
}

TEST_F(AccessoryScenario, F6ShowsTodayOverTheMenuAndLeavesItsKey) {
  Snap();
  t.Press(scan::kF6);
  Snap();
  t.Key('x');  // not a key of the menu: it closes the calendar and the menu ignores it
  Snap();
  Loop();
  ASSERT_EQ(shots.size(), 3u);
  const Frame& sheet = shots[1];
  EXPECT_TRUE(CalendarShown(sheet));
  EXPECT_EQ(Text(sheet, kSheetTop + 1, kSheetLeft + 3, 20), " March      2026    ");
  EXPECT_EQ(Text(sheet, kSheetTop + 5, kSheetLeft + 1, 21), "  1  2  3  4  5  6  7");
  EXPECT_EQ(Text(sheet, kSheetTop + 6, kSheetLeft + 5, 2), " 9");
  EXPECT_EQ(Attr(sheet, kSheetTop + 6, kSheetLeft + 5), 115);
  EXPECT_EQ(Attr(sheet, kSheetTop + 6, kSheetLeft + 4), 63);
  EXPECT_EQ(Attr(sheet, kSheetTop, kSheetLeft), 4);
  EXPECT_EQ(StillRows(shots[2]), StillRows(shots[0]));
}

TEST_F(AccessoryScenario, CalendarFromTheMenuTakesItsKey) {
  t.Press(scan::kLeft).Press(scan::kLeft).Press(scan::kDown).Enter();  // UTILITIES, Calendar
  Snap();
  t.Press(scan::kRight);
  Snap();
  Loop();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(CalendarShown(shots[0]));
  EXPECT_FALSE(CalendarShown(shots[1]));
  // The key was the calendar's: the menu opened again on its first title, not on title 1.
  EXPECT_EQ(Attr(shots[1], 1, 4), 0x07);
}

TEST_F(AccessoryScenario, F5InsideTheCalculatorOpensTheNextOneAfterItCloses) {
  t.Press(scan::kF5);
  Later();
  t.Type("4");
  t.Press(scan::kF5);  // held back while the calculator runs
  Snap();
  t.Key('+').Key('1').Enter().Key('q');
  Snap();              // the held press: a fresh calculator
  t.Esc();
  Snap();
  Loop();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(Text(shots[0], kCalcTop + 2, kCalcLeft + 5, 13), "4            ");
  EXPECT_TRUE(CalculatorShown(shots[1]));
  EXPECT_EQ(Text(shots[1], kCalcTop + 2, kCalcLeft + 1, 20), std::string(20, ' ').replace(4, 13, 13, ' '));
  EXPECT_EQ(Attr(shots[1], kCalcTop + 2, kCalcLeft + 5), 112);
  EXPECT_FALSE(CalculatorShown(shots[2]));
}

TEST_F(AccessoryScenario, F6OverTheCalculatorLeavesItsKeyToTheField) {
  t.Press(scan::kF5);
  Later();
  t.Type("12");
  Snap();
  t.Press(scan::kF6);
  Snap();
  t.Key('3');  // closes the calendar, then goes into the field
  Snap();
  t.Enter().Enter().Key('q');
  Loop();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_TRUE(CalendarShown(shots[1]));
  // The sheet covers only part of the window.
  EXPECT_EQ(Text(shots[1], kCalcBottom, kCalcLeft + 2, 18), "\xB5 F7 for Printer \xC6");
  // The calendar gone, the calculator is as it was, with the key in its field.
  std::vector<std::string> before = StillRows(shots[0]), after = StillRows(shots[2]);
  EXPECT_EQ(Text(shots[2], kCalcTop + 2, kCalcLeft + 5, 13), "123          ");
  EXPECT_EQ(shots[2].cursorCol, kCalcLeft + 5 + 3 - 1);
  EXPECT_TRUE(shots[2].cursorVisible);
  const std::size_t fieldRow = kCalcTop + 2 - 1;  // index in StillRows (row 20 left out is below)
  for (std::size_t r = 0; r < before.size(); ++r) {
    if (r != fieldRow) {
      EXPECT_EQ(after[r], before[r]) << "row " << r + 1;
    }
  }
}

// The help key abandons the calculator like any other work; the tape printed so far is still one
// finished print job.
TEST_F(AccessoryScenario, HelpKeyInsideTheCalculatorEndsItsPrintJob) {
  t.Press(scan::kF5);
  Later();
  t.Press(scan::kF7).Type("5+");
  Snap();
  t.Press(scan::kF1);
  Later();
  t.Key(' ');
  Snap();
  Loop();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(CalculatorShown(shots[0]));
  EXPECT_FALSE(CalculatorShown(shots[1]));
  EXPECT_EQ(Text(shots[1], 1, 4, 3), "|||");
  EXPECT_NE(t.host.PrinterBytes().find("5.00 *\r\n"), std::string::npos);
  EXPECT_EQ(t.host.PrinterJobsEnded(), 1);
}

// --- the memo pad ---------------------------------------------------------------------------------

TEST_F(AccessoryScenario, F8OverTheMenuGivesItBackAsItWas) {
  t.Press(scan::kRight).Press(scan::kRight).Press(scan::kDown);  // Look-up, item 2
  Snap();
  t.Press(scan::kF8);
  t.Enter();  // a fresh memo
  Snap();
  t.Type("A note.").Esc().Esc();  // not saved
  Snap();
  t.Press(scan::kDown);
  Snap();
  Loop();
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_TRUE(MemoPadShown(shots[1]));
  EXPECT_EQ(StillRows(shots[2]), StillRows(shots[0]));
  EXPECT_EQ(shots[2].cursorVisible, shots[0].cursorVisible);
  EXPECT_EQ(Attr(shots[3], 5, 19), 0x0F) << "Down went on from item 2 to item 3";
}

TEST_F(AccessoryScenario, MemoPadFromTheUtilitiesMenuSavesAMemo) {
  t.Press(scan::kLeft).Press(scan::kLeft).Press(scan::kDown).Press(scan::kDown).Enter();  // UTILITIES 3
  t.Enter();  // *.pad: none yet
  Snap();
  t.Type("From the menu.").Esc().Enter().Key(' ');
  Snap();
  Loop();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(MemoPadShown(shots[0]));
  EXPECT_EQ(Text(shots[1], 1, 4, 3), "|||");
  EXPECT_EQ(FileText(dir.path() / "Memopad.pad").substr(0, 16), "From the menu.\r\n");
}

// The help key abandons the memo pad like any other work, but what was typed is kept in a memo of
// its own first, and the next use says where.
TEST_F(AccessoryScenario, HelpKeyInsideTheMemoPadKeepsTheTextInARecoveryMemo) {
  std::ofstream(dir.path() / "RECOV001.pad") << "someone else's\r\n";
  t.Press(scan::kF8).Alt('c').Type("NEW").Enter();  // a new name: a fresh memo
  t.Type("Words not saved yet.");
  t.Press(scan::kF1);
  Later();
  t.Key(' ');  // the help screen, then the menu
  Snap();
  t.Press(scan::kF8);
  Snap();
  t.Key(' ');  // the notice read
  t.Alt('c').Type("NEW").Enter().Esc().Esc();
  Loop();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(Text(shots[0], 1, 4, 3), "|||");
  EXPECT_EQ(FileText(dir.path() / "RECOV001.pad"), "someone else's\r\n") << "never over another memo";
  const std::string kept = FileText(dir.path() / "RECOV002.pad");
  EXPECT_EQ(kept.substr(0, 22), "Words not saved yet.\r\n");
  std::size_t lines = 0;
  for (std::size_t at = kept.find("\r\n"); at != std::string::npos; at = kept.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 200u);
  EXPECT_EQ(Text(shots[1], 1, 1, 42), "YOUR UNSAVED MEMO WAS KEPT AS RECOV002.pad");
}

TEST_F(AccessoryScenario, F8InsideALookUpLeavesTheTypedTextAndTheLookUpGoesOn) {
  t.Press(scan::kRight).Press(scan::kRight).Enter();  // Look-up, LAST NAME
  t.Type("SMI");
  Snap();
  t.Press(scan::kF8).Enter().Esc().Esc();
  Snap();
  t.Type("TH");
  Snap();
  Loop();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(StillRows(shots[1]), StillRows(shots[0]));
  EXPECT_EQ(shots[1].cursorRow, shots[0].cursorRow);
  EXPECT_EQ(shots[1].cursorCol, shots[0].cursorCol);
  EXPECT_TRUE(shots[1].cursorVisible);
  EXPECT_EQ(shots[2].cursorCol, shots[0].cursorCol + 2) << "typing goes on where it was";
}

}  // namespace
}  // namespace corvane
