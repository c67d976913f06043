// The direct-video entry field on a scripted PC: keys, exit codes, the two re-entry modes, the
// cursors, a field wider than its row, and a pop-up between two keys.
#include "services/edit_field.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "accessories/calculator.h"
#include "support/services_fixture.h"
#include "support/test_run.h"

namespace corvane::testing {
namespace {

constexpr int kEdit = 0x70, kExit = 0x07;

class EditFieldTest : public ::testing::Test {
 protected:
  EditFieldTest() {
    // A screen whose cells all differ, so a cell written outside the field shows.
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) {
        run.Put(r, c, MakeCell(static_cast<std::uint8_t>('a' + (r * 7 + c) % 26), static_cast<std::uint8_t>(0x10 + r)));
      }
    }
    run.pc.video.SetCursorShape(6, 7);
  }

  // Runs the field; false when the script ran out while it waited for a key.
  bool Field(int numericOnly = 0, int upperCase = 0) {
    try {
      EditField(run.services, text, length, mode, numericOnly, upperCase, kExit, kEdit, row, col);
      return true;
    } catch (const EndOfScript&) {
      return false;
    }
  }
  // The cursor as presented when the field next waits, 1-based.
  void NoteCursor() {
    run.host.Check([this](const Frame& f) { cursors.emplace_back(f.cursorRow + 1, f.cursorCol + 1); });
  }
  void NoteShape() {
    run.host.Check([this](const Frame& f) { shapes.emplace_back(f.cursorStart, f.cursorEnd); });
  }
  std::vector<Cell> Page() const {
    const auto& cells = run.pc.video.PageCells(0);
    return {cells.begin(), cells.end()};
  }

  ServicesRun run;
  std::string text;
  int length = -1;
  int mode = 0;
  int row = 5, col = 20;
  std::vector<std::pair<int, int>> cursors;
  std::vector<std::pair<int, int>> shapes;
};

TEST_F(EditFieldTest, EndGoesAfterTheLastCharacterAndEnterLeavesWithItsCodeAndTheLength) {
  text = "HELLO       ";
  NoteCursor();
  run.host.Extended(scan::kEnd);
  NoteCursor();
  run.host.Enter();
  ASSERT_TRUE(Field());
  EXPECT_EQ(cursors, (std::vector<std::pair<int, int>>{{5, 20}, {5, 25}}));
  EXPECT_EQ(mode, 13);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(text, "HELLO       ");
  EXPECT_EQ(run.Text(5, 20, 31), "HELLO       ");
  for (int c = 20; c <= 31; ++c) EXPECT_EQ(run.AttrAt(5, c), kExit) << c;
  EXPECT_NE(run.AttrAt(5, 32), kExit);
}

TEST_F(EditFieldTest, ShowsTheTextInTheEditAttributeWhileEditing) {
  text = "ab";
  run.host.Check([](const Frame& f) {
    EXPECT_EQ(FrameRow(f, 5).substr(19, 2), "ab");
    EXPECT_EQ(CellAttr(f.cells[4 * kColumns + 19]), kEdit);
    EXPECT_EQ(CellAttr(f.cells[4 * kColumns + 20]), kEdit);
    EXPECT_TRUE(f.cursorVisible);
  });
  run.host.Esc();
  ASSERT_TRUE(Field());
  EXPECT_EQ(mode, 27);
}

TEST_F(EditFieldTest, EndOnAFullFieldIsTheLastColumnAndOnABlankOneTheFirst) {
  const struct {
    std::string text;
    int column;
  } cases[] = {{"ABCD", 23}, {"    ", 20}, {"A  D", 23}, {"AB  ", 22}};
  for (const auto& c : cases) {
    text = c.text;
    cursors.clear();
    run.host.Extended(scan::kEnd);
    NoteCursor();
    run.host.Esc();
    ASSERT_TRUE(Field());
    EXPECT_EQ(cursors.at(0).second, c.column) << "[" << c.text << "]";
  }
}

TEST_F(EditFieldTest, TypingTheLastColumnLeavesWithThatCharacter) {
  text = "abc";
  run.host.Type("xyz");
  ASSERT_TRUE(Field());
  EXPECT_EQ(mode, 'z');
  EXPECT_EQ(text, "xyz");
  EXPECT_EQ(length, 3);
  EXPECT_TRUE(run.host.ScriptDone());
}

