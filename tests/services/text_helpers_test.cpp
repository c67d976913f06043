// The file-list and text helpers.
#include "services/text_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "support/services_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::CurrentFolder;

// The stream is a temporary that is destroyed at the semicolon, which writes and closes the file.
// It is therefore complete on disk before the helper returns.
void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// A current directory with four memo files (one with a name longer than the 12-character slots), a
// directory that looks like one, a file of another kind, and two subdirectories with memo files too.
class FileHelpersTest : public ::testing::Test {
 protected:
  // The members are constructed before this body runs, so the relative names below are created
  // inside the folder that dir provides.
  FileHelpersTest() {
    for (const char* name : {"alpha.pad", "b.pad", "gamma.pad", "notes.txt", "longername.pad"}) Touch(name);
    fs::create_directory("dir.pad");
    // The two folder names differ by one character, which lets SpecOfLength build specifications
    // of 78 and 79 characters that both lead to real files.
    for (const char* sub : {"ab", "abc"}) {
      fs::create_directory(sub);
      for (const char* name : {"one.pad", "two.pad", "three.pad"}) Touch(fs::path(sub) / name);
    }
  }
  // The names written into a picker array, blanks removed, in order.
  static std::vector<std::string> Trimmed(const std::vector<std::string>& names, std::size_t from, std::size_t to) {
    // Both ends of the range are included. The names are sorted, so the comparison doesn't depend
    // on the order in which the directory lists them.
    std::vector<std::string> out;
    for (std::size_t k = from; k <= to; ++k) out.push_back(names[k].substr(0, names[k].find(' ')));
    std::sort(out.begin(), out.end());
    return out;
  }
  // This must stay declared before dos: members are constructed in this order and destroyed in
  // reverse, so the folder outlasts the object that works in it.
  CurrentFolder dir;
  Dos dos;
};

// "./" repeated and a subdirectory: a specification of exactly the given length naming ab or abc.
std::string SpecOfLength(std::size_t length) {
  // The repeated part gives 35 * 2 = 70 characters. Adding "ab/" and "*.pad" makes 70 + 3 + 5 =
  // 78, and "abc/" makes 79. Another requested length fails the size check.
  std::string spec;
  for (int i = 0; i < 35; ++i) spec += "./";
  spec += length == 78 ? "ab/" : "abc/";
  spec += "*.pad";
  EXPECT_EQ(spec.size(), length);
  return spec;
}

TEST_F(FileHelpersTest, CountsOnlyOrdinaryFiles) {
  EXPECT_EQ(CountFiles(dos, "*.pad"), 4) << "longername.pad too, not the directory dir.pad";
  EXPECT_EQ(CountFiles(dos, "*.*"), 5);
  EXPECT_EQ(CountFiles(dos, "b.pad"), 1);
  EXPECT_EQ(CountFiles(dos, "*.xyz"), 0);
}

TEST_F(FileHelpersTest, SpecificationsOfOneTo78CharactersOnly) {
  struct Case {
    std::string spec;
    int count;
  };
  // The 79-character specification names a folder with three matches, so its 0 comes from the
  // length alone. The one with an embedded zero byte is cut there and counts like "*.pad"; its
  // explicit length of 13 is needed to get the zero byte into the string.
  for (const Case& c : {Case{"", 0}, Case{SpecOfLength(78), 3}, Case{SpecOfLength(79), 0}, Case{"abc/*.pad", 3},
                        Case{std::string("*.pad\0garbage", 13), 4}, Case{"nowhere/*.pad", 0}}) {
    EXPECT_EQ(CountFiles(dos, c.spec), c.count) << c.spec;
    // Success is reported as -1, not 1, so callers shouldn't compare the result with 1.
    EXPECT_EQ(FileExists(dos, c.spec), c.count > 0 ? -1 : 0) << c.spec;
  }
}

TEST_F(FileHelpersTest, FileExists) {
  EXPECT_EQ(FileExists(dos, "gamma.pad"), -1);
  EXPECT_EQ(FileExists(dos, "GAMMA.PAD"), -1) << "without regard to case";
  EXPECT_EQ(FileExists(dos, "delta.pad"), 0);
  EXPECT_EQ(FileExists(dos, "dir.pad"), 0) << "a directory is not a file";
}

