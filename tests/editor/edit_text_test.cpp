// The editor's commands on its line array: typing, the line and column limits, Enter, Backspace,
// Del, tabs, word moves, pages, Ctrl+N, Ctrl+Y, Ctrl+P, the trimmed blanks and the string space.
#include <gtest/gtest.h>

#include "editor/editor_fixture.h"

namespace corvane {
namespace {

using testing::EditorTest;
using testing::Ext;

// The editor tests load the line array, open the window on a scripted PC, and hand keys to the
// editor one call at a time. They then compare the lines, the record st and video memory with what
// each key should leave. Ordinary and control keys travel as one-character strings, extended keys
// as the strings Ext builds. The record and the array persist between calls, so a test may change
// either directly and the next Step works from the new values. Opening comes before the first
// Step, because that call also sets the action the later steps reuse. The last test exercises the
// line array alone.
constexpr char kBackspace[] = "\b", kTab[] = "\t", kEnter[] = "\r", kCtrlN[] = "\x0E", kCtrlP[] = "\x10",
               kCtrlY[] = "\x19";

class EditTextTest : public EditorTest {
 protected:
  // The cursor on a line and column, as a mouse press would put it, without a key.
  void At(int line, int col) {
    // Only the record changes here. No limit is checked, so a test can put the column past the end
    // of the line or the line below the text, and nothing is redrawn until the next Step.
    st.curLine = static_cast<std::int16_t>(line);
    st.curCol = static_cast<std::int16_t>(col);
  }
};

TEST_F(EditTextTest, OpenCountsTheLinesAndDrawsTheWindow) {
  Text({"alpha", "", "gamma"});
  Open({.row = 3, .col = 2, .rows = 4, .cols = 10});
  EXPECT_EQ(st.lineCount, 3);
  EXPECT_EQ(st.top, 3);
  EXPECT_EQ(st.left, 2);
  // -1 is insert mode, the state after opening; Ins turns it to 1 for overwrite.
  EXPECT_EQ(st.insertMode, -1);
  // The open call itself moves action on, which is why Step never sets it.
  EXPECT_EQ(action, kEditStep);
  EXPECT_TRUE(key.empty());
  EXPECT_TRUE(WindowShowsText());
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorCol(), 2);
  EXPECT_TRUE(pc.video.CursorVisible());
}

TEST_F(EditTextTest, TypingStopsAtTheLineLimitAndRingsTheBell) {
  Text({std::string(255, 'x')});
  Open();
  Type("a");  // insert at column 1: 256 characters
  EXPECT_EQ(Line(1).size(), 256u);
  EXPECT_EQ(Line(1).front(), 'a');
  const std::string full = Line(1);
  Type("b");
  EXPECT_EQ(Line(1), full) << "a 257th character is refused";
  // Overwriting at column 256 would not lengthen the line, so a refusal here can only come from
  // the column limit, not from the length limit tested above.
  At(1, 256);
  Step(Ext(scan::kIns));  // overwrite: the line's length does not change
  Type("c");
  EXPECT_EQ(Line(1), full) << "nothing is typed at column 256";
  EXPECT_EQ(BellsRung(), 2u);
}

TEST_F(EditTextTest, TypingPastTheEndFillsWithBlanks) {
  Text({"abc"});
  Open();
  At(1, 10);
  Type("x");
  // The three characters end at column 3, so six blanks fill columns 4 to 9 and the x lands in
  // column 10, leaving the cursor on 11.
  EXPECT_EQ(Line(1), "abc      x");
  EXPECT_EQ(st.curCol, 11);
  EXPECT_EQ(st.changed, -1);
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(EditTextTest, InsertAndOverwrite) {
  Text({"abcd"});
  Open();
  At(1, 2);
  Type("X");
  EXPECT_EQ(Line(1), "aXbcd");
  Step(Ext(scan::kIns));
  EXPECT_EQ(st.insertMode, 1);
  // The X left the cursor on column 3, so Y and Z replace the b and c in columns 3 and 4, and the
  // d stays where it is.
  Type("YZ");
  EXPECT_EQ(Line(1), "aXYZd");
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(EditTextTest, InsCursorShapes) {
  Open();
  EXPECT_EQ(pc.video.CursorStart(), 6);  // insert: the lower half of a 12-line cell
  EXPECT_EQ(pc.video.CursorEnd(), 12);
  Step(Ext(scan::kIns));
  EXPECT_EQ(pc.video.CursorStart(), 11);  // overwrite: a two-line underline
  EXPECT_EQ(pc.video.CursorEnd(), 12);
}

TEST_F(EditTextTest, BlanksTypedAtTheEndGoWhenTheCursorLeavesTheLine) {
  Text({"word", "next"});
  Open();
  At(1, 5);
  Type("   ");
  // Trailing blanks must survive while the cursor is still on the line, or a blank typed between
  // two words would vanish before the second word came.
  EXPECT_EQ(Line(1), "word   ");
  Step(Ext(scan::kDown));
  EXPECT_EQ(Line(1), "word");
  EXPECT_EQ(Line(2), "next");
}

TEST_F(EditTextTest, EnterSplitsWithTheIndentation) {
  Text({"    abc def", "z"});
  Open();
  // Column 9 is the d. The left part keeps "    abc " and loses its trailing blank; the right part
  // gets the four leading blanks of the old line, which puts the cursor on column 5.
  At(1, 9);
  Step(kEnter);
  EXPECT_EQ(Line(1), "    abc");
  EXPECT_EQ(Line(2), "    def");
  EXPECT_EQ(Line(3), "z");
  EXPECT_EQ(st.lineCount, 3);
  EXPECT_EQ(st.curLine, 2);
  EXPECT_EQ(st.curCol, 5);
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(EditTextTest, EnterOnAnEmptyLineKeepsTheColumn) {
  Open();
  // An empty line has no indentation to copy, so the new line takes the cursor's column instead.
  At(1, 10);
  Step(kEnter);
  EXPECT_EQ(st.curLine, 2);
  EXPECT_EQ(st.curCol, 10);
}

TEST_F(EditTextTest, EnterDoesNotSplitWhenNoLineIsLeft) {
  std::vector<std::string> full(201, "line");
  Text(full);
  Open();
  At(5, 3);
  Step(kEnter);
  EXPECT_EQ(Line(5), "line") << "the text stays as it was";
  EXPECT_EQ(Line(201), "line");
  EXPECT_EQ(st.curLine, 6);
  EXPECT_EQ(BellsRung(), 1u);
  At(201, 1);
  Step(kEnter);
  EXPECT_EQ(st.curLine, 201) << "Enter on the last line does nothing";
}

TEST_F(EditTextTest, EndByTheLastCharacter) {
  const struct {
    const char* line;
    // The wanted column is the text's length, plus the gap, plus one: "abc." gives 4 + 2 + 1 = 7
    // and "abc" gives 3 + 1 + 1 = 5. "abc " also gives 5, because its own trailing blank serves as
    // the gap.
    int col;
  } cases[] = {{"abc.", 7}, {"abc!", 7}, {"abc?", 7}, {"abc", 5}, {"abc ", 5}, {"", 1}};  // two blanks, one, none
  for (const auto& c : cases) {
    Text({c.line});
    Open();
    Step(Ext(scan::kEnd));
    EXPECT_EQ(st.curCol, c.col) << '"' << c.line << '"';
    Close();
  }
}

TEST_F(EditTextTest, HomeTogglesBetweenTheTextAndColumnOne) {
  Text({"   abc"});
  Open();
  At(1, 6);
  // The text begins at column 4. Home goes there first, and to column 1 only when the cursor is
  // already on column 4.
  for (int want : {4, 1, 4}) {
    Step(Ext(scan::kHome));
    EXPECT_EQ(st.curCol, want);
  }
}

TEST_F(EditTextTest, BackspaceJoinsAfterAFullStopWithTwoBlanks) {
  Text({"One.", "Two", "Three"});
  Open();
  At(2, 1);
  Step(kBackspace);
  EXPECT_EQ(Line(1), "One.  Two");
  EXPECT_EQ(Line(2), "Three");
  EXPECT_EQ(st.lineCount, 2);
  EXPECT_EQ(st.curLine, 1);
  // The cursor stays on the T it was on before the join: four characters, two blanks, then column
  // 7.
  EXPECT_EQ(st.curCol, 7);
  EXPECT_EQ(Line(1)[6], 'T');
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(EditTextTest, BackspaceInsertAndOverwrite) {
  Text({"abcd"});
  Open();
  At(1, 3);
  Step(kBackspace);
  EXPECT_EQ(Line(1), "acd");
  Step(Ext(scan::kIns));
  At(1, 3);
  // The cursor is on column 3, so the c in column 2 becomes a blank and the d does not move. In
  // insert mode above, the same key closed the gap.
  Step(kBackspace);
  EXPECT_EQ(Line(1), "a d") << "overwrite blanks the character";
  At(1, 4);
  Step(kBackspace);
  EXPECT_EQ(Line(1), "a ") << "and removes the last one";
  At(1, 1);
  Step(kBackspace);
  EXPECT_EQ(Line(1), "a ") << "nothing at the start of the text";
}

TEST_F(EditTextTest, TabAndShiftTabStops) {
  const struct {
    // 0 stands for Tab, which arrives as a character; other values are scan codes for Ext.
    std::uint8_t key;
    // With a width of 4 the stops are columns 1, 5, 9 and so on. A cursor between stops goes to
    // the nearest one in the key's direction, as 4 to 5 and 3 to 1 show.
    int from, to;
  } cases[] = {{0, 1, 5}, {0, 5, 9}, {0, 4, 5}, {scan::kShiftTab, 9, 5}, {scan::kShiftTab, 5, 1}, {scan::kShiftTab, 3, 1}};
  for (const auto& c : cases) {
    Text({""});
    Open({.tab = 4});
    At(1, c.from);
    Step(c.key == 0 ? std::string(kTab) : Ext(c.key));
    EXPECT_EQ(st.curCol, c.to) << (c.key == 0 ? "Tab" : "Shift+Tab") << " from " << c.from;
    Close();
  }
}

TEST_F(EditTextTest, TabInsertsAndShiftTabRemovesInInsertMode) {
  Text({"abcdefghijkl"});
  Open({.tab = 4});
  At(1, 2);
  Step(kTab);
  // Three blanks fill columns 2 to 4, just enough to bring the b, and the cursor with it, to the
  // stop at column 5.
  EXPECT_EQ(Line(1), "a   bcdefghijkl");
  EXPECT_EQ(st.curCol, 5);
  Text({"abcdefghijkl"});
  At(1, 9);
  Step(Ext(scan::kShiftTab));
  EXPECT_EQ(Line(1), "abcdijkl") << "columns 5-8 removed";
  EXPECT_EQ(st.curCol, 5);
}

TEST_F(EditTextTest, TwoFastDownKeysMoveTwoLinesInOneStep) {
  // No text is loaded: Down may move the cursor below the text, onto unused lines of the array.
  Open();
  Waiting(ExtendedKey(scan::kDown));
  EXPECT_EQ(Step(Ext(scan::kDown)), "") << "the second Down is taken, not left for the poll";
  EXPECT_EQ(st.curLine, 3);
  EXPECT_EQ(pc.keyboard.LookAhead(), std::nullopt);
  Waiting(ExtendedKey(scan::kUp));
  EXPECT_EQ(Step(Ext(scan::kDown)), Ext(scan::kUp)) << "another key waiting is left for the poll";
  EXPECT_EQ(st.curLine, 4);
}

TEST_F(EditTextTest, CtrlLeftPassesOverEmptyLines) {
  Text({"alpha beta", "", "", "gamma"});
  Open();
  At(4, 1);
  Step(Ext(scan::kCtrlLeft));
  EXPECT_EQ(st.curLine, 1);
  EXPECT_EQ(st.curCol, 7);
  Step(Ext(scan::kCtrlLeft));
  EXPECT_EQ(st.curCol, 1);
}

TEST_F(EditTextTest, CtrlRightFromTheBlankBetweenTwoWords) {
  Text({"one two", "three", "", "  four"});
  Open();
  At(1, 4);
  Step(Ext(scan::kCtrlRight));
  EXPECT_EQ(st.curLine, 2);
  EXPECT_EQ(st.curCol, 1) << "past 'two' and on to the next line's first word";
  Step(Ext(scan::kCtrlRight));
  EXPECT_EQ(st.curLine, 4);
  EXPECT_EQ(st.curCol, 3) << "over the empty line, onto the indented word";
  Step(Ext(scan::kCtrlRight));
  EXPECT_EQ(st.curLine, 4);
  EXPECT_EQ(st.curCol, 7) << "the last word: just past the end of the line";
}

TEST_F(EditTextTest, CtrlLeftScrollsTheViewBack) {
  Text({std::string(78, 'a') + " " + std::string(100, 'b')});
  Open({.cols = 70});
  st.firstCol = 150;
  At(1, 175);
  Step(Ext(scan::kCtrlLeft));
  EXPECT_EQ(st.curCol, 80);
  // The word of b's starts at column 80, left of the view's first column 150. The view moves back
  // only until that column is its last: 80 - 70 + 1 = 11.
  EXPECT_EQ(st.firstCol, 11);
  EXPECT_EQ(CursorCol(), st.left + st.cols - 1) << "the rightmost column of the window";
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(EditTextTest, PagesKeepToTheArray) {
  Open({.rows = 14});
  st.topLine = 180;
  At(185, 1);
  Step(Ext(scan::kPgDn));
  EXPECT_EQ(st.topLine, 188);
  EXPECT_EQ(st.curLine, 193);
  Step(Ext(scan::kPgUp));
  EXPECT_EQ(st.topLine, 174);
  EXPECT_EQ(st.curLine, 179);
  Step(Ext(scan::kCtrlPgUp));
  EXPECT_EQ(st.topLine, 1);
  EXPECT_EQ(st.curLine, 1);
  Step(Ext(scan::kPgUp));
  EXPECT_EQ(st.topLine, 1);
}

TEST_F(EditTextTest, CtrlPgDnGoesToTheEndOfTheText) {
  std::vector<std::string> text(30, "x");
  text.back() = "the end";
  Text(text);
  Open({.rows = 14});
  Step(Ext(scan::kCtrlPgDn));
  EXPECT_EQ(st.curLine, 30);
  EXPECT_EQ(st.topLine, 17);
  EXPECT_EQ(st.curCol, 8);
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(EditTextTest, CtrlHomeAndCtrlEndGoToTheWindowsRows) {
  Open({.rows = 14});
  At(5, 3);
  Step(Ext(scan::kCtrlEnd));
  EXPECT_EQ(st.curLine, 14);
  Step(Ext(scan::kCtrlHome));
  EXPECT_EQ(st.curLine, 1);
  EXPECT_EQ(st.curCol, 3);
}

TEST_F(EditTextTest, CtrlYBelowTheTextDoesNothing) {
  Text({"a", "b"});
  Open();
  At(3, 1);
  Step(kCtrlY);
  EXPECT_EQ(st.lineCount, 2);
  EXPECT_EQ(st.changed, 0);
}

TEST_F(EditTextTest, CtrlYRemovesTheLineAfterAFlash) {
  Text({"a", "b", "c"});
  Open({.row = 5, .col = 5, .rows = 14, .cols = 70, .attr = 0x17});
  At(2, 1);
  // Earlier frames are dropped so that the search below sees only those presented during the two
  // deletions. The flash has to be looked for in frames because it is over when Step returns.
  host.frames.clear();
  Step(kCtrlY);
  EXPECT_EQ(Line(2), "c");
  EXPECT_EQ(st.lineCount, 2);
  At(2, 1);
  Step(kCtrlY);
  EXPECT_EQ(Line(2), "");
  EXPECT_EQ(st.lineCount, 1);
  bool flashed = false;
  for (const Frame& f : host.frames) flashed = flashed || CellAttr(f.cells[static_cast<std::size_t>(5 * kColumns + 4)]) == 112;
  EXPECT_TRUE(flashed) << "the line's row was shown in black on white";
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(EditTextTest, CtrlNInsertsAnEmptyLine) {
  Text({"a", "b"});
  Open();
  At(2, 1);
  Step(kCtrlN);
  EXPECT_EQ(Line(2), "");
  EXPECT_EQ(Line(3), "b");
  EXPECT_EQ(st.lineCount, 3);
  EXPECT_EQ(st.curLine, 2);
}

TEST_F(EditTextTest, CtrlPTypesAControlCharacter) {
  Text({"ab"});
  Open();
  At(1, 2);
  Step(kCtrlP);
  Step(kCtrlY);
  // The literal is split because b is a hexadecimal digit and "\x19b" would be read as one escape.
  EXPECT_EQ(Line(1), std::string("a\x19") + "b");
  EXPECT_EQ(st.lineCount, 1);
  Step(kCtrlY);
  EXPECT_EQ(Line(1), "") << "without Ctrl+P it is the command again";
}

TEST_F(EditTextTest, CtrlPThenCtrlZTypesTheCharacterInsteadOfSuspending) {
  pc.keyboard.SuspendOnCtrlZ(true);
  Text({"ab"});
  Open();
  At(1, 2);
  // The key is in the buffer before Ctrl+P is handled, so whether it suspends has to be decided
  // when the poll takes it out, not when it arrives.
  Waiting(KeyStroke{26, 0x2C});  // typed ahead, before the editor saw Ctrl+P
  const std::string next = Step(kCtrlP);
  ASSERT_EQ(next, "\x1a");
  Step(next);
  EXPECT_EQ(Line(1), std::string("a\x1a") + "b");
  EXPECT_EQ(host.Suspends(), 0);

  Waiting(KeyStroke{26, 0x2C});
  EXPECT_EQ(Step("x"), "") << "without Ctrl+P, Ctrl+Z is the suspend key";
  EXPECT_EQ(host.Suspends(), 1);
}

TEST_F(EditTextTest, KeysThatAreNoCommandAreMarkedUnhandled) {
  Text({"abc"});
  Open();
  for (const std::string& k : {std::string("\x1b"), Ext(scan::kF2), std::string("\x01")}) {
    Step(k);
    EXPECT_EQ(st.unhandled, -1);
    EXPECT_EQ(Line(1), "abc");
  }
  // The mark describes the latest call only, so a key the editor does handle sets it back to 0.
  Step("x");
  EXPECT_EQ(st.unhandled, 0);
}

TEST_F(EditTextTest, DelRemovesAndJoins) {
  Text({"abc", "   def"});
  Open();
  At(1, 2);
  Step(Ext(scan::kDel));
  EXPECT_EQ(Line(1), "ac");
  // The line is two characters long and the cursor is on column 5, so columns 3 and 4 are filled
  // with blanks before the next line's text is attached.
  At(1, 5);
  Step(Ext(scan::kDel));
  EXPECT_EQ(Line(1), "ac  def") << "extended to the cursor, the next line without its leading blanks";
  EXPECT_EQ(st.lineCount, 1);
  EXPECT_TRUE(WindowShowsText());
}

// --- the last line of the array ------------------------------------------------------------------

TEST_F(EditTextTest, CtrlNIsRefusedWhenTheLastLineHoldsText) {
  std::vector<std::string> full;
  // Each line carries its own number, so a text shifted by one line would show; equal lines would
  // hide it.
  for (int i = 1; i <= 201; ++i) full.push_back("line " + std::to_string(i));
  Text(full);
  Open();
  At(100, 1);
  Step(kCtrlN);
  for (int i = 1; i <= 201; ++i) ASSERT_EQ(Line(i), "line " + std::to_string(i)) << "line " << i;
  EXPECT_EQ(st.lineCount, 201);
  EXPECT_EQ(BellsRung(), 1u);
  EXPECT_EQ(st.changed, 0);
}

TEST_F(EditTextTest, TypingOnTheLastLineStopsAtTheMarginInInsertMode) {
  std::vector<std::string> text(200, " x");  // indented: no line is pulled up into another
  text.push_back(std::string(20, 'y'));
  Text(text);
  Open({.wrap = 20});
  At(201, 21);
  Type("z");
  EXPECT_EQ(Line(201), std::string(20, 'y'));
  EXPECT_EQ(BellsRung(), 1u);
}

// --- the string space ----------------------------------------------------------------------------

// A line handed in longer than the record's 16-bit columns can count: the cursor stops at the last
// column the record holds, the window with it, and every step still shows the text under the cursor.
TEST_F(EditTextTest, ALineLongerThanTheRecordCountsKeepsTheCursorInTheWindow) {
  std::string line;
  for (int i = 0; i < 4000; ++i) line += "word" + std::to_string(i % 10) + "... ";
  // Each piece is 9 characters, 36,000 in all. Should the text ever be made shorter, this stops
  // the test before it passes without reaching the limit.
  ASSERT_GT(line.size(), 32767u);
  Text({line, "next"});
  Open({.rows = 5, .cols = 70});
  for (const std::string& k : {Ext(scan::kEnd), Ext(scan::kLeft), Ext(scan::kCtrlPgDn), Ext(scan::kUp), Ext(scan::kEnd),
                               Ext(scan::kCtrlRight), Ext(scan::kRight)}) {
    Step(k);
    EXPECT_GE(st.curCol, 1);
    EXPECT_GE(st.firstCol, 1);
    EXPECT_LE(st.firstCol, st.curCol);
    EXPECT_LT(st.curCol, st.firstCol + st.cols) << "the cursor is in the window";
    EXPECT_EQ(CursorCol(), st.left + st.curCol - st.firstCol);
    EXPECT_TRUE(WindowShowsText());
  }
  Step(Ext(scan::kEnd));
  EXPECT_EQ(st.curCol, 32767);
  // With the column held at 32767 in a window 70 wide, the view starts at 32698.
  EXPECT_EQ(st.firstCol, 32767 - 70 + 1);
  EXPECT_EQ(Line(1), line) << "the line stays whole";
}

// The array's top index is 201 and element 0 takes a descriptor too, which makes 202.
class SmallStringSpace : public EditorTest {
 protected:
  // Room for the descriptors of 202 lines, 1,300 characters and no more.
  SmallStringSpace() : EditorTest(201, 202 * LineArray::kDescriptorBytes + 1300) {}
};

TEST_F(SmallStringSpace, TheBellWarnsOfLowMemoryAndTypingStopsShortOfTheEnd) {
  Open();
  EXPECT_EQ(lines.Free(), 1300);
  Type("ab");
  EXPECT_EQ(st.status, 0);
  EXPECT_EQ(BellsRung(), 0u);
  Type("c");  // 1,297 free
  EXPECT_EQ(st.status, 0);
  lines.Set(2, std::string(100, 'q'));  // 1,197 free: below 1,280
  Step(Ext(scan::kDown));
  EXPECT_EQ(st.status, 0) << "only a one-character key checks";
  Type("d");
  EXPECT_EQ(st.status, 1);
  EXPECT_EQ(BellsRung(), 1u);
  Step(Ext(scan::kRight));
  EXPECT_EQ(st.status, 0) << "cleared at the start of every call";
  // Typing goes on until only the reserve for reflowing is left; the text is never cut short.
  lines.Set(3, std::string(static_cast<std::size_t>(lines.Free() - 513), 'r'));
  EXPECT_EQ(lines.Free(), 513);
  const std::string before = Line(2);
  // The e takes the free space from 513 to 512 and is accepted; the f finds 512 and is not, so the
  // reserve itself is never used for typing.
  Type("e");
  EXPECT_EQ(Line(2).size(), before.size() + 1);
  Type("f");
  EXPECT_EQ(Line(2).size(), before.size() + 1) << "refused";
  EXPECT_EQ(lines.Free(), 512);
}

TEST(LineArray, CountsEveryElementAndItsCharacters) {
  LineArray lines(3, 100);
  EXPECT_EQ(lines.UB(), 3);
  // Indexes 0 to 3 make four elements, and each costs a descriptor even while it is empty.
  EXPECT_EQ(lines.Used(), 4 * LineArray::kDescriptorBytes);
  lines.Set(1, "abc");
  lines.Set(3, "de");
  EXPECT_EQ(lines.Used(), 4 * LineArray::kDescriptorBytes + 5);
  // The four descriptors take 16 bytes and "abc" and "de" take 5 more, leaving 79 of the 100.
  EXPECT_EQ(lines.Free(), 100 - 16 - 5);
  lines.Clear();
  EXPECT_EQ(lines[1], "");
}

}  // namespace
}  // namespace corvane
