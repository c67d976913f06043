// The message box: wrapping, geometry, colours, the saved band and its restoring.
#include "widgets/msg_box.h"

#include <gtest/gtest.h>

#include <ostream>

#include "host/scripted_host.h"
#include "services/services.h"
#include "support/screen_picture.h"

namespace corvane {
namespace {

// At width 40 this breaks after 39 characters, because the next word "to" would end at 42. The
// tests below rely on it filling two lines.
constexpr std::string_view kHandset = "PICK UP PHONE HANDSET... Then Press 'H' to Hang-up modem and talk.";

struct WrapCase {
  const char* name;
  std::string msg;
  int width;
  std::vector<std::string> lines;
  // GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
  // the struct.
  friend void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }
};

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BreaksAtTheLastBlankWithinTheWidth) {
  EXPECT_EQ(WrapMessage(GetParam().msg, GetParam().width), GetParam().lines);
}

// The blank to break at may be the one just past the width: "abcde fgh" at 5 gives "abcde". In
// "aaaa    bbbb" that is the sixth character, so the first line keeps one blank and the other
// blanks are dropped. With no blank in reach the word is cut at the width, and "kl mn" then fits
// as it is. The case names become test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Messages, WrapTest,
    ::testing::Values(
        WrapCase{"Handset", std::string(kHandset), 40, {"PICK UP PHONE HANDSET... Then Press 'H'", "to Hang-up modem and talk."}},
        WrapCase{"DialKeepsTheNumbersBlanks", "DIALING 555-0100      ...Please Wait...", 40,
                 {"DIALING 555-0100      ...Please Wait..."}},
        WrapCase{"LeadingBlanksDropped", "   hello world", 40, {"hello world"}},
        WrapCase{"BlanksAtABreakDropped", "aaaa    bbbb", 5, {"aaaa ", "bbbb"}},
        WrapCase{"ExactFitIsWhole", "abcde", 5, {"abcde"}},
        WrapCase{"BlankJustPastTheWidth", "abcde fgh", 5, {"abcde", "fgh"}},
        WrapCase{"LongWordIsCutNotLost", "abcdefghijkl mn", 5, {"abcde", "fghij", "kl mn"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrapTest, NeverMoreThanTwentyThreeLines) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "word ";
  // At width 4 each word needs a line of its own, so 40 words would give 40 lines. With its two
  // frame rows, a box of 23 lines fills 25 rows.
  EXPECT_EQ(WrapMessage(many, 4).size(), 23u);
}

class MsgBoxTest : public ::testing::Test {
 protected:
  // pc is built on host and sv on pc, so the members must stay declared in that order.
  MsgBoxTest() : pc(host), sv(pc) {
    // Frame and text get different attributes, so a test can tell which of the two painted a cell.
    sv.colourScheme.BoxAttr = 0x4E;
    sv.colourScheme.BoxTextAttr = 0x4F;
    // A screen whose every cell differs, so a wrong restore shows.
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        pc.video.Set(0, r, c, MakeCell(static_cast<std::uint8_t>('A' + (r + c) % 26), static_cast<std::uint8_t>(r + 1)));
    // Taken before any box is drawn. In this background the attribute of a cell equals its 1-based
    // row, which is why untouched cells are expected to be 7 on row 7 and 11 on row 11.
    before = pc.video.PageCells(0);
  }
  Cell At(int row, int col) const { return pc.video.Get(0, row - 1, col - 1); }
  std::string Text(int row, int col, int length) const {
    std::string s;
    for (int c = col; c < col + length; ++c) s += static_cast<char>(CellChar(At(row, c)));
    return s;
  }
  // Counts cells that differ from the background, from the given row itself down to the last.
  int ChangedBelow(int row) const {
    int changed = 0;
    for (int r = row; r <= kRows; ++r)
      for (int c = 1; c <= kColumns; ++c) changed += At(r, c) != before[static_cast<std::size_t>((r - 1) * kColumns + c - 1)];
    return changed;
  }

  ScriptedHost host;
  Pc pc;
  Services sv;
  // Carries what is shown from one MsgBox call to the next, so showing and removing must use the
  // same object.
  MsgBoxState box;
  std::array<Cell, kPageCells> before{};
};

TEST_F(MsgBoxTest, TwoLineBoxAtRowSevenWithItsShadow) {
  // Only the row matters for the place of the box: it opens on row 7 but at column 18, not 10.
  pc.console.Locate(7, 10);
  MsgBox(sv, box, kHandset, 40, sv.colourScheme);
  EXPECT_TRUE(testing::ShowsPicture(pc.video.PageCells(0), 7, 18, {
      "╔══════════════════════════════════════════╗",
      "║ PICK UP PHONE HANDSET... Then Press 'H'  ║",
      "║ to Hang-up modem and talk.               ║",
      "╚══════════════════════════════════════════╝",
  }));
  EXPECT_EQ(CellAttr(At(7, 18)), 0x4E);
  EXPECT_EQ(CellAttr(At(8, 19)), 0x4E);
  // Column 19 is the blank margin and has the frame's colour; the text colour starts at column 20.
  // With frame and margins, 40 text columns make a box 44 wide, from column 18 to 61.
  EXPECT_EQ(CellAttr(At(8, 20)), 0x4F);
  EXPECT_EQ(CellAttr(At(10, 61)), 0x4E);
  // The shadow keeps the characters under it and darkens them.
  for (int row = 8; row <= 10; ++row) {
    // The shadow lies one row down and two columns right of the box: columns 62 and 63 beside it
    // from row 8, and row 11 from column 20 to 63.
    for (int col : {62, 63}) {
      EXPECT_EQ(CellAttr(At(row, col)), 0x08) << row << "," << col;
      EXPECT_EQ(CellChar(At(row, col)), CellChar(before[static_cast<std::size_t>((row - 1) * 80 + col - 1)]));
    }
  }
  EXPECT_EQ(CellAttr(At(7, 62)), 7);  // not shadowed: untouched
  for (int col = 20; col <= 63; ++col) EXPECT_EQ(CellAttr(At(11, col)), 0x08) << col;
  EXPECT_EQ(CellAttr(At(11, 19)), 11);
  EXPECT_EQ(ChangedBelow(12), 0);
  // The cursor is left on the bottom frame row at the left edge, and that row is where a next box
  // would open.
  EXPECT_EQ(pc.video.CursorRow(0) + 1, 10);
  EXPECT_EQ(pc.video.CursorCol(0) + 1, 18);
  EXPECT_EQ(box.shown, 1);
  EXPECT_EQ(box.top, 7);
  EXPECT_EQ(box.bottom, 10);

  // An empty message removes the box. The comparison takes in the whole page, so the shadow must
  // be restored as well as the box.
  MsgBox(sv, box, "", 40, sv.colourScheme);
  EXPECT_EQ(pc.video.PageCells(0), before);
  EXPECT_EQ(box.shown, 0);
}

TEST_F(MsgBoxTest, OneLineBoxAtRowFiveLeavesTheCursorOnRowSeven) {
  pc.console.Locate(5, 10);
  MsgBox(sv, box, "DIALING 555-0100      ...Please Wait...", 40, sv.colourScheme);
  EXPECT_EQ(CellChar(At(5, 18)), 0xC9);
  // The message has 39 characters, so a blank fills the text row up to 40.
  EXPECT_EQ(Text(6, 20, 40), "DIALING 555-0100      ...Please Wait... ");
  EXPECT_EQ(CellChar(At(7, 18)), 0xC8);
  EXPECT_EQ(pc.video.CursorRow(0) + 1, 7);
  // The box covers rows 5 to 7 and its shadow row 8, so row 9 is the first that must be unchanged.
  EXPECT_EQ(ChangedBelow(9), 0);
  // The next box opens where this one left the cursor, once this one is gone.
  MsgBox(sv, box, "", 40, sv.colourScheme);
  EXPECT_EQ(pc.video.PageCells(0), before);
  MsgBox(sv, box, kHandset, 40, sv.colourScheme);
  // Removing the box restores the cells but does not move the cursor back to row 5.
  EXPECT_EQ(box.top, 7);
  MsgBox(sv, box, "", 40, sv.colourScheme);
  EXPECT_EQ(pc.video.PageCells(0), before);
}

TEST_F(MsgBoxTest, RemovingWithNothingShownChangesNothing) {
  pc.console.Locate(3, 3);
  MsgBox(sv, box, "", 40, sv.colourScheme);
  EXPECT_EQ(pc.video.PageCells(0), before);
  // The cursor must stay too, since its row decides where the next box opens.
  EXPECT_EQ(pc.video.CursorRow(0) + 1, 3);
}

TEST_F(MsgBoxTest, ASecondBoxSavesTheFirstAndRemovingBringsBackOnlyThat) {
  pc.console.Locate(5, 1);
  MsgBox(sv, box, "first", 40, sv.colourScheme);
  // Taken with the first box on the screen, because this is what the second call has to save and
  // what removing must bring back, not the original background.
  const auto withFirst = pc.video.PageCells(0);
  MsgBox(sv, box, "second", 40, sv.colourScheme);  // opens on the first box's bottom frame
  EXPECT_EQ(box.top, 7);
  MsgBox(sv, box, "", 40, sv.colourScheme);
  EXPECT_EQ(pc.video.PageCells(0), withFirst);
}

TEST_F(MsgBoxTest, ABoxNearTheBottomStaysInsideTheScreen) {
  pc.console.Locate(24, 1);
  MsgBox(sv, box, kHandset, 40, sv.colourScheme);
  // Four rows from row 24 would end on 27, but the recorded bottom is held at 24. Only the top
  // edge, 0xC9 on row 24, and the side of the first text row, 0xBA on row 25, are on the screen.
  EXPECT_EQ(box.bottom, 24);
  EXPECT_EQ(CellChar(At(24, 18)), 0xC9);
  EXPECT_EQ(CellChar(At(25, 18)), 0xBA);
  MsgBox(sv, box, "", 40, sv.colourScheme);
  // Row 25 was drawn on although the recorded bottom is 24, so restoring has to reach past that
  // value.
  EXPECT_EQ(pc.video.PageCells(0), before);
}

}  // namespace
}  // namespace corvane
