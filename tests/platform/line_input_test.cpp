// The console's line editor: its editing keys, its two cursors, and the text across the wrap and
// the scroll.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/test_run.h"

namespace corvane::testing {
namespace {

// One step of a user's typing: some plain keys, or one extended key.
struct Step {
  std::string text;
  std::uint8_t scanCode = 0;
};
Step T(std::string text) { return {std::move(text), 0}; }
Step K(std::uint8_t scanCode) { return {"", scanCode}; }
const Step kBackspace = T("\b");
const Step kEsc = T("\x1b");

void Script(TestRun& t, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    if (s.scanCode != 0) {
      t.Press(s.scanCode);
    } else {
      t.Type(s.text);
    }
  }
}

// Runs the line editor with the prompt at (row, col) of a cleared screen, over what is scripted.
std::string LineAt(TestRun& t, int row, int col, const std::string& prompt) {
  t.pc.console.Cls();
  t.pc.console.Locate(row, col);
  std::string answer;
  t.RunUntilEnd([&] { answer = t.pc.console.LineInput(prompt); });
  return answer;
}

struct EditCase {
  const char* name;
  std::vector<Step> steps;  // Enter follows them
  std::string answer;
  friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

class LineInputEditTest : public ::testing::TestWithParam<EditCase> {};

// The answer, and the row as it stands afterwards: the prompt, the text, and blanks in every cell
// that an edit took a character from.
TEST_P(LineInputEditTest, GivesTheEditedTextAndLeavesItOnTheRow) {
  const EditCase& c = GetParam();
  TestRun t;
  Script(t, c.steps);
  t.Enter();
  EXPECT_EQ(LineAt(t, 3, 1, "> "), c.answer);
  EXPECT_TRUE(t.host.ScriptDone());
  const std::string row = "> " + c.answer;
  EXPECT_EQ(t.ScreenText(3, 1, static_cast<int>(row.size())), row);
  EXPECT_EQ(t.ScreenText(3, static_cast<int>(row.size()) + 1, 40 - static_cast<int>(row.size())),
            std::string(40 - row.size(), ' '))
      << "cells after the text";
  EXPECT_EQ(t.CursorRow(), 4);
  EXPECT_EQ(t.CursorCol(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LineInputEditTest,
    ::testing::Values(
        EditCase{"NewUserBackspaceLeftLeftQ", {T("newbiex"), kBackspace, K(scan::kLeft), K(scan::kLeft), T("Q")},
                 "newbQie"},
        EditCase{"HomeThenTypeInserts", {T("abc"), K(scan::kHome), T("X")}, "Xabc"},
        EditCase{"EndAfterHome", {T("abc"), K(scan::kHome), K(scan::kEnd), T("d")}, "abcd"},
        EditCase{"DelTakesTheCharacterAtTheCursor", {T("abc"), K(scan::kHome), K(scan::kDel)}, "bc"},
        EditCase{"DelAtTheEndDoesNothing", {T("abc"), K(scan::kDel)}, "abc"},
        EditCase{"BackspaceMidLinePullsTheRestLeft", {T("abcd"), K(scan::kLeft), K(scan::kLeft), kBackspace}, "acd"},
        EditCase{"BackspaceAtTheStartDoesNothing", {T("ab"), K(scan::kHome), kBackspace}, "ab"},
        EditCase{"LeftAndRightStopAtTheEnds",
                 {T("ab"), K(scan::kRight), K(scan::kLeft), K(scan::kLeft), K(scan::kLeft), T("X")}, "Xab"},
        EditCase{"InsTypesOver", {T("abcd"), K(scan::kHome), K(scan::kIns), T("XY")}, "XYcd"},
        EditCase{"OverwritePastTheEndAppends", {T("ab"), K(scan::kHome), K(scan::kIns), T("XYZ")}, "XYZ"},
        EditCase{"InsTwiceInsertsAgain", {T("ab"), K(scan::kHome), K(scan::kIns), K(scan::kIns), T("X")}, "Xab"},
        EditCase{"CtrlLeftToTheWordStart", {T("one two three"), K(scan::kCtrlLeft), T("X")}, "one two Xthree"},
        EditCase{"CtrlLeftOverBlanks",
                 {T("one two  "), K(scan::kCtrlLeft), T("X")}, "one Xtwo  "},
        EditCase{"CtrlLeftTwiceToTheWordBefore",
                 {T("one two  "), K(scan::kCtrlLeft), K(scan::kCtrlLeft), T("X")}, "Xone two  "},
        EditCase{"CtrlLeftAtTheStartStays", {T("ab"), K(scan::kHome), K(scan::kCtrlLeft), T("X")}, "Xab"},
        EditCase{"CtrlRightToTheNextWord", {T("one two three"), K(scan::kHome), K(scan::kCtrlRight), T("X")},
                 "one Xtwo three"},
        EditCase{"CtrlRightOnTheLastWordGoesToTheEnd",
                 {T("one two"), K(scan::kHome), K(scan::kCtrlRight), K(scan::kCtrlRight), K(scan::kCtrlRight), T("X")},
                 "one twoX"},
        EditCase{"EscErasesAllWhereverTheCursorIs", {T("abc"), K(scan::kLeft), kEsc, T("z")}, "z"},
        EditCase{"EnterInTheMiddleGivesTheWholeLine", {T("abc"), K(scan::kHome)}, "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineInputTest, TakesAtMost255CharactersButStillTypesOverThem) {
  TestRun t;
  t.Type(std::string(256, 'a')).Press(scan::kHome).Type("b").Press(scan::kIns).Type("c").Enter();
  EXPECT_EQ(LineAt(t, 1, 1, ""), "c" + std::string(254, 'a'));
}

// Insert shows the ordinary cursor, overwrite a block, on both kinds of display; the shape the
// caller had comes back at the end.
TEST(LineInputTest, InsertAndOverwriteHaveTheirOwnCursorsAndTheShapeIsPutBack) {
  const struct {
    AdapterKind adapter;
    std::uint8_t insertStart, insertEnd, overStart, overEnd;
  } cases[] = {{AdapterKind::VgaColour, 6, 7, 0, 7}, {AdapterKind::Mda, 11, 12, 0, 13}};
  for (const auto& c : cases) {
    TestRun t(c.adapter);
    t.pc.video.SetCursorShape(2, 5);
    std::vector<std::pair<int, int>> shapes;
    auto note = [&](const Frame& f) { shapes.emplace_back(f.cursorStart, f.cursorEnd); };
    t.Check(note).Type("a").Check(note).Press(scan::kIns).Check(note).Type("b").Check(note).Enter();
    t.RunUntilEnd([&] { t.pc.console.LineInput("? "); });
    const std::vector<std::pair<int, int>> want = {{c.insertStart, c.insertEnd},
                                                   {c.insertStart, c.insertEnd},
                                                   {c.overStart, c.overEnd},
                                                   {c.overStart, c.overEnd}};
    EXPECT_EQ(shapes, want) << static_cast<int>(c.adapter);
    EXPECT_EQ(t.pc.video.CursorStart(), 2);
    EXPECT_EQ(t.pc.video.CursorEnd(), 5);
  }
}

TEST(LineInputTest, TheCursorFollowsTheEditsAcrossTheWrap) {
  TestRun t;
  std::vector<std::pair<int, int>> spots;
  auto note = [&](const Frame& f) { spots.emplace_back(f.cursorRow + 1, f.cursorCol + 1); };
  t.Type("abcdefgh").Check(note).Press(scan::kHome).Check(note).Type("X").Check(note);
  t.Press(scan::kCtrlRight).Check(note).Enter();
  EXPECT_EQ(LineAt(t, 3, 75, "> "), "Xabcdefgh");
  EXPECT_EQ(t.ScreenText(3, 75, 6), "> Xabc");
  EXPECT_EQ(t.ScreenText(4, 1, 6), "defgh ");
  const std::vector<std::pair<int, int>> want = {{4, 5}, {3, 77}, {3, 78}, {4, 6}};
  EXPECT_EQ(spots, want);
  EXPECT_EQ(t.CursorRow(), 5);
  EXPECT_EQ(t.CursorCol(), 1);
}

// The text wrapped at column 80 of the bottom row, so the screen scrolled under it; edits at its
// start still find it one row up.
TEST(LineInputTest, EditsAfterTheScreenScrolledFindTheTextOneRowUp) {
  TestRun t;
  t.Type("0123456789ABC").Press(scan::kHome).Press(scan::kDel).Press(scan::kDel).Type("Z");
  t.ExpectRow(24, "> Z23456789", 70).ExpectRow(25, "ABC  ").Enter();
  EXPECT_EQ(LineAt(t, 25, 70, "> "), "Z23456789ABC");
  // Ending the row on the bottom row scrolls once more, as ordinary output does.
  EXPECT_EQ(t.ScreenText(23, 70, 11), "> Z23456789");
  EXPECT_EQ(t.ScreenText(24, 1, 5), "ABC  ");
  EXPECT_EQ(t.CursorRow(), 25);
  EXPECT_EQ(t.CursorCol(), 1);
}

// A text that ends in column 80 has put the cursor on the next row already: Enter, wherever the
// cursor is, adds no empty row.
TEST(LineInputTest, ATextEndingInColumn80AddsNoEmptyRow) {
  TestRun t;
  t.Type("abcd").Press(scan::kLeft).Press(scan::kLeft).Enter();
  EXPECT_EQ(LineAt(t, 3, 1, std::string(76, '-')), "abcd");
  EXPECT_EQ(t.ScreenText(3, 77, 4), "abcd");
  EXPECT_EQ(t.CursorRow(), 4);
  EXPECT_EQ(t.CursorCol(), 1);
}

}  // namespace
}  // namespace corvane::testing
