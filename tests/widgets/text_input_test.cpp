// The line input field on a scripted PC: exit codes, typing in its two modes, the numeric refusal,
// word moves, Alt+C and Alt+R, the cursors, and a pop-up between two keys.
#include "widgets/text_input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "accessories/calculator.h"
#include "services/services.h"
#include "support/test_run.h"

namespace corvane::testing {
namespace {

// Runs the text input field inside the emulated PC and compares what it returns, what it shows and
// which sounds it makes with expected values. A test sets the starting text, queues keys and
// screen checks in order on the test run, and only then calls Input, which plays the queue against
// the field. Results come back in the fixture's text and exitCode members. Checks queued among the
// keys see the screen as it stood at that point, so the cursor lists they fill can be compared
// only after Input has returned.
constexpr int kAttr = 0x1F;
constexpr int kRow = 10, kCol = 5;

// One step of a user's typing: some plain keys, or one extended key.
struct Step {
  std::string text;
  // Zero marks a step of plain text. Script tests this field to choose between typing the text and
  // pressing the extended key, so a step never does both.
  std::uint8_t scanCode = 0;
};
Step T(std::string text) { return {std::move(text), 0}; }
Step K(std::uint8_t scanCode) { return {"", scanCode}; }

class TextInputTest : public ::testing::Test {
 protected:
  // The test run must be declared before the services, because sv is built from t.pc. TextInput is
  // given no position, so the cursor placed here decides where the field starts.
  explicit TextInputTest(AdapterKind adapter = AdapterKind::VgaColour) : t(adapter), sv(t.pc) {
    t.pc.console.Locate(kRow, kCol, false);
  }

  // Only queues the steps; the field reads them once Input runs, so this has to come first.
  void Script(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.scanCode != 0) {
        t.Press(s.scanCode);
      } else {
        t.Type(s.text);
      }
    }
  }
  // Runs the field at row 10, column 5; false when the script ran out while it waited.
  bool Input(int maxLen, int numericOnly = 0, int upperCase = 0) {
    // RunUntilEnd gives true when the keys ran out with the field still waiting, hence the
    // negation. The field edits the fixture's text in place, so a test sets it beforehand and
    // reads the result from it afterwards.
    return !t.RunUntilEnd([&] { TextInput(sv, text, maxLen, numericOnly, upperCase, exitCode, kAttr); });
  }
  // The cursor's column and shape as presented when the field next waits.
  void Note() {
    // The frame counts columns from 0, so 1 is added to compare with kCol. Each call appends one
    // entry to both lists, in script order.
    t.Check([this](const Frame& f) {
      cursors.push_back(f.cursorCol + 1);
      shapes.emplace_back(f.cursorStart, f.cursorEnd);
    });
  }

  TestRun t;
  Services sv;
  std::string text;
  // Starts at a value no test expects, so a call that failed to set the code would be noticed.
  int exitCode = -1;
  std::vector<int> cursors;
  std::vector<std::pair<int, int>> shapes;
};

// No Enter is queued: filling the eighth and last place ends the call by itself with code 0.
TEST_F(TextInputTest, EightLettersIntoAFieldOfEightEndTheCall) {
  t.Type("abcdefgh");
  ASSERT_TRUE(Input(8));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(text, "abcdefgh");
  EXPECT_EQ(t.ScreenText(kRow, kCol, 8), "abcdefgh");
  EXPECT_EQ(t.ScreenAttr(kRow, kCol + 7), kAttr);
  EXPECT_FALSE(t.pc.video.CursorVisible());
  EXPECT_EQ(t.pc.video.CursorStart(), 6);  // overwrite's cursor, hidden
}

TEST_F(TextInputTest, ShowsTheTextPaddedToTheFieldInItsAttribute) {
  text = "ab";
  t.Check([](const Frame& f) {
    EXPECT_EQ(FrameRow(f, kRow).substr(kCol - 1, 7), "ab     ");
    // The cell index is row 9, column 9 counted from 0, which is screen column 10: the last of the
    // field's six places, a padding blank in the field's attribute.
    EXPECT_EQ(CellAttr(f.cells[(kRow - 1) * kColumns + kCol + 4]), kAttr);
    EXPECT_TRUE(f.cursorVisible);
  });
  t.Enter();
  ASSERT_TRUE(Input(6));
  // The padding exists on screen only; the returned text stays two characters long.
  EXPECT_EQ(text, "ab");
}