TEST_F(EditFieldTest, InsertAtAFullFieldPushesTheLastCharacterOut) {
  text = "ABCDE";
  run.host.Extended(scan::kIns).Key('x');
  NoteCursor();
  run.host.Enter();
  ASSERT_TRUE(Field());
  EXPECT_EQ(text, "xABCD");
  EXPECT_EQ(cursors, (std::vector<std::pair<int, int>>{{5, 21}}));
}

TEST_F(EditFieldTest, BackspaceOnTheFirstColumnLeavesWith8AndElsewhereDeletesLeft) {
  text = "ABCDE";
  run.host.Key('\b');
  ASSERT_TRUE(Field());
  EXPECT_EQ(mode, 8);
  EXPECT_EQ(text, "ABCDE");
  EXPECT_EQ(length, 5);

  run.host.Extended(scan::kRight).Extended(scan::kRight).Key('\b');
  NoteCursor();
  run.host.Enter();
  mode = 0;
  ASSERT_TRUE(Field());
  EXPECT_EQ(text, "ACDE ");
  EXPECT_EQ(length, 4);
  EXPECT_EQ(cursors, (std::vector<std::pair<int, int>>{{5, 21}}));
}

TEST_F(EditFieldTest, DelPullsTheRestLeftAndBlanksTheLastPlace) {
  text = "ABCDE";
  run.host.Extended(scan::kRight).Extended(scan::kDel).Extended(scan::kDel).Enter();
  ASSERT_TRUE(Field());
  EXPECT_EQ(text, "ADE  ");
  EXPECT_EQ(length, 3);
}

TEST_F(EditFieldTest, AltCClearsAndAltRBringsBackTheTextOfTheCall) {
  text = "abc  ";
  run.host.Type("XY").Alt('c');
  run.host.Check([](const Frame& f) { EXPECT_EQ(FrameRow(f, 5).substr(19, 5), "     "); });
  NoteCursor();
  run.host.Extended(scan::kRight).Alt('r');
  run.host.Check([](const Frame& f) { EXPECT_EQ(FrameRow(f, 5).substr(19, 5), "ABC  "); });
  NoteCursor();
  run.host.Enter();
  ASSERT_TRUE(Field(0, 1));
  EXPECT_EQ(text, "ABC  ");
  EXPECT_EQ(cursors, (std::vector<std::pair<int, int>>{{5, 20}, {5, 21}}));  // Alt+R does not move it
}

TEST_F(EditFieldTest, UpperCaseRaisesTheTextShownAndWhatIsTyped) {
  text = "ab\x81z1";
  run.host.Extended(scan::kEnd).Extended(scan::kLeft).Key('q').Enter();
  ASSERT_TRUE(Field(0, 1));
  EXPECT_EQ(text, "AB\x81Q1");
}

TEST_F(EditFieldTest, NumericOnlyTakesDigitsSignsThePointAndE) {
  text = std::string(10, ' ');
  run.host.Type("1a2E-xe.+Z9").Enter();
  ASSERT_TRUE(Field(1));
  EXPECT_EQ(text, "12E-e.+9  ");
  EXPECT_TRUE(run.host.Tones().empty());  // refused without a sound
}

TEST_F(EditFieldTest, KeysItDoesNotHandleLeaveWithTheirCodes) {
  const struct {
    const char* name;
    KeyStroke key;
    int code;
  } cases[] = {
      {"Up", ExtendedKey(scan::kUp), -72},       {"Down", ExtendedKey(scan::kDown), -80},
      {"PgUp", ExtendedKey(scan::kPgUp), -73},   {"PgDn", ExtendedKey(scan::kPgDn), -81},
      {"F1", ExtendedKey(scan::kF1), -59},       {"Left on the first", ExtendedKey(scan::kLeft), -75},
      {"Tab", PlainKey('\t'), 9},                {"Esc", PlainKey('\x1b'), 27},
      {"Ctrl+N", PlainKey('\x0e'), 14},          {"Alt+X", AltKey('x'), -0x2D},
  };
  for (const auto& c : cases) {
    text = "abc";
    mode = 0;
    run.host.Key(c.key);
    ASSERT_TRUE(Field()) << c.name;
    EXPECT_EQ(mode, c.code) << c.name;
    EXPECT_EQ(text, "abc") << c.name;
  }
  text = "abc";
  run.host.Extended(scan::kEnd).Extended(scan::kRight);
  ASSERT_TRUE(Field());
  EXPECT_EQ(mode, -77);  // Right on the last column
}

