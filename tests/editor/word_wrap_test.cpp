// Word wrap and reflow: carrying text down, pulling words up, paragraph marks, running out of lines,
// and a long run of random keys in which no typed character is ever lost.
#include <gtest/gtest.h>

#include <random>

#include "editor/word_wrap.h"
#include "editor/editor_fixture.h"
#include "services/text_helpers.h"

namespace corvane {
namespace {

using testing::EditorTest;
using testing::Ext;

constexpr char kMark = '\x14';

// The steps called directly on a text, with word wrap on at margin m.
class WrapTest : public EditorTest {
 protected:
  explicit WrapTest(int ub = 201) : EditorTest(ub) {}

  // The steps on the text, with the record as the editor's open left it.
  WordWrap Session(const std::vector<std::string>& text, int margin = 10) {
    Text(text);
    Open({.rows = 10, .cols = 40});
    work = ReadRecord(st);
    lines.RecountLines();
    redraw = false;
    return WordWrap(lines, work, margin, redraw);
  }
  std::vector<std::string> Rows(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(Line(i));
    return out;
  }

  EditWork work;
  bool redraw = false;
};

using Lines = std::vector<std::string>;

TEST_F(WrapTest, BreakLinesCarriesTheLastWordInFrontOfTheNextLine) {
  Session({"aaaa bbbb cccc", "dddd"}).BreakLines(1);
  EXPECT_EQ(Rows(1, 3), (Lines{"aaaa bbbb", "cccc dddd", ""}));
  EXPECT_EQ(lines.LineCount(), 2);
  EXPECT_TRUE(redraw);
}

TEST_F(WrapTest, BreakLinesMakesANewLineBeforeAParagraphStart) {
  Session({"aaaa bbbb cccc", "", "eeee"}).BreakLines(1);
  EXPECT_EQ(Rows(1, 4), (Lines{"aaaa bbbb", "cccc", "", "eeee"}));
  EXPECT_EQ(lines.LineCount(), 4);
  Session({"aaaa bbbb cccc"}).BreakLines(1);
  EXPECT_EQ(Rows(1, 2), (Lines{"aaaa bbbb", "cccc"}));
  EXPECT_EQ(lines.LineCount(), 2);
  Session({"aaaa bbbb cccc", "  indented"}).BreakLines(1);
  EXPECT_EQ(Rows(1, 3), (Lines{"aaaa bbbb", "cccc", "  indented"}));
}

TEST_F(WrapTest, ACarriedSentenceEndIsFollowedByTwoBlanks) {
  Session({"aaaa bbbb cccc.", "dd"}).BreakLines(1);
  EXPECT_EQ(Rows(1, 2), (Lines{"aaaa bbbb", "cccc.  dd"}));
  Session({"aaaa bbbb cccc.", "dddd"}).BreakLines(1);
  EXPECT_EQ(Rows(1, 3), (Lines{"aaaa bbbb", "cccc.", "dddd"})) << "\"cccc.  dddd\" is too long in its turn";
}

TEST_F(WrapTest, AWordLongerThanTheMarginIsBrokenAfterIt) {
  Session({"abcdefghijkl", "next"}).BreakLines(1);
  EXPECT_EQ(Rows(1, 2), (Lines{"abcdefghij", "kl next"}));
}

TEST_F(WrapTest, TheCarryRunsOnDownTheParagraph) {
  Session({"aaaa bbbb cccc", "dddd eeee", "ffff", "", "gggg"}).BreakLines(1);
  EXPECT_EQ(Rows(1, 6), (Lines{"aaaa bbbb", "cccc dddd", "eeee ffff", "", "gggg", ""}));
}

TEST_F(WrapTest, TheCursorFollowsTheTextItWasOn) {
  WordWrap s = Session({"aaaa bbbb cccc", "dddd"});
  work.curLine = 1;
  work.curCol = 13;  // on the second c
  s.BreakLines(1);
  EXPECT_EQ(work.curLine, 2);
  EXPECT_EQ(work.curCol, 3);
  EXPECT_EQ(Line(2)[2], 'c');
}

TEST_F(WrapTest, TypingPastTheMarginTakesTheCursorAlong) {
  Text({"aaaa bbbb"});
  Open({.wrap = 10});
  st.curCol = 10;
  Type(" cc");
  EXPECT_EQ(Line(1), "aaaa bbbb");
  EXPECT_EQ(Line(2), "cc");
  EXPECT_EQ(st.curLine, 2);
  EXPECT_EQ(st.curCol, 3);
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(WrapTest, FillLinesPullsUpWhatFits) {
  const struct {
    Lines before, after;
    int stop;
    const char* why;
  } cases[] = {
      {{"aaaa bbbb", "c dd"}, {"aaaa bbbb", "c dd"}, 2, "the first word does not fit"},
      {{"aaa bbbb", "c dd"}, {"aaa bbbb c", "dd"}, 2, "the first word fits"},
      {{"aaa b", "c d eeeee"}, {"aaa b", "c d eeeee"}, 1, "two words would fit: into the first line, none"},
      {{"aaaa bbb", "c dddd", "ee"}, {"aaaa bbb c", "dddd ee", ""}, 2, "one word, then as much as fits below"},
      {{"aaaa bbbb", "c"}, {"aaaa bbbb c"}, 1, "a whole line fits even one column past the margin"},
      {{"aaaa", " bbbb"}, {"aaaa", " bbbb"}, 1, "never from an indented line"},
      {{"", "bbbb"}, {"", "bbbb"}, 1, "never into an empty line"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Session(c.before).FillLines(1), c.stop) << c.why;
    EXPECT_EQ(Rows(1, static_cast<int>(c.after.size())), c.after) << c.why;
    EXPECT_EQ(lines.LineCount(), LastUsedLine(lines.All(), lines.UB())) << c.why;
  }
}

TEST_F(WrapTest, DeletingACharacterPullsUpTheNextWordOnlyWhenItNowFits) {
  Text({"aaaa bbbb", "c dd"});
  Open({.wrap = 10});
  st.curCol = 1;
  Step(Ext(scan::kDel));
  EXPECT_EQ(Rows(1, 2), (Lines{"aaa bbbb c", "dd"}));
  Text({"aaaa b", "c d eeeee"});
  Open({.wrap = 10});
  st.curLine = st.curCol = 1;
  Step(Ext(scan::kDel));
  EXPECT_EQ(Rows(1, 2), (Lines{"aaa b", "c d eeeee"})) << "two words of the next line would fit: none comes";
}

TEST_F(WrapTest, APieceOfAnOverlongFileLineIsReflowedAtOpen) {
  Text({std::string("one two three four five six seven eight nine ten")});
  Open({.wrap = 20});
  EXPECT_EQ(Rows(1, 4), (Lines{"one two three four", "five six seven eight", "nine ten", ""}));
  EXPECT_EQ(st.lineCount, 3);
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(WrapTest, AtOpenEveryLineIsBrokenAlsoAfterALineThatTookOneWord) {
  // The reflow pulls "c" up into line 1 and goes on past line 2, which nothing fits into.
  Text({"aaaa bbb", "c dddd eeee ffff gggg", "hh"});
  Open({.wrap = 10});
  EXPECT_EQ(Rows(1, 4), (Lines{"aaaa bbb c", "dddd eeee", "ffff gggg", "hh"}));
  EXPECT_TRUE(WindowShowsText());
}

// A word longer than the margin is broken without a blank; typing before the break carries its
// tail on, still without one, while a word that only ends at a line's end keeps the blank after it.
TEST_F(WrapTest, AWordBrokenAtTheMarginStaysOneWordWhenTypedInto) {
  Text({"see httpss://example.com/abcdefghijklmnop", "next line"});
  Open({.wrap = 20});
  ASSERT_EQ(Rows(1, 4), (Lines{"see", "httpss://example.com", "/abcdefghijklmnop", "next line"}));
  st.curLine = 2;
  st.curCol = 5;
  Type("XY");
  EXPECT_EQ(Rows(1, 4), (Lines{"see", "httpXYss://example.c", "om/abcdefghijklmnop", "next line"}));
  EXPECT_EQ(st.curLine, 2);
  EXPECT_EQ(st.curCol, 7);
  Step(Ext(scan::kEnd));
  Step("\b");
  Step("\b");
  Step("\b");
  EXPECT_EQ(Rows(1, 4), (Lines{"see", "httpXYss://example", "om/abcdefghijklmnop", "next line"}))
      << "the tail is too long to come back up";
  Text({"abcdefghij", "next"});
  Open({.wrap = 10});
  st.curLine = st.curCol = 1;
  Type("X");
  EXPECT_EQ(Rows(1, 2), (Lines{"Xabcdefghi", "j next"})) << "the line ended with its word: the blank stays";
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(WrapTest, AParagraphMarkSplitsTheLineAtOnce) {
  Text({"abcdef", "ghijk"});
  Open({.wrap = 10});
  st.curCol = 4;
  Step("\x10");  // Ctrl+P
  Step(std::string(1, kMark));
  EXPECT_EQ(Rows(1, 3), (Lines{"abc", "def ghijk", ""}));
  Text({"abcdef", "", "ghi"});
  st.lineCount = 3;
  st.curLine = 1;
  st.curCol = 4;
  Step("\x10");
  Step(std::string(1, kMark));
  EXPECT_EQ(Rows(1, 4), (Lines{"abc", "def", "", "ghi"}));
}

// The non-blank characters of the text read line by line, up to (not including) a cursor position.
std::string NonBlank(const LineArray& lines, int upToLine, int upToCol) {
  std::string s;
  for (int i = 1; i <= lines.UB(); ++i) {
    const std::string& line = lines[i];
    for (std::size_t c = 0; c < line.size(); ++c) {
      if (i > upToLine || (i == upToLine && static_cast<int>(c) + 1 >= upToCol)) return s;
      if (line[c] != ' ') s += line[c];
    }
  }
  return s;
}

// --- running out of lines ------------------------------------------------------------------------

class SmallArrayWrap : public WrapTest {
 protected:
  SmallArrayWrap() : WrapTest(12) {}
};

TEST_F(SmallArrayWrap, CarryingFromTheLastLineStopsWithStatusTwoAndKeepsIt) {
  Lines text(11, " x");
  text.push_back(std::string("aaaa bbbb cccc") + kMark + "dd");
  WordWrap s = Session(text);
  s.BreakLines(12);
  EXPECT_EQ(work.status, 2);
  EXPECT_EQ(Line(12), "aaaa bbbb ccccdd") << "only the mark is gone";
}

TEST_F(SmallArrayWrap, ACarryThatNeedsANewLineWhenTheArrayIsFullKeepsEveryCharacter) {
  Lines text;
  for (int i = 1; i <= 12; ++i) text.push_back("line" + std::to_string(i));
  text[4] = "aaaa bbbb cccc";  // line 5 carries "cccc" down...
  text[5] = "";                // ...into a new line before this empty one, and the last line holds text
  WordWrap s = Session(text);
  const Lines before = Rows(1, 12);
  s.BreakLines(5);
  EXPECT_EQ(work.status, 2);
  EXPECT_EQ(Rows(1, 12), before) << "nothing pushed off the end, nothing cut";
  EXPECT_EQ(lines.LineCount(), 12);
}

TEST_F(SmallArrayWrap, WrapThatRunsOutOfLinesRingsTheBellAndShowsWhatItChanged) {
  Lines text(9, " x");
  text.push_back("");
  text.push_back("aaaa bbbb");  // line 11 grows past the margin before line 12, a paragraph of its own
  text.push_back(" indented");
  Text(text);
  Open({.rows = 10, .cols = 40, .wrap = 10});
  st.curLine = 11;
  st.curCol = 10;
  Type(" c");
  EXPECT_EQ(st.status, 2);
  EXPECT_EQ(BellsRung(), 1u) << "the carry had no line to open";
  EXPECT_EQ(Line(11), "aaaa bbbb c") << "nothing typed is lost";
  // A paragraph mark typed into the last line splits nothing: it goes, from the window too.
  text = Lines(10, " x");
  text.push_back("");
  text.push_back("aaaa bbbb");
  Text(text);
  st.topLine = 3;  // the window shows the last line already
  st.curLine = 12;
  st.curCol = 5;
  Open({.rows = 10, .cols = 40, .wrap = 10});
  Step("\x10");  // Ctrl+P
  Step(std::string(1, kMark));
  EXPECT_EQ(st.status, 2);
  EXPECT_EQ(BellsRung(), 2u);
  EXPECT_EQ(Line(12), "aaaa bbbb");
  EXPECT_TRUE(WindowShowsText());
}

TEST_F(SmallArrayWrap, TypingIntoAFullArrayKeepsEveryCharacter) {
  Lines text;
  for (int i = 1; i <= 12; ++i) text.push_back("word" + std::to_string(i) + " more");
  Text(text);
  Open({.rows = 10, .cols = 40, .wrap = 10});
  const std::string before = NonBlank(lines, lines.UB() + 1, 1);
  st.curLine = st.curCol = 1;
  Type("xyz uvw ");
  EXPECT_EQ(NonBlank(lines, lines.UB() + 1, 1), "xyzuvw" + before);
  EXPECT_EQ(st.lineCount, 12);
}

// --- random keys ---------------------------------------------------------------------------------
//
// The non-blank characters of the text, read line by line, are a sequence. A character typed in
// insert mode goes into it at the cursor's place; Backspace and Del take out the one character left
// of or under the cursor (a join takes out none), Shift+Tab those between the previous tab stop and
// the cursor when the cursor is inside the line; no other key of the run below changes it, however
// the lines are carried and pulled. So after each key the sequence is exactly the model's, unless the
// bell said the key was refused (a bell with status 2 says instead that word wrap ran out of lines
// after the key was carried out). The window always shows the text, and with word wrap on no line
// grows past one column beyond the margin while the array has lines left (one column past it only
// where a whole line was pulled up, as the reflow allows).
//
// The words, and their order, are kept as well: the text read as one string, its lines joined by a
// line end where a line ends and by nothing where a line runs on into the next inside a word, split
// at blanks and line ends, changes by exactly what the key did at the cursor, however word wrap then
// breaks and pulls it. And a character typed stays under the cursor's left: the cursor moves with the
// text it was on.

class RandomKeys : public EditorTest, public ::testing::WithParamInterface<int> {};

// The model's sequence after key k, from the text and cursor before it.
std::string Expected(const std::string& model, const std::string& k, const LineArray& lines, const EditState& st) {
  std::string expected = model;
  const std::string& line = lines[st.curLine];
  const auto charAt = [&](int col) { return col >= 1 && col <= static_cast<int>(line.size()) ? line[static_cast<std::size_t>(col - 1)] : ' '; };
  if (k.size() == 1 && k[0] > ' ') {
    expected.insert(NonBlank(lines, st.curLine, st.curCol).size(), k);
  } else if (k == "\b" && st.curCol > 1 && charAt(st.curCol - 1) != ' ') {
    expected.erase(NonBlank(lines, st.curLine, st.curCol - 1).size(), 1);
  } else if (k == Ext(scan::kDel) && charAt(st.curCol) != ' ') {
    expected.erase(NonBlank(lines, st.curLine, st.curCol).size(), 1);
  } else if (k == Ext(scan::kShiftTab) && st.curCol >= 2 && st.curCol <= static_cast<int>(line.size())) {
    const int stop = ((st.curCol - 2) / st.tabWidth) * st.tabWidth + 1;
    const std::size_t from = NonBlank(lines, st.curLine, stop).size();
    expected.erase(from, NonBlank(lines, st.curLine, st.curCol).size() - from);
  }
  return expected;
}

// The text as one string: a line end between two lines, nothing where a line runs on.
std::string Joined(const LineArray& lines) {
  std::string s;
  for (int i = 1; i <= lines.UB(); ++i) {
    s += lines[i];
    if (i < lines.UB() && !lines.RunsOn(i)) s += '\n';
  }
  return s;
}

std::vector<std::string> Words(const std::string& joined) {
  std::vector<std::string> words;
  std::string word;
  for (char c : joined + ' ') {
    if (c == ' ' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The words after key k (insert mode), from the text and the record before it: the key's own change
// made to the joined string at the cursor.
std::vector<std::string> ExpectedWords(const std::string& k, const LineArray& lines, const EditState& st, int margin) {
  std::string s = Joined(lines);
  std::size_t start = 0;  // where the cursor's line begins in s
  for (int i = 1; i < st.curLine; ++i) start += lines[i].size() + (lines.RunsOn(i) ? 0 : 1);
  const int line = st.curLine, col = st.curCol, len = static_cast<int>(lines[line].size());
  const std::size_t end = start + static_cast<std::size_t>(len);
  const std::size_t separator = line < lines.UB() && !lines.RunsOn(line) ? 1 : 0;
  if (k.size() == 1 && static_cast<unsigned char>(k[0]) >= ' ') {
    const int pad = std::max(col - 1 - len, 0);
    // Blanks put at the end of a line that ran on end the word there.
    const std::string endsWord = pad > 0 && separator == 0 && line < lines.UB() ? "\n" : "";
    s.insert(start + static_cast<std::size_t>(std::min(col - 1, len)), std::string(static_cast<std::size_t>(pad), ' ') + k + endsWord);
  } else if (k == "\b" && col > 1) {
    if (col - 1 <= len) s.erase(start + static_cast<std::size_t>(col - 2), 1);
  } else if (k == "\b" && line > 1) {
    const std::size_t before = lines.RunsOn(line - 1) ? 0 : 1;
    s.replace(start - before, before, std::string(static_cast<std::size_t>(JoinGap(lines[line - 1])), ' '));
  } else if (k == Ext(scan::kDel) && col <= len) {
    s.erase(start + static_cast<std::size_t>(col - 1), 1);
  } else if (k == Ext(scan::kDel) && line < lines.UB()) {
    const std::size_t leading = static_cast<std::size_t>(LeadingBlanks(lines[line + 1]));
    s.replace(end, separator + leading, std::string(static_cast<std::size_t>(col - 1 - len), ' '));
  } else if (k == "\r" && line < lines.UB() && st.lineCount < lines.UB()) {
    const int indent = std::min(LeadingBlanks(lines[line]) + 1, col) - 1;
    s.insert(start + static_cast<std::size_t>(std::min(col - 1, len)), "\n" + std::string(static_cast<std::size_t>(indent), ' '));
  } else if (k == "\t" && col < len) {
    const int t = std::min(((col + st.tabWidth - 1) / st.tabWidth) * st.tabWidth + 1, 255 - st.tabWidth);
    if (margin == 0 || t <= margin) s.insert(start + static_cast<std::size_t>(col - 1), std::string(static_cast<std::size_t>(t - col), ' '));
  } else if (k == "\x0E") {
    s.insert(start, "\n");
  } else if (k == Ext(scan::kShiftTab) && col >= 2 && col <= len) {
    const int t = ((col - 2) / st.tabWidth) * st.tabWidth + 1;
    s.erase(start + static_cast<std::size_t>(t - 1), static_cast<std::size_t>(col - t));
  }
  return Words(s);
}

TEST_P(RandomKeys, NoTypedCharacterIsLostAndTheWindowShowsTheText) {
  const int margin = GetParam();
  std::mt19937 random(static_cast<unsigned>(1234 + margin));
  Text({"The quick brown fox jumps over the lazy dog.", "", "  An indented line.", "last"});
  Open({.row = 3, .col = 6, .rows = 12, .cols = 30, .wrap = margin});
  const std::vector<std::string> keys = {Ext(scan::kUp),       Ext(scan::kDown),      Ext(scan::kLeft),
                                         Ext(scan::kRight),    Ext(scan::kHome),      Ext(scan::kEnd),
                                         Ext(scan::kCtrlLeft), Ext(scan::kCtrlRight), Ext(scan::kPgDn),
                                         Ext(scan::kPgUp),     Ext(scan::kCtrlPgDn),  Ext(scan::kCtrlPgUp),
                                         Ext(scan::kShiftTab), Ext(scan::kDel),       Ext(scan::kDel),
                                         "\r",                "\t",                 "\x0E",
                                         "\b",                "\b",                 "\b"};
  std::string model = NonBlank(lines, lines.UB() + 1, 1);
  std::string trail;
  bool outOfLines = false;
  for (int i = 0; i < 3000; ++i) {
    const std::string k =
        random() % 2 == 0 ? std::string(1, "abcdefghij .!,"[random() % 14]) : keys[random() % keys.size()];
    trail += k.size() == 1 && k[0] >= ' ' ? k : "<" + std::to_string(static_cast<unsigned char>(k.back())) + ">";
    const std::size_t bells = BellsRung();
    const std::string expected = Expected(model, k, lines, st);
    const std::vector<std::string> wordsBefore = Words(Joined(lines));
    const std::vector<std::string> wordsExpected = ExpectedWords(k, lines, st, margin);
    Step(k);
    const std::string now = NonBlank(lines, lines.UB() + 1, 1);
    // The bell says the key was refused, or that word wrap ran out of lines after carrying it out.
    const bool refused = BellsRung() != bells && st.status != 2;
    ASSERT_EQ(now, refused ? model : expected) << "after keys " << trail;
    ASSERT_EQ(Words(Joined(lines)), refused ? wordsBefore : wordsExpected) << "after keys " << trail;
    if (!refused && k.size() == 1 && k[0] > ' ') {
      ASSERT_GE(st.curCol, 2) << "after keys " << trail;
      ASSERT_EQ(lines[st.curLine].substr(static_cast<std::size_t>(st.curCol - 2), 1), k)
          << "the cursor left the character typed, after keys " << trail;
    }
    model = now;
    ASSERT_TRUE(WindowShowsText()) << "after keys " << trail;
    ASSERT_GE(st.curLine, st.topLine);
    ASSERT_LT(st.curLine, st.topLine + st.rows);
    ASSERT_LE(st.topLine + st.rows - 1, lines.UB());
    ASSERT_EQ(CursorRow(), st.top + st.curLine - st.topLine);
    ASSERT_EQ(CursorCol(), st.left + st.curCol - st.firstCol);
    ASSERT_EQ(st.lineCount >= LastUsedLine(lines.All(), lines.UB()) || IsBlank(lines[LastUsedLine(lines.All(), lines.UB())]), true)
        << "a line with text below lineCount, after keys " << trail;
    outOfLines = outOfLines || st.status == 2;
    if (margin != 0 && !outOfLines) {
      for (int l = 1; l <= lines.UB(); ++l) {
        ASSERT_LE(static_cast<int>(lines[l].size()), margin + 1) << "line " << l << " after keys " << trail;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Margins, RandomKeys, ::testing::Values(0, 10, 25, 60));

}  // namespace
}  // namespace corvane