TEST_F(FileHelpersTest, ReadFileNamesPadsEachNameToItsElement) {
  // Element 0 holds the specification and the elements after it are the slots to fill. There are
  // four matches for three slots, so filling also has to stop at the end of the array.
  std::vector<std::string> names{"*.pad", std::string(12, ' '), std::string(12, ' '), std::string(15, '#')};
  ReadFileNames(dos, names);
  EXPECT_EQ(names[0], "*.pad");
  for (std::size_t k = 1; k <= 3; ++k) {
    const std::string name = names[k].substr(0, names[k].find(' '));
    EXPECT_EQ(names[k], name + std::string(names[k].size() - name.size(), ' ')) << k;
  }
  EXPECT_EQ(names[3].size(), 15u) << "an element keeps its length";
  EXPECT_EQ(Trimmed(names, 1, 3), std::vector<std::string>({"alpha.pad", "b.pad", "gamma.pad"}));
}

TEST_F(FileHelpersTest, ReadFileNamesWritesALongNameWhole) {
  // The specification matches one file, whose 14 characters don't fit the 12-character slot. The
  // name isn't cut, and the next slot keeps its dashes because there is no second match.
  std::vector<std::string> names{"l*.pad", std::string(12, ' '), std::string(12, '-')};
  ReadFileNames(dos, names);
  EXPECT_EQ(names[1], "longername.pad") << "the element grows to hold it";
  EXPECT_EQ(names[2], std::string(12, '-'));
}

TEST_F(FileHelpersTest, ReadFileNamesStopsAtAShortElementAndAtTheLastMatch) {
  // The element of 8 characters is too short to be a slot and ends the filling. It isn't skipped:
  // the full-sized element after it stays blank although more files match.
  std::vector<std::string> names{"*.pad", std::string(12, ' '), std::string(8, ' '), std::string(12, ' ')};
  ReadFileNames(dos, names);
  EXPECT_NE(names[1], std::string(12, ' '));
  EXPECT_EQ(names[2], std::string(8, ' '));
  EXPECT_EQ(names[3], std::string(12, ' '));

  // The slots start as dashes so that padding written by the helper can be told from an untouched
  // element. "b.pad" gets seven blanks to reach 12 characters.
  std::vector<std::string> more(6, std::string(12, '-'));
  more[0] = "b.pad";
  ReadFileNames(dos, more);
  EXPECT_EQ(more[1], "b.pad       ");
  EXPECT_EQ(more[2], std::string(12, '-')) << "only one match";
}

TEST_F(FileHelpersTest, ReadFileNamesWithNothingToFind) {
  for (const std::string& spec : {std::string(), SpecOfLength(79), std::string("*.none")}) {
    std::vector<std::string> names{spec, std::string(12, '-')};
    ReadFileNames(dos, names);
    EXPECT_EQ(names[1], std::string(12, '-')) << spec;
  }
  std::vector<std::string> none;
  ReadFileNames(dos, none);  // no element 0 at all
}

// --- strings ---------------------------------------------------------------------------------------

TEST(TextHelpers, CharactersAndBlanks) {
  using namespace std::string_literals;
  struct Case {
    std::string s;
    int first, leading, blank;
  };
  // Zero bytes count as blanks along with spaces, and an empty string is blank too. The s suffix
  // keeps the characters after a zero byte, which a plain literal would lose. Character codes are
  // unsigned, so \xE9 gives 233 and not a negative number.
  for (const Case& c : {Case{"", -1, 0, -1}, Case{"A", 65, 0, 0}, Case{"   x", 32, 3, 0}, Case{"    ", 32, 4, -1},
                        Case{" \0 y"s, 32, 3, 0}, Case{"\0\0"s, 0, 2, -1}, Case{"\xE9t\xE9", 233, 0, 0},
                        Case{"x  ", 120, 0, 0}}) {
    EXPECT_EQ(FirstCharCode(c.s), c.first) << c.s;
    EXPECT_EQ(LeadingBlanks(c.s), c.leading) << c.s;
    EXPECT_EQ(IsBlank(c.s), c.blank) << c.s;
    EXPECT_EQ(TextLength(c.s), static_cast<int>(c.s.size()));
  }
}

TEST(TextHelpers, FindBackward) {
  struct Case {
    int start;
    const char* text;
    const char* pattern;
    int position;
  };
  // Positions count from 1, and 0 means not found. The start is the last position where a match
  // may begin, so 4 skips the "bc" at 5 and finds the one at 2. -1 or a start past the end
  // searches from the end. A question mark matches one character of whatever kind, and case
  // matters.
  for (const Case& c : {Case{-1, "abcabc", "bc", 5}, Case{4, "abcabc", "bc", 2}, Case{-1, "abcabc", "a?c", 4},
                        Case{-1, "abcabc", "x", 0}, Case{5, "abcabc", "bc", 5}, Case{1, "abcabc", "bc", 0},
                        Case{2, "abcabc", "bc", 2}, Case{100, "abcabc", "bc", 5}, Case{-1, "ab", "abc", 0},
                        Case{-1, "abcABC", "BC", 5}, Case{-1, "ABCabc", "BC", 2}, Case{-1, "a b c", " ", 4},
                        Case{3, "a b c", " ", 2}, Case{0, "abc", "a", 0}, Case{-1, "abc", "", 0},
                        Case{-1, "", "a", 0}, Case{-1, "abc", "???", 1}}) {
    EXPECT_EQ(FindBackward(c.start, c.text, c.pattern), c.position)
        << c.start << " \"" << c.text << "\" \"" << c.pattern << "\"";
  }
}