TEST_F(EditFieldTest, Mode1ComesBackToTheColumnLeftAndMode2ToTheColumnGiven) {
  text = "0123456789";
  run.host.Extended(scan::kRight).Extended(scan::kRight).Extended(scan::kRight).Extended(scan::kUp);
  ASSERT_TRUE(Field());
  ASSERT_EQ(mode, -72);
  EXPECT_EQ(run.AttrAt(5, 20), kExit);

  const struct {
    int mode, col, cursorCol;
  } cases[] = {{1, 0, 23}, {2, 5, 20}, {2, 26, 26}, {2, 70, 29}, {1, 0, 29}};
  for (const auto& c : cases) {
    cursors.clear();
    mode = c.mode;
    col = c.col;
    run.host.Check([](const Frame& f) { EXPECT_EQ(CellAttr(f.cells[4 * kColumns + 19]), kEdit); });
    NoteCursor();
    run.host.Extended(scan::kDown);
    ASSERT_TRUE(Field()) << c.mode << " " << c.col;
    EXPECT_EQ(mode, -80);
    EXPECT_EQ(cursors, (std::vector<std::pair<int, int>>{{5, c.cursorCol}})) << c.mode << " " << c.col;
  }
}

TEST_F(EditFieldTest, ContinuingBeforeAnyFieldStartsANewOne) {
  text = "abc";
  mode = 1;
  NoteCursor();
  run.host.Enter();
  ASSERT_TRUE(Field());
  EXPECT_EQ(mode, 13);
  EXPECT_EQ(cursors, (std::vector<std::pair<int, int>>{{5, 20}}));
}

TEST_F(EditFieldTest, AnEmptyTextReturnsAtOnceAndWritesNothing) {
  const std::vector<Cell> before = Page();
  text.clear();
  length = 42;
  mode = 7;
  run.host.Key('x');
  ASSERT_TRUE(Field());
  EXPECT_EQ(length, 42);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(Page(), before);
  EXPECT_EQ(run.host.ScriptLeft(), 1u);  // no key was read
}

// Insert and overwrite have cursors that look different on a terminal: a tall one and a low one, on
// colour and on monochrome displays; the cursor found at the start comes back at the end, and a
// tall one there starts the field in insert mode.
TEST_F(EditFieldTest, InsertAndOverwriteCursorsByDisplayAndTheCursorPutBack) {
  const struct {
    AdapterKind adapter;
    std::uint8_t startS, startE;
    std::vector<std::pair<int, int>> shapes;
  } cases[] = {
      {AdapterKind::VgaColour, 6, 7, {{6, 7}, {3, 7}}},
      {AdapterKind::VgaColour, 0, 7, {{3, 7}, {6, 7}}},
      {AdapterKind::Mda, 11, 12, {{12, 13}, {6, 13}}},
      {AdapterKind::Hercules, 0, 13, {{6, 13}, {12, 13}}},
  };
  for (const auto& c : cases) {
    ServicesRun r(c.adapter, {.colour = !IsMonochrome(c.adapter), .mouse = false});
    r.pc.video.SetCursorShape(c.startS, c.startE);
    r.pc.video.SetCursorVisible(false);
    std::vector<std::pair<int, int>> seen;
    auto note = [&](const Frame& f) { seen.emplace_back(f.cursorStart, f.cursorEnd); };
    r.host.Check(note).Extended(scan::kIns).Check(note).Enter();
    std::string t = "abc";
    int len = 0, m = 0;
    EditField(r.services, t, len, m, 0, 0, kExit, kEdit, 5, 20);
    EXPECT_EQ(seen, c.shapes) << static_cast<int>(c.adapter);
    EXPECT_EQ(r.pc.video.CursorStart(), c.startS);
    EXPECT_EQ(r.pc.video.CursorEnd(), c.startE);
    EXPECT_FALSE(r.pc.video.CursorVisible());
  }
}

