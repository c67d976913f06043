// The text console: teletype output, the line editor, the note player, date and time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_run.h"

namespace corvane::testing {
namespace {

// Checks the console by comparing screen cells, attributes, cursor and recorded tones with exact
// values. Output tests call the console and read the screen back. Input tests first queue keys and
// checks as a script, which LineInput consumes in order, so the script must be complete before the
// call. Colour and cursor position persist between calls, so Color or Locate comes before the
// output that depends on it.
TEST(ConsoleTest, ColorMakesTheAttributeWithBlinkFromForeground16) {
  TestRun t;
  t.pc.console.Color(15, 1);
  EXPECT_EQ(t.pc.console.Attr(), 0x1F);
  // 30 is 16 + 14: the 16 becomes the blink bit 0x80, 14 stays as the low digit E and background 4
  // adds 0x40, giving 0xCE.
  t.pc.console.Color(30, 4);
  EXPECT_EQ(t.pc.console.Attr(), 0xCE);
}

TEST(ConsoleTest, ClsBlanksThePageInTheCurrentColoursAndHomesTheCursor) {
  TestRun t;
  t.pc.console.Locate(10, 10);
  t.pc.console.Print("junk");
  t.pc.console.Color(8, 7);
  t.pc.console.Cls();
  for (int r = 1; r <= kRows; ++r) {
    ASSERT_EQ(t.ScreenText(r), std::string(80, ' '));
    ASSERT_EQ(t.ScreenAttr(r, 80), 0x78);
  }
  EXPECT_EQ(t.CursorRow(), 1);
  EXPECT_EQ(t.CursorCol(), 1);
}

TEST(ConsoleTest, PrintWritesAtTheCursorAndWrapsAfterColumn80) {
  TestRun t;
  t.pc.console.Color(7, 1);
  t.pc.console.Locate(3, 78);
  // a, b and c fill columns 78 to 80; d and e continue on row 4, leaving the cursor in column 3.
  t.pc.console.Print("abcde");
  EXPECT_EQ(t.ScreenText(3, 78, 3), "abc");
  EXPECT_EQ(t.ScreenText(4, 1, 2), "de");
  EXPECT_EQ(t.ScreenAttr(4, 1), 0x17);
  EXPECT_EQ(t.CursorRow(), 4);
  EXPECT_EQ(t.CursorCol(), 3);
}

TEST(ConsoleTest, ControlBytesAreWrittenAsCells) {
  TestRun t;
  t.pc.console.Locate(1, 1);
  // The literal is split before the last b because a hex escape takes every hex digit that
  // follows, so the b would join the 1b.
  t.pc.console.Print(std::string("a\r\n\x07\x1b" "b", 6));
  EXPECT_EQ(t.ScreenText(1, 1, 6), std::string("a\r\n\x07\x1b" "b", 6));
  EXPECT_EQ(t.CursorCol(), 7);
}

TEST(ConsoleTest, WritingPastTheBottomRowScrollsUp) {
  TestRun t;
  t.pc.console.Cls();
  t.pc.console.Locate(1, 1);
  t.pc.console.Print("top");
  t.pc.console.Locate(25, 1);
  t.pc.console.Print("bottom");
  t.pc.console.Color(7, 4);
  t.pc.console.EndLine();  // at the bottom: scrolls
  EXPECT_EQ(t.ScreenText(1, 1, 3), "   ");
  EXPECT_EQ(t.ScreenText(24, 1, 6), "bottom");
  EXPECT_EQ(t.ScreenText(25), std::string(80, ' '));
  EXPECT_EQ(t.ScreenAttr(25, 1), 0x47);  // the new row in the current colours
  EXPECT_EQ(t.CursorRow(), 25);
  EXPECT_EQ(t.CursorCol(), 1);
}

TEST(ConsoleTest, EndLineAfterAFilledLineAddsNoEmptyRow) {
  TestRun t;
  t.pc.console.Locate(5, 1);
  t.pc.console.Print(std::string(80, 'x'));
  EXPECT_EQ(t.CursorRow(), 6);
  EXPECT_EQ(t.CursorCol(), 1);
  // The full row has already moved the cursor down, so this call must not move it again, or an
  // 80-column line would leave an empty row below it.
  t.pc.console.EndLine();
  EXPECT_EQ(t.CursorRow(), 6);
  t.pc.console.EndLine();  // a second one is an ordinary new line
  EXPECT_EQ(t.CursorRow(), 7);
  t.pc.console.Print("short");
  t.pc.console.EndLine();
  EXPECT_EQ(t.CursorRow(), 8);
}

TEST(ConsoleTest, FillingTheBottomRowScrollsOnceAndEndLineAddsNoMore) {
  TestRun t;
  t.pc.console.Locate(25, 1);
  t.pc.console.Print(std::string(80, 'y'));
  t.pc.console.EndLine();
  EXPECT_EQ(t.ScreenText(24), std::string(80, 'y'));
  EXPECT_EQ(t.ScreenText(25), std::string(80, ' '));
  EXPECT_EQ(t.CursorRow(), 25);
}

TEST(ConsoleTest, PrintNumberHasASignPositionAndATrailingBlank) {
  struct Case {
    long long value;
    const char* text;
  };
  // The lowest value is written as a subtraction because 9223372036854775808 does not fit a long
  // long. For the same reason its sign cannot be handled by negating it in that type.
  const std::vector<Case> cases = {
      {5, " 5 "}, {-5, "-5 "}, {0, " 0 "}, {1234567, " 1234567 "}, {-9223372036854775807LL - 1, "-9223372036854775808 "}};
  for (const Case& c : cases) {
    TestRun t;
    t.pc.console.Locate(1, 1);
    t.pc.console.PrintNumber(c.value);
    EXPECT_EQ(t.ScreenText(1, 1, static_cast<int>(std::string(c.text).size())), c.text);
  }
}

TEST(ConsoleTest, StreamingOutputIsPresentedWithoutWaits) {
  TestRun t;
  t.pc.console.Locate(1, 1);
  for (int i = 0; i < 10; ++i) {
    t.host.Sleep(20);  // output that takes time, as a report to a slow printer does
    t.pc.console.Print(std::to_string(i));
  }
  EXPECT_GE(t.host.PresentCount(), 9);
  EXPECT_EQ(t.RowText(1).substr(0, 10), "0123456789");
}

TEST(ConsoleTest, LocateCanHideTheCursor) {
  TestRun t;
  t.pc.console.Locate(12, 28, false);
  EXPECT_FALSE(t.pc.video.CursorVisible());
  EXPECT_EQ(t.pc.console.Row(), 12);
  EXPECT_EQ(t.pc.console.Col(), 28);
  t.pc.console.Locate(1, 1, true);
  EXPECT_TRUE(t.pc.video.CursorVisible());
}

TEST(ConsoleTest, LineInputEchoesAndEndsTheRow) {
  TestRun t;
  t.pc.console.Locate(6, 1);
  // The row check stands between the text and Enter, so it sees the echo while the answer is still
  // being typed.
  t.Type("smith").ExpectRow(6, "      Last Name: smith").Enter();
  std::string answer;
  EXPECT_FALSE(t.RunUntilEnd([&] { answer = t.pc.console.LineInput("      Last Name: "); }));
  EXPECT_EQ(answer, "smith");
  EXPECT_EQ(t.ScreenText(6, 1, 22), "      Last Name: smith");
  EXPECT_EQ(t.CursorRow(), 7);
  EXPECT_EQ(t.CursorCol(), 1);
  EXPECT_TRUE(t.host.ScriptDone());
}

TEST(ConsoleTest, LineInputBackspaceAndEscErase) {
  TestRun t;
  t.pc.console.Locate(3, 1);
  t.Type("abc").Key('\b').Type("d");        // "abd"
  // Esc clears abd from columns 3 to 5. The third Backspace finds an empty answer and must leave
  // the prompt in columns 1 and 2 alone.
  t.Esc().Type("xy").Key('\b').Key('\b').Key('\b').Type("ok").Enter();  // extra Backspace is harmless
  std::string answer;
  t.RunUntilEnd([&] { answer = t.pc.console.LineInput("? "); });
  EXPECT_EQ(answer, "ok");
  EXPECT_EQ(t.ScreenText(3, 1, 8), "? ok    ");
}

TEST(ConsoleTest, LineInputEscLeavesThePromptAndNeverKeepsEsc) {
  TestRun t;
  t.pc.console.Locate(1, 1);
  t.Type("abc").Esc().Enter();
  std::string answer = "unset";
  t.RunUntilEnd([&] { answer = t.pc.console.LineInput("Name: "); });
  EXPECT_EQ(answer, "");
  EXPECT_EQ(t.ScreenText(1, 1, 10), "Name:     ");
  EXPECT_EQ(t.CursorRow(), 2);
}

TEST(ConsoleTest, LineInputThroughTheKeyboardTakesKeyTextsAndIgnoresOtherExtendedKeys) {
  TestRun t;
  t.pc.keyboard.SetKeyText(scan::kF9, "*");
  int helps = 0;
  t.pc.keyboard.Trap(scan::kF5, [&] { ++helps; });
  // F9 enters its text, PgUp and F2 add nothing, and F5 runs its handler without ending the input.
  t.Press(scan::kF9).Press(scan::kPgUp).Press(scan::kF2).Press(scan::kF5).Type("1").Enter();
  std::string answer;
  t.RunUntilEnd([&] { answer = t.pc.console.LineInput(""); });
  EXPECT_EQ(answer, "*1");
  EXPECT_EQ(helps, 1);
}

TEST(ConsoleTest, LineInputErasesBackAcrossTheWrapAndAfterAScroll) {
  TestRun t;
  t.pc.console.Locate(25, 70);
  // The prompt takes columns 70 and 71, 0 to 8 fill 72 to 80, and 9ABC lands on the next row while
  // the prompt moves up to row 24. Erasing must follow that shift to get back to column 72 of row
  // 24.
  t.Type("0123456789ABC");  // wraps at column 80 and scrolls the screen
  for (int i = 0; i < 13; ++i) t.Key('\b');
  t.Type("z").Enter();
  std::string answer;
  t.RunUntilEnd([&] { answer = t.pc.console.LineInput("> "); });
  EXPECT_EQ(answer, "z");
  EXPECT_EQ(t.ScreenText(24, 70, 11), "> z        ");
  EXPECT_EQ(t.ScreenText(25, 1, 5), "     ");
}

TEST(ConsoleTest, LineInputShowsTheCursorWhileTypingAndRestoresIt) {
  TestRun t;
  t.pc.console.Locate(1, 1, false);
  t.Check([](const Frame& f) { EXPECT_TRUE(f.cursorVisible); }).Enter();
  t.RunUntilEnd([&] { t.pc.console.LineInput("x"); });
  EXPECT_FALSE(t.pc.video.CursorVisible());
}

TEST(ConsoleTest, LineInputAbandonedByAHotKeyPutsTheCursorBack) {
  struct Abandon {};
  TestRun t;
  // The exception leaves LineInput in the middle of an answer, so the cursor must be restored
  // during unwinding; statements after the key loop would be skipped.
  t.pc.keyboard.Trap(scan::kF1, [] { throw Abandon{}; });
  t.pc.console.Locate(1, 1, false);
  t.Type("ab").Press(scan::kF1);
  EXPECT_THROW(t.pc.console.LineInput("? "), Abandon);
  EXPECT_FALSE(t.pc.video.CursorVisible());
}

TEST(ConsoleNotesTest, PlaySoundsTonesAndLetsTheirTimePass) {
  TestRun t;
  // L16 selects sixteenth notes: at 120 quarters a minute a quarter lasts 500 ms and a sixteenth
  // 125. N36 lies four semitones below N40, which takes 311 Hz down to 247.
  t.pc.console.Play("L16N40N36");
  ASSERT_EQ(t.host.Tones().size(), 2u);
  EXPECT_EQ(t.host.Tones()[0], (RecordedTone{311, 125, 0}));
  EXPECT_EQ(t.host.Tones()[1], (RecordedTone{247, 125, 125}));
  EXPECT_EQ(t.host.NowMs(), 250);
}

TEST(ConsoleTest, DateAndTimeTextsFromTheHost) {
  TestRun t;
  t.host.SetLocal({.year = 1993, .month = 2, .day = 28, .hour = 23, .minute = 59, .second = 58});
  EXPECT_EQ(t.pc.console.DateText(), "02-28-1993");
  EXPECT_EQ(t.pc.console.TimeText(), "23:59:58");
  // The host's local time follows the virtual clock: three seconds after 23:59:58 is past
  // midnight, and February 1993 has 28 days, so the date becomes March 1.
  t.pc.clock.Pause(3000);
  EXPECT_EQ(t.pc.console.DateText(), "03-01-1993");
  EXPECT_EQ(t.pc.console.TimeText(), "00:00:01");
}

}  // namespace
}  // namespace corvane::testing