TEST(TextHelpers, MaxAndMin) {
  EXPECT_EQ(MaxInt(-3, 2), 2);
  EXPECT_EQ(MaxInt(-3, -7), -3);
  EXPECT_EQ(MinInt(-3, 2), -3);
  EXPECT_EQ(MinInt(32767, -32768), -32768);
}

// --- line arrays -----------------------------------------------------------------------------------

TEST(LineHelpers, LastUsedLine) {
  std::vector<std::string> lines(101);
  for (int i = 1; i <= 7; ++i) lines[i] = "line " + std::to_string(i);
  EXPECT_EQ(LastUsedLine(lines, 100), 7);
  EXPECT_EQ(LastUsedLine(lines, 5), 5);
  EXPECT_EQ(LastUsedLine(lines, 0), 0);
  EXPECT_EQ(LastUsedLine(lines, 500), 7) << "kept within the array";
  std::vector<std::string> empty(10);
  // Text in element 0 must not count, so an array without used lines gives 0.
  empty[0] = "not a line";
  EXPECT_EQ(LastUsedLine(empty, 9), 0);
}

std::vector<std::string> Lines(std::initializer_list<const char*> texts) {
  std::vector<std::string> lines{""};  // element 0 unused, as in the editor
  for (const char* t : texts) lines.emplace_back(t);
  return lines;
}

TEST(LineHelpers, DeleteLineRotatesTheDeletedLineToTheEnd) {
  struct Case {
    int i, count;
    std::vector<std::string> expected;
  };
  for (const Case& c : {Case{3, 2, Lines({"A", "B", "D", "E", "C"})}, Case{1, 4, Lines({"B", "C", "D", "E", "A"})},
                        Case{3, 0, Lines({"A", "B", "C", "D", "E"})}, Case{3, -1, Lines({"A", "B", "C", "D", "E"})},
                        Case{4, 9, Lines({"A", "B", "C", "E", "D"})}}) {
    std::vector<std::string> lines = Lines({"A", "B", "C", "D", "E"});
    DeleteLine(lines, c.i, c.count);
    EXPECT_EQ(lines, c.expected) << c.i << "," << c.count;
  }
}

TEST(LineHelpers, InsertLinePushesTheLastLineIntoNewLine) {
  struct Case {
    int i, count;
    std::vector<std::string> expected;
    std::string fellOff;
  };
  for (const Case& c : {Case{2, 2, Lines({"A", "X", "B", "C"}), "D"}, Case{1, 3, Lines({"X", "A", "B", "C"}), "D"},
                        Case{4, 0, Lines({"A", "B", "C", "D"}), "X"}, Case{2, -4, Lines({"A", "B", "C", "D"}), "X"},
                        Case{3, 7, Lines({"A", "B", "X", "C"}), "D"}}) {
    std::vector<std::string> lines = Lines({"A", "B", "C", "D"});
    std::string newLine = "X";
    InsertLine(lines, c.i, newLine, c.count);
    EXPECT_EQ(lines, c.expected) << c.i << "," << c.count;
    EXPECT_EQ(newLine, c.fellOff) << c.i << "," << c.count;
  }
}

TEST(LineHelpers, LinesAreSwappedNotCopied) {
  // The text is long enough to be stored on the heap, so its address moves with the string when
  // two strings are swapped. A copy would have a different address.
  const std::string longText(200, 'c');
  std::vector<std::string> lines{"", "a", "b", longText, "d"};
  const char* storage = lines[3].data();
  DeleteLine(lines, 3, 1);
  EXPECT_EQ(lines[4].data(), storage);
  std::string newLine(300, 'n');
  const char* newStorage = newLine.data();
  InsertLine(lines, 1, newLine, 3);
  EXPECT_EQ(lines[1].data(), newStorage);
  EXPECT_EQ(newLine.data(), storage) << "the line that fell off is the same string";
}

}  // namespace
}  // namespace corvane
