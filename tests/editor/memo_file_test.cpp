// Memo files as the disk holds them: every line end read, UTF-8 decoded to the screen's characters,
// a file that is not UTF-8 read byte for byte, and 200 CR LF lines written.
#include <gtest/gtest.h>

#include "editor/edit_text.h"
#include "editor/memo_file.h"

namespace corvane {
namespace {

using Lines = std::vector<std::string>;

TEST(MemoFileTest, EveryLineEndEndsALine) {
  const struct {
    const char* bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\r\n\r\ntwo", {"one", "", "two"}},  // an empty line, and a last line without its end
      {"one\n\rtwo", {"one", "", "two"}},      // LF then CR: two ends
      {"\r\n", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseMemoFile(c.bytes).lines, c.lines) << '"' << c.bytes << '"';
}

TEST(MemoFileTest, Utf8BecomesTheScreensCharacters) {
  const MemoText m = ParseMemoFile("\xEF\xBB\xBF\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 caf\xC3\xA9 \xE2\x99\xA5\r\n");
  EXPECT_EQ(m.lines, (Lines{"\xC9\xCD\xBB caf\x82 \x03"}));  // ╔═╗ café ♥, the byte-order mark dropped
  EXPECT_FALSE(m.notUtf8);
  EXPECT_EQ(m.replaced, 0);
}

TEST(MemoFileTest, CharactersTheScreenLacksAreCountedAndShownAsQuestionMarks) {
  const MemoText m = ParseMemoFile("5 \xE2\x82\xAC\nsnow \xE2\x98\x83\n");
  EXPECT_EQ(m.lines, (Lines{"5 ?", "snow ?"}));
  EXPECT_EQ(m.replaced, 2);
  EXPECT_FALSE(m.notUtf8);
}

TEST(MemoFileTest, AFileThatIsNotUtf8IsReadByteForByte) {
  const MemoText m = ParseMemoFile("caf\x82 \xC9\xCD\xBB\r\nna\xEFve\r\n");  // written on the PC
  EXPECT_TRUE(m.notUtf8);
  EXPECT_EQ(m.lines, (Lines{"caf\x82 \xC9\xCD\xBB", "na\xEFve"}));
  EXPECT_EQ(m.replaced, 0);
}

TEST(MemoFileTest, WritesTwoHundredCrLfLinesOfUtf8) {
  LineArray lines(200);
  lines.Set(1, "\xC9\xCD\xBB caf\x82");
  lines.Set(3, "tab\there");
  const std::string file = FormatMemoFile(lines);
  EXPECT_EQ(file.substr(0, 19), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 caf\xC3\xA9\r\n\r\n");
  std::size_t ends = 0;
  for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) ++ends;
  EXPECT_EQ(ends, 200u);
  EXPECT_EQ(file.find('\n'), file.find("\r\n") + 1);
  EXPECT_EQ(file.substr(file.size() - 4), "\r\n\r\n");
}

TEST(MemoFileTest, EveryCharacterALineCanHoldComesBack) {
  LineArray lines(200);
  std::string all;
  for (int c = 0; c < 256; ++c) {
    if (c != '\r' && c != '\n') all += static_cast<char>(c);
  }
  lines.Set(1, all);
  lines.Set(200, "last");
  const MemoText back = ParseMemoFile(FormatMemoFile(lines));
  ASSERT_EQ(back.lines.size(), 200u);
  EXPECT_EQ(back.lines[0], all);
  EXPECT_EQ(back.lines[199], "last");
  EXPECT_FALSE(back.notUtf8);
  EXPECT_EQ(back.replaced, 0);
}

// The editor types a CR or LF into a line as a character (Ctrl+P first). Written as the control it
// would end the line in the file: the file then held 201 lines, and the memo read back different.
TEST(MemoFileTest, ALineEndTypedIntoALineIsWrittenAsItsGlyphAndComesBack) {
  for (const std::string line : {"a\rb", "\n", "\r\n\r", "x\r"}) {
    LineArray lines(200);
    lines.Set(1, line);
    lines.Set(2, "next");
    const std::string file = FormatMemoFile(lines);
    std::size_t ends = 0;
    for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) ++ends;
    EXPECT_EQ(ends, 200u);
    EXPECT_EQ(file.find_first_of("\r\n"), file.find("\r\n")) << "no lone line end before the first line's own";
    const MemoText back = ParseMemoFile(file);
    ASSERT_EQ(back.lines.size(), 200u);
    EXPECT_EQ(back.lines[0], line);
    EXPECT_EQ(back.lines[1], "next");
  }
  LineArray lines(200);
  lines.Set(1, "a\rb");
  EXPECT_EQ(FormatMemoFile(lines).substr(0, 7), "a\xE2\x99\xAA" "b\r\n") << "CR as its glyph, the note";
}

}  // namespace
}  // namespace corvane