// The picker's specification field: 35 characters from column 65 of row 25, where 16 columns are
// left. All 35 are kept and given back; the 16 cells show the part around the cursor; nothing
// outside them is ever written.
TEST_F(EditFieldTest, AFieldWiderThanItsRowKeepsEverythingAndWritesNothingOffScreen) {
  row = 25;
  col = 65;
  text = "*.pad" + std::string(30, ' ');
  const std::vector<Cell> before = Page();
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123";
  run.host.Extended(scan::kDel).Extended(scan::kDel).Extended(scan::kDel).Extended(scan::kDel).Extended(scan::kDel);
  run.host.Type(typed);
  NoteCursor();
  run.host.Check([](const Frame& f) { EXPECT_EQ(FrameRow(f, 25).substr(64), "pqrstuvwxyz0123 "); });
  run.host.Extended(scan::kHome);
  NoteCursor();
  run.host.Check([](const Frame& f) { EXPECT_EQ(FrameRow(f, 25).substr(64), "abcdefghijklmnop"); });
  run.host.Enter();
  ASSERT_TRUE(Field());
  EXPECT_EQ(text, typed + std::string(5, ' '));
  EXPECT_EQ(length, 30);
  EXPECT_EQ(cursors, (std::vector<std::pair<int, int>>{{25, 80}, {25, 65}}));
  const std::vector<Cell> after = Page();
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i >= static_cast<std::size_t>(24 * kColumns + 64)) continue;  // the field's 16 cells
    ASSERT_EQ(after[i], before[i]) << "cell " << i / kColumns + 1 << "," << i % kColumns + 1;
  }
  for (int c = 65; c <= 80; ++c) EXPECT_EQ(run.AttrAt(25, c), kExit);
}

TEST_F(EditFieldTest, AFieldWiderThanItsRowIsLeftFromItsLastPlace) {
  row = 25;
  col = 65;
  text = std::string(35, ' ');
  run.host.Type(std::string(34, 'a') + "b");
  ASSERT_TRUE(Field());
  EXPECT_EQ(mode, 'b');
  EXPECT_EQ(text, std::string(34, 'a') + "b");
  EXPECT_EQ(run.Text(25, 65, 80), std::string(15, 'a') + "b");
}

// F5 between two keys: the calculator opens over the field and closes; the field, its cursor and
// the cursor's shape are as they were, and typing goes on where it was.
TEST_F(EditFieldTest, APopUpBetweenTwoKeysLeavesTheFieldAsItWas) {
  run.pc.keyboard.Trap(scan::kF5, [this] { Calculator(run.services, 5, 30, 10, 9); });
  text = "abcdef";
  row = 8;
  col = 35;  // under the calculator
  std::vector<Cell> beforePopUp;
  Frame before{}, after{};
  run.host.Extended(scan::kRight).Extended(scan::kIns);
  run.host.Check([&](const Frame& f) {
    beforePopUp = Page();
    before = f;
  });
  run.host.Extended(scan::kF5).Type("12+").Esc();
  run.host.Check([&](const Frame& f) {
    EXPECT_EQ(Page(), beforePopUp);
    after = f;
  });
  run.host.Key('X').Enter();
  ASSERT_TRUE(Field());
  EXPECT_EQ(after.cursorRow, before.cursorRow);
  EXPECT_EQ(after.cursorCol, before.cursorCol);
  EXPECT_EQ(after.cursorStart, before.cursorStart);
  EXPECT_EQ(after.cursorEnd, before.cursorEnd);
  EXPECT_EQ(before.cursorStart, 3);  // insert was on
  EXPECT_EQ(text, "aXbcde");
}

// A poll that finds no key lets the host sleep, so a field left waiting costs next to no CPU: five
// seconds pass in a few long steps, each poll presenting the field as it looks.
TEST_F(EditFieldTest, WaitingForAKeyLetsVirtualTimeRunInIdleSteps) {
  text = "abc";
  run.host.After(5000).Enter();
  ASSERT_TRUE(Field());
  EXPECT_GE(run.host.NowMs(), 5000);
  EXPECT_LE(run.host.PresentCount(), 2 * (5000 / 10) + 10);
}

}  // namespace
}  // namespace corvane::testing