struct ExitCase {
  const char* name;
  std::string start;
  int maxLen;
  std::vector<Step> steps;
  int exitCode;
  std::string text;
  // GoogleTest finds this through the argument's type and prints the case name in failure
  // messages.
  friend void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }
};

class TextInputExitTest : public TextInputTest, public ::testing::WithParamInterface<ExitCase> {};

// Each case ends the call by itself: no key is left over in the script.
TEST_P(TextInputExitTest, EndsWithItsCodeAndText) {
  const ExitCase& c = GetParam();
  text = c.start;
  Script(c.steps);
  ASSERT_TRUE(Input(c.maxLen));
  EXPECT_EQ(exitCode, c.exitCode);
  EXPECT_EQ(text, c.text);
  EXPECT_TRUE(t.host.ScriptDone());
  EXPECT_FALSE(t.pc.video.CursorVisible());
}

// Code 0 leaves forwards, 1 backwards and 2 by Esc, which keeps the edits made so far. Scan codes
// 0x2E and 0x13 are Alt+C and Alt+R. For InsertEndsAtTheEndOfTheText, "abc" becomes "aXbc" with X
// inserted at place 2, End goes behind the text and switches insert off, d gives "aXbcd", and Y
// typed at Home overwrites the a: "YXbcd". For CtrlEndErasesToTheEnd, Ctrl+Right reaches the w at
// place 7, Left steps back to the blank at 6, and erasing from there leaves "hello".
INSTANTIATE_TEST_SUITE_P(
    Keys, TextInputExitTest,
    ::testing::Values(
        ExitCase{"Enter", "ab", 8, {T("\r")}, 0, "ab"},
        ExitCase{"Tab", "ab", 8, {T("\t")}, 0, "ab"},
        ExitCase{"Down", "ab", 8, {K(scan::kDown)}, 0, "ab"},
        ExitCase{"Esc", "ab", 8, {T("x\x1b")}, 2, "xb"},
        ExitCase{"Up", "ab", 8, {K(scan::kUp)}, 1, "ab"},
        ExitCase{"ShiftTab", "ab", 8, {K(scan::kShiftTab)}, 1, "ab"},
        ExitCase{"LeftAtTheFirstPlace", "ab", 8, {K(scan::kLeft)}, 1, "ab"},
        ExitCase{"RightAtTheLastPlace", "abc", 3, {K(scan::kRight), K(scan::kRight), K(scan::kRight)}, 0, "abc"},
        ExitCase{"EndOfAFullField", "abc", 3, {K(scan::kEnd)}, 0, "abc"},
        ExitCase{"TypingTheLastPlaceOfAFullField", "abc", 3, {K(scan::kRight), K(scan::kRight), T("Z")}, 0, "abZ"},
        ExitCase{"InsertFillingTheFieldEndsMidField", "abcdefg", 8, {K(scan::kRight), K(scan::kIns), T("X")}, 0,
                 "aXbcdefg"},
        ExitCase{"RightPastTheEndThenTypingLeavesBlanks", "ab", 8,
                 {K(scan::kEnd), K(scan::kRight), K(scan::kRight), T("c\r")}, 0, "ab  c"},
        ExitCase{"DelAndBackspaceAfterTheEndOnlyMove", "ab", 8,
                 {K(scan::kEnd), K(scan::kRight), K(scan::kDel), T("\bc\r")}, 0, "abc"},
        ExitCase{"BackspaceDeletesLeftAndPullsTheRest", "abcd", 8, {K(scan::kRight), K(scan::kRight), T("\b\r")}, 0,
                 "acd"},
        ExitCase{"DelPullsTheRest", "abcd", 8, {K(scan::kRight), K(scan::kDel), T("\r")}, 0, "acd"},
        ExitCase{"BlanksInsideAreKept", "a  b", 8, {T("\r")}, 0, "a  b"},
        ExitCase{"InsAtAFullFieldDoesNothing", "abcd", 4, {K(scan::kIns), T("X\r")}, 0, "Xbcd"},
        ExitCase{"InsAfterTheEndDoesNothing", "ab", 8, {K(scan::kEnd), K(scan::kIns), T("c"), K(scan::kHome), T("X\r")},
                 0, "Xbc"},
        ExitCase{"InsertEndsAtTheEndOfTheText", "abc", 8,
                 {K(scan::kRight), K(scan::kIns), T("X"), K(scan::kEnd), T("d"), K(scan::kHome), T("Y\r")}, 0, "YXbcd"},
        ExitCase{"CtrlEndErasesToTheEnd", "hello world", 12,
                 {K(scan::kCtrlRight), K(scan::kLeft), K(scan::kCtrlEnd), T("\r")}, 0, "hello"},
        ExitCase{"CtrlRightToTheNextWord", "one two", 8, {K(scan::kCtrlRight), T("X\r")}, 0, "one Xwo"},
        ExitCase{"CtrlRightOnTheLastWordStays", "one two", 8,
                 {K(scan::kCtrlRight), K(scan::kCtrlRight), T("X\r")}, 0, "one Xwo"},
        ExitCase{"CtrlRightOverTrailingBlanksStays", "ab  ", 8, {K(scan::kCtrlRight), T("X\r")}, 0, "Xb  "},
        ExitCase{"CtrlLeftToTheWordStartAndPlace1", "one two", 8,
                 {K(scan::kEnd), K(scan::kCtrlLeft), T("X"), K(scan::kCtrlLeft), K(scan::kCtrlLeft), T("Y\r")}, 0,
                 "Yne Xwo"},
        ExitCase{"AltCClears", "hello", 8, {K(0x2E), T("ok\r")}, 0, "ok"},
        ExitCase{"AltRUndoesTheEditsOfTheCall", "hello", 8, {T("XY"), K(scan::kCtrlEnd), K(0x13), T("\r")}, 0,
                 "hello"},
        ExitCase{"ControlCharactersAreIgnored", "ab", 8, {T("\x01\x0e"), K(scan::kF2), K(scan::kPgUp), T("\r")}, 0,
                 "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextInputTest, UpperCaseRaisesOnlyTheLettersAToZ) {
  // A byte above 127 must pass unchanged. The hex escape ends at z because that is no hex digit; a
  // letter from a to f there would be read as part of it.
  t.Type("a1\x82z").Enter();
  ASSERT_TRUE(Input(8, 0, 1));
  EXPECT_EQ(text, "A1\x82Z");
}

TEST_F(TextInputTest, NumericOnlyRefusesALetterWithTheTuneAndTheCursorStays) {
  t.Type("1");
  Note();
  t.Type("x");
  Note();
  t.Type("2").Enter();
  ASSERT_TRUE(Input(8, 1));
  EXPECT_EQ(text, "12");
  // After "1" the cursor is at column 6, and it is still there after the refused x.
  EXPECT_EQ(cursors, (std::vector<int>{kCol + 1, kCol + 1}));
  const std::vector<RecordedTone>& tones = t.host.Tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 330);  // E above middle C (329.6 Hz)
  EXPECT_EQ(tones[1].hz, 262);  // middle C (261.6 Hz)
  EXPECT_EQ(tones[0].ms, 125);
  EXPECT_EQ(tones[1].ms, 125);
  // The second tone starts exactly when the first one's 125 ms are over.
  EXPECT_EQ(tones[1].at, tones[0].at + 125);
}

TEST_F(TextInputTest, AltRShowsTheStartingTextAgainWithTheCursorAtTheFirstPlace) {
  text = "hello";
  // The two marks lengthen the text to "hello!!", so the check below also shows that their places
  // are blanked again.
  t.Press(scan::kEnd).Type("!!").Press(0x13);
  t.Check([](const Frame& f) { EXPECT_EQ(FrameRow(f, kRow).substr(kCol - 1, 8), "hello   "); });
  Note();
  t.Enter();
  ASSERT_TRUE(Input(8));
  EXPECT_EQ(cursors, std::vector<int>{kCol});
  EXPECT_EQ(text, "hello");
}

TEST_F(TextInputTest, AltCShowsTheFieldAllBlank) {
  text = "hello";
  t.Press(0x2E);
  t.Check([](const Frame& f) { EXPECT_EQ(FrameRow(f, kRow).substr(kCol - 1, 8), "        "); });
  t.Esc();
  ASSERT_TRUE(Input(8));
  EXPECT_EQ(text, "");
  EXPECT_EQ(exitCode, 2);
}

TEST_F(TextInputTest, ATextLongerThanTheFieldReturnsAtOnceShowingNothing) {
  text = "toolong";
  // Taken before the call, so that a single changed cell anywhere on the page fails the
  // comparison.
  const auto before = t.pc.video.PageCells(0);
  t.Enter();
  ASSERT_TRUE(Input(4));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(text, "toolong");
  EXPECT_EQ(t.pc.video.PageCells(0), before);
  // The queued Enter is still unread, which shows that the call returned without waiting for a
  // key.
  EXPECT_EQ(t.host.ScriptLeft(), 1u);
}

TEST_F(TextInputTest, EditsAreWrittenToTheirPlacesOnScreen) {
  text = "abcdef";
  // X goes in at place 2, giving "aXbcdef" with the cursor on b, and Del then removes the b.
  t.Press(scan::kRight).Press(scan::kIns).Type("X").Press(scan::kDel);
  t.Check([](const Frame& f) { EXPECT_EQ(FrameRow(f, kRow).substr(kCol - 1, 8), "aXcdef  "); });
  // End puts the cursor at place 7, behind the six characters. Two steps left bring it to the e at
  // place 5, so Ctrl+End erases "ef".
  t.Press(scan::kEnd).Press(scan::kLeft).Press(scan::kLeft).Press(scan::kCtrlEnd);
  t.Check([](const Frame& f) { EXPECT_EQ(FrameRow(f, kRow).substr(kCol - 1, 8), "aXcd    "); });
  t.Enter();
  ASSERT_TRUE(Input(8));
  EXPECT_EQ(text, "aXcd");
}

// Overwrite shows a low cursor and insert a tall one, by the display the controller byte tells.
class TextInputMonoTest : public TextInputTest {
 protected:
  TextInputMonoTest() : TextInputTest(AdapterKind::Mda) {}
};

TEST_F(TextInputTest, CursorShapesOnAColourDisplay) {
  text = "abc";
  Note();
  t.Press(scan::kIns);
  Note();
  t.Enter();
  ASSERT_TRUE(Input(8));
  // Each pair is the cursor's start and end line: overwrite first, then insert.
  EXPECT_EQ(shapes, (std::vector<std::pair<int, int>>{{6, 7}, {0, 7}}));
}

TEST_F(TextInputMonoTest, CursorShapesOnAMonochromeDisplay) {
  text = "abc";
  Note();
  t.Press(scan::kIns);
  Note();
  t.Press(scan::kEnd);  // past the end of the text: insert goes off
  Note();
  t.Enter();
  ASSERT_TRUE(Input(8));
  EXPECT_EQ(shapes, (std::vector<std::pair<int, int>>{{12, 13}, {0, 13}, {12, 13}}));
}

// F5 between two keys: the calculator opens over the field and closes; the field, its cursor and
// the cursor's shape are as they were, and typing goes on where it was.
TEST_F(TextInputTest, APopUpBetweenTwoKeysLeavesTheFieldAsItWas) {
  // The handler runs while the field is waiting for a key, so the calculator is opened from inside
  // the TextInput call.
  t.pc.keyboard.Trap(scan::kF5, [this] { Calculator(sv, 5, 1, 10, 9); });
  text = "abcdef";
  Frame before{}, after{};
  t.Press(scan::kRight).Press(scan::kIns);
  t.Check([&](const Frame& f) { before = f; });
  // These keys go to the calculator, and the Esc closes it. Were they to reach the field, the Esc
  // would end the call and the text would differ.
  t.Press(scan::kF5).Type("7*").Esc();
  t.Check([&](const Frame& f) { after = f; });
  t.Type("X").Enter();
  ASSERT_TRUE(Input(10));
  EXPECT_EQ(after.cells, before.cells);
  EXPECT_EQ(after.cursorRow, before.cursorRow);
  EXPECT_EQ(after.cursorCol, before.cursorCol);
  EXPECT_EQ(after.cursorStart, 0);  // insert's cursor, as before the calculator
  EXPECT_EQ(after.cursorEnd, before.cursorEnd);
  EXPECT_TRUE(after.cursorVisible);
  // X was inserted before the b instead of replacing it, so both the place and insert mode
  // outlived the pop-up.
  EXPECT_EQ(text, "aXbcdef");
}

}  // namespace
}  // namespace corvane::testing
