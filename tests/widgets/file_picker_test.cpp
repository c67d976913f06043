// The file picker on a scripted PC over real files in a temporary folder: the opening frames, the
// specification field, the list screen, moving and scrolling, the report line and the result.
#include "widgets/file_picker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/services.h"
#include "support/services_fixture.h"
#include "support/test_run.h"

namespace corvane::testing {
namespace {

constexpr std::string_view kPrompt = "Now enter file spec. <Type in a new filename for fresh screen.>";

// A presented row with the frame's line characters as + - | (corners, horizontals, verticals).
std::string Picture(const Frame& f, int row) {
  // FrameRow gives code page bytes, so the switch needs the unsigned cast: as a signed char, 218
  // would be negative and match no case.
  std::string s = FrameRow(f, row);
  for (char& c : s) {
    switch (static_cast<unsigned char>(c)) {
      case 218: case 191: case 192: case 217: c = '+'; break;
      case 196: c = '-'; break;
      case 179: c = '|'; break;
      default: break;
    }
  }
  // On a blank row the search gives npos, and npos + 1 is 0, so the picture is an empty string.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Takes 1-based screen positions, while the cells are one flat 0-based array: row 2, column 1 is
// index kColumns.
int AttrOf(const Frame& f, int row, int col) {
  return CellAttr(f.cells[static_cast<std::size_t>((row - 1) * kColumns + col - 1)]);
}

// Gives the 12-character form in which the picker returns and shows names. A longer name would be
// cut, so expected names must fit.
std::string Padded(std::string s) {
  s.resize(12, ' ');
  return s;
}

// The name slot of slot s (0-34) on the list screen, as presented.
std::string SlotText(const Frame& f, int s) {
  // Slots run down first, then across: seven rows from row 10, five columns 14 apart. Slot 8 is
  // row 11 at 0-based offset 21, which is screen column 22.
  return FrameRow(f, 10 + s % 7).substr(static_cast<std::size_t>(7 + 14 * (s / 7)), 12);
}
// Starts from 8, not 7, because AttrOf counts columns from 1 and substr in SlotText counts from 0.
int SlotAttr(const Frame& f, int s) { return AttrOf(f, 10 + s % 7, 8 + 14 * (s / 7)); }

// Names F01.PAD, F02.PAD ... F<n>.PAD, as the list shows them.
std::string Numbered(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%02d.PAD", i);
  return name;
}

class FilePickerTest : public ::testing::Test {
 protected:
  FilePickerTest() : sv(t.pc) {}

  // Relative names land in the current directory, so a folder must be in place first. The
  // temporary stream closes at the end of the statement, so the file is complete before the picker
  // looks for it.
  static void Make(const std::filesystem::path& file) { std::ofstream(file) << "memo\r\n"; }
  void MakeNumbered(int n) {
    for (int i = 1; i <= n; ++i) Make(Numbered(i));
  }
  // Runs the picker; false when the script ran out while it waited.
  bool Pick() {
    // Call this after the whole script is queued; it is what runs the picker and fills the frames
    // given to Keep. A picker that still waits for a key makes it false, so ASSERT_TRUE also
    // proves that the picker returned.
    return !t.RunUntilEnd([&] { PickFile(sv, result, spec); });
  }
  // Replaces the field's "*.pad" by a specification of one's own.
  TestRun& TypeSpec(std::string_view typed) {
    t.Alt('c');
    return t.Type(typed);
  }
  // The presented frame, kept when the program next waits.
  TestRun& Keep(Frame& into) {
    // The frame is captured by reference and written only during the run, so it must outlive Pick
    // and holds nothing useful before it.
    return t.Check([&into](const Frame& f) { into = f; });
  }

  // Members are built in this order: sv takes t.pc, so t has to stay above it.
  CurrentFolder dir;
  TestRun t;
  Services sv;
  // The starting value of spec matches no specification used here, so a picker that failed to
  // write it would show.
  std::string result, spec = "unset";
};

TEST_F(FilePickerTest, OneMatchIsShownHighlightedInTheFirstSlotAndEnterReportsIt) {
  Make("ONLY.PAD");
  Make("OTHER.TXT");
  Frame list{};
  // The first Enter accepts the preset "*.pad", the second picks from the list. The lower-case
  // pattern has to find upper-case names, and OTHER.TXT has to stay out.
  t.Enter();
  Keep(list).Enter();
  ASSERT_TRUE(Pick());
  EXPECT_EQ(SlotText(list, 0), "ONLY.PAD    ");
  EXPECT_EQ(SlotAttr(list, 0), 0x17);
  EXPECT_EQ(SlotText(list, 1), std::string(12, ' '));
  EXPECT_EQ(SlotAttr(list, 1), 0x70);
  EXPECT_EQ(result, "ONLY.PAD    ");
  EXPECT_EQ(spec, "*.pad");
  // The fixed words and the number take 23 places and the padded name 12, so 35 characters cover
  // the whole report.
  EXPECT_EQ(t.ScreenText(1, 1, 35), "File # 1 was selected: ONLY.PAD    ");
  EXPECT_EQ(t.CursorRow(), 2);
  EXPECT_EQ(t.CursorCol(), 1);
  EXPECT_TRUE(t.host.ScriptDone());
}

// The list screen exactly, as a text picture of rows 7 to 24 and the colours of its parts.
TEST_F(FilePickerTest, TheListScreenIsLaidOutAsTheTableSays) {
  for (const char* name : {"ALPHA.PAD", "BETA.PAD", "GAMMA.PAD"}) Make(name);
  Frame f{};
  t.Enter();
  Keep(f).Enter();
  ASSERT_TRUE(Pick());
  const std::string bar(70, '-');
  // Five blanks, a side, 70 inner blanks and a side put the frame on columns 6 and 77. Each name
  // row keeps the same inner width: " ALPHA.PAD" is 10 characters and 60 blanks follow.
  const std::string side = "     |" + std::string(70, ' ') + "|";
  const std::vector<std::string> want = {
      "      3 file(s) found",
      "",
      "     +" + bar + "+",
      "     | ALPHA.PAD" + std::string(60, ' ') + "|",
      "     | BETA.PAD" + std::string(61, ' ') + "|",
      "     | GAMMA.PAD" + std::string(60, ' ') + "|",
      side,
      side,
      side,
      side,
      "     +" + bar + "+",
      "",
      "      Filename : ALPHA.PAD",
      "",
      "",
      "",
      "",
      "    Use cursor keys to select file then press <ENTER>",
  };
  // The first picture belongs to row 7, hence the index r - 7; the 18 entries must cover rows 7 to
  // 24 without a gap.
  for (int r = 7; r <= 24; ++r) EXPECT_EQ(Picture(f, r), want[static_cast<std::size_t>(r - 7)]) << "row " << r;
  EXPECT_EQ(Picture(f, 1), "");  // the report comes after the list
  const struct {
    int row, col, attr;
  } colours[] = {
      {7, 7, 9},     {7, 21, 9},    {9, 6, 0x76},  {9, 40, 0x76}, {13, 77, 0x76}, {17, 77, 0x76},
      {10, 7, 0x70}, {16, 76, 0x70}, {10, 8, 0x17}, {10, 19, 0x17}, {10, 20, 0x70}, {11, 8, 0x70},
      {19, 7, 9},    {19, 18, 9},   {19, 29, 9},   {24, 5, 9},    {24, 53, 9},
  };
  // The samples sit on both sides of each edge. Columns 8 and 19 are 0x17 but 7 and 20 are 0x70,
  // so the highlight is exactly the 12-place name slot and does not spill into the gaps.
  for (const auto& c : colours) EXPECT_EQ(AttrOf(f, c.row, c.col), c.attr) << c.row << "," << c.col;
}

TEST_F(FilePickerTest, DownFromName35ScrollsByAColumnToNames8To36WithTheLastSixSlotsBlank) {
  MakeNumbered(36);
  Frame at35{}, at36{};
  t.Enter();
  // Each Right moves seven names: 1, 8, 15, 22, 29. Six Downs then reach 35, the last slot that
  // fits without scrolling.
  for (int i = 0; i < 4; ++i) t.Press(scan::kRight);  // 29
  for (int i = 0; i < 6; ++i) t.Press(scan::kDown);   // 35
  Keep(at35).Press(scan::kDown);
  Keep(at36).Enter();
  ASSERT_TRUE(Pick());
  EXPECT_EQ(SlotText(at35, 0), "F01.PAD     ");
  EXPECT_EQ(SlotText(at35, 34), "F35.PAD     ");
  EXPECT_EQ(SlotAttr(at35, 34), 0x17);
  // Scrolling drops one column of seven names, so slot 0 shows name 8 and slot 28 shows name 36.
  for (int s = 0; s <= 28; ++s) EXPECT_EQ(SlotText(at36, s), Padded(Numbered(s + 8))) << "slot " << s;
  EXPECT_EQ(SlotAttr(at36, 28), 0x17);
  EXPECT_EQ(SlotAttr(at36, 27), 0x70);
  // These slots held names before the scroll, so blanks here prove that old text is erased and not
  // just left unpainted.
  for (int s = 29; s < 35; ++s) {
    EXPECT_EQ(SlotText(at36, s), std::string(12, ' ')) << "slot " << s;
    EXPECT_EQ(SlotAttr(at36, s), 0x70) << "slot " << s;
  }
  // The label "      Filename : " takes 17 places, so the name starts at offset 17. It must follow
  // the highlight after the scroll too.
  EXPECT_EQ(FrameRow(at36, 19).substr(17, 12), "F36.PAD     ");
  EXPECT_EQ(result, "F36.PAD     ");
  EXPECT_EQ(t.ScreenText(1, 1, 36), "File # 36 was selected: F36.PAD     ");
}

struct MoveCase {
  const char* name;
  int files;
  std::vector<std::uint8_t> keys;
  int picked;
  // Tells apart cases that pick a name with and without the list having scrolled; the picked name
  // alone would not show it.
  int topName;  // the name in the first slot when Enter was pressed
};

TEST_F(FilePickerTest, MovesStopAtTheEndsAndLeftReturnsToName1) {
  const MoveCase cases[] = {
      {"RightOnTheLastColumnStopsAtN", 36,
       {scan::kRight, scan::kRight, scan::kRight, scan::kRight, scan::kRight, scan::kRight}, 36, 8},
      {"RightStopsAtNInAShortList", 10, {scan::kRight, scan::kRight, scan::kRight}, 10, 1},
      {"LeftInTheFirstColumnGoesToName1", 10, {scan::kDown, scan::kDown, scan::kDown, scan::kLeft}, 1, 1},
      {"LeftByAColumn", 12, {scan::kRight, scan::kDown, scan::kDown, scan::kLeft}, 3, 1},
      {"LeftBackOverTheScroll", 36, {scan::kRight, scan::kRight, scan::kRight, scan::kRight, scan::kRight,
                                     scan::kLeft, scan::kLeft, scan::kLeft, scan::kLeft}, 8, 8},
      {"LeftFromTheScrolledFirstColumnToName1", 36,
       {scan::kRight, scan::kRight, scan::kRight, scan::kRight, scan::kRight, scan::kLeft, scan::kLeft, scan::kLeft,
        scan::kLeft, scan::kLeft}, 1, 1},
      {"UpOnName1DoesNothing", 3, {scan::kUp, scan::kUp}, 1, 1},
      {"DownOnNameNDoesNothing", 3, {scan::kDown, scan::kDown, scan::kDown, scan::kDown}, 3, 1},
      {"UpBackOverTheScroll", 36, {scan::kRight, scan::kRight, scan::kRight, scan::kRight, scan::kRight,
                                   scan::kLeft, scan::kLeft, scan::kLeft, scan::kLeft, scan::kUp}, 7, 1},
  };
  // Moves are clamped to names 1 and N: with 10 files, Right goes 1, 8, 10, 10. With 36 files,
  // five Rights reach 36 and scroll the first slot to name 8. Four Lefts then go 29, 22, 15, 8
  // without scrolling, since 8 is still visible; one more Up to 7, or Left to 1, brings the first
  // slot back to name 1.
  for (const MoveCase& c : cases) {
    // Each case needs its own folder and script: files left from a case with 36 would spoil the
    // count of one with 3, and the fixture's t can run only one script here.
    CurrentFolder folder;
    TestRun run;
    Services services(run.pc);
    for (int i = 1; i <= c.files; ++i) Make(Numbered(i));
    Frame last{};
    run.Enter();
    for (std::uint8_t k : c.keys) run.Press(k);
    // The frame is taken after the last move and before Enter, while the list is still as the
    // moves left it.
    run.Check([&last](const Frame& f) { last = f; }).Enter();
    std::string picked, typed;
    // RunUntilEnd gives true when the script ran out with the picker still waiting, so false is
    // the good outcome here.
    ASSERT_FALSE(run.RunUntilEnd([&] { PickFile(services, picked, typed); })) << c.name;
    EXPECT_EQ(picked, Padded(Numbered(c.picked))) << c.name;
    EXPECT_EQ(SlotText(last, 0), Padded(Numbered(c.topName))) << c.name;
  }
}

TEST_F(FilePickerTest, AnyOtherKeyEndsTheListWithTheHighlightedNameAndTheReportNamesIt) {
  const struct {
    const char* name;
    KeyStroke key;
    std::string report;
  } cases[] = {
      {"letter", PlainKey('q'), "Control Key # 113 was pressed"},
      {"Tab", PlainKey('\t'), "Control Key # 9 was pressed"},
      {"Esc", PlainKey('\x1b'), "Escape was pressed"},
      {"F2", ExtendedKey(scan::kF2), "Keyboard Scan Code # 60 was pressed"},
      {"PgDn", ExtendedKey(scan::kPgDn), "Keyboard Scan Code # 81 was pressed"},
  };
  // Plain keys are reported by character code, so 'q' is 113 and Tab is 9. Extended keys are
  // reported by scan code, so F2 is 60. Esc has wording of its own.
  for (const auto& c : cases) {
    CurrentFolder folder;
    TestRun run;
    Services services(run.pc);
    MakeNumbered(3);
    // Moving to the second name first shows that the highlighted name is returned, not simply the
    // first one.
    run.Enter().Press(scan::kDown);
    run.host.Key(c.key);
    std::string picked, typed;
    ASSERT_FALSE(run.RunUntilEnd([&] { PickFile(services, picked, typed); })) << c.name;
    EXPECT_EQ(picked, "F02.PAD     ") << c.name;  // Esc does not cancel the choice
    // One cell more than the report is read and must be blank, which catches extra text after the
    // last word.
    EXPECT_EQ(run.ScreenText(1, 1, static_cast<int>(c.report.size()) + 1), c.report + " ") << c.name;
    EXPECT_TRUE(run.host.ScriptDone()) << c.name;
  }
}

TEST_F(FilePickerTest, ASpecificationWithAFolderGivesTheNameAlonePadded) {
  std::filesystem::create_directories("memos/old");
  Make("memos/old/NOTE.PAD");
  // A decoy in the current folder: it also matches *.pad, so a search that ignored the typed
  // folder would find it.
  Make("NOTE2.PAD");
  TypeSpec("memos/old/*.pad").Enter();
  t.Enter();
  ASSERT_TRUE(Pick());
  // The folder appears only in spec. A caller that wants to open the file has to join the two, and
  // to allow for the padding.
  EXPECT_EQ(result, "NOTE.PAD    ");
  EXPECT_EQ(spec, "memos/old/*.pad");
}

// The field is 35 places wide but only 16 are on the screen: a specification longer than that is
// still taken whole.
TEST_F(FilePickerTest, ASpecificationLongerThanTheVisibleFieldIsTakenWhole) {
  std::filesystem::create_directories("aaaaaaaaaa/bbbbbbbbbb");
  Make("aaaaaaaaaa/bbbbbbbbbb/CCCC1.PAD");
  // This decoy matches cccc*.pad in the current folder, so losing the folder part of the
  // specification would give the wrong name.
  Make("CCCC2.PAD");
  const std::string typed = "aaaaaaaaaa/bbbbbbbbbb/cccc*.pad";
  // The text is 31 characters long. The field has scrolled to show its last 15 and one blank after
  // them, which fill columns 65 to 80.
  TypeSpec(typed).ExpectRow(25, "bbbbb/cccc*.pad ", 65).Enter();
  t.Enter();
  ASSERT_TRUE(Pick());
  EXPECT_EQ(spec, typed);
  EXPECT_EQ(result, "CCCC1.PAD   ");
}

TEST_F(FilePickerTest, NoMatchReturnsTheTypedTextAndLeavesThePromptScreen) {
  Make("OLD.PAD");
  // One Enter is enough, because without a match no list opens and nothing waits for a second key.
  TypeSpec("new.txt").Enter();
  ASSERT_TRUE(Pick());
  // Unlike a name picked from the list, the typed text comes back without padding, so result and
  // spec are equal.
  EXPECT_EQ(result, "new.txt");
  EXPECT_EQ(spec, "new.txt");
  EXPECT_EQ(t.ScreenText(25, 1, 63), kPrompt);
  EXPECT_EQ(t.ScreenText(25, 65, 16), "new.txt         ");
  // The field is 0x70 while it is being edited and has gone back to 7 once the text is accepted.
  EXPECT_EQ(t.ScreenAttr(25, 65), 7);
  EXPECT_EQ(CellChar(t.pc.video.Get(0, 0, 5)), 11);  // the last opening frame stays
}

TEST_F(FilePickerTest, OpensWithElevenGrowingFramesThenAsksOnTheBottomRow) {
  Frame asked{};
  std::int64_t askedAt = 0;
  int presents = 0;
  // The check runs when the picker first waits for a key, which is after the opening frames. Time
  // and present count are read at that same moment, since both could go on changing afterwards.
  t.Check([&](const Frame& f) {
    asked = f;
    askedAt = t.host.NowMs();
    presents = t.host.PresentCount();
  });
  // Esc only lets the picker return; the checks below use the frame kept before it.
  t.Esc();
  ASSERT_TRUE(Pick());
  // Frame k has its top left corner at row 12 - k, column 39 - 3k, and its bottom right at row 12
  // + k, column 41 + 3k. Frame 2 gives 10,33 and 14,47; frame 11 gives 1,6 and 23,74. The two
  // extra points for style 11 lie on its left and top sides.
  const struct {
    int row, col, ch;
  } corners[] = {
      {11, 36, 218}, {13, 44, 217},  // style 1, single lines
      {10, 33, 201}, {14, 47, 188},  // style 2, double
      {9, 30, 213},  {15, 50, 190},  // style 3, double across, single down
      {8, 27, 214},  {16, 53, 189},  // style 4, single across, double down
      {7, 24, 5},    {17, 56, 5},    // style 5, the character 5
      {1, 6, 11},    {23, 74, 11},   {12, 6, 11}, {1, 40, 11},  // style 11
  };
  for (const auto& c : corners) {
    EXPECT_EQ(CellChar(asked.cells[static_cast<std::size_t>((c.row - 1) * kColumns + c.col - 1)]), c.ch)
        << c.row << "," << c.col;
    EXPECT_EQ(AttrOf(asked, c.row, c.col), 9) << c.row << "," << c.col;
  }
  EXPECT_GE(presents, 11);  // each frame was shown before the next one
  // Eleven frames at 15 ms each make 165 ms, and the prompt has to come later than that.
  EXPECT_GT(askedAt, 11 * 15);
  EXPECT_EQ(FrameRow(asked, 25).substr(0, 63), kPrompt);
  EXPECT_EQ(FrameRow(asked, 25).substr(64, 16), "*.pad           ");
  EXPECT_EQ(AttrOf(asked, 25, 65), 0x70);
  // Columns 65 and 80 are the ends of the visible field, so the highlight covers its empty places
  // as well as the text.
  EXPECT_EQ(AttrOf(asked, 25, 80), 0x70);
  // The frame counts the cursor from 0, so 1 is added to compare with screen positions.
  EXPECT_EQ(asked.cursorRow + 1, 25);
  EXPECT_EQ(asked.cursorCol + 1, 65);
  EXPECT_TRUE(asked.cursorVisible);
}

// 10,000 files and more: the count simply runs on to the right, over nothing that matters.
TEST_F(FilePickerTest, TheCountLineHoldsTenThousandFilesAndMore) {
  // Numbering starts at 0, so name and slot numbers agree: slot 34 holds M0034.PAD.
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "M%04d.PAD", i);
    Make(name);
  }
  Frame f{};
  t.Enter();
  // Left on the first name has nowhere to go, so the pick must still be M0000.PAD.
  Keep(f).Press(scan::kLeft).Enter();
  ASSERT_TRUE(Pick());
  EXPECT_EQ(Picture(f, 7), "      10000 file(s) found");
  // The frame two rows below must be whole, even though the five-digit count makes its line
  // longer.
  EXPECT_EQ(Picture(f, 9), "     +" + std::string(70, '-') + "+");
  EXPECT_EQ(SlotText(f, 0), "M0000.PAD   ");
  EXPECT_EQ(SlotText(f, 34), "M0034.PAD   ");
  EXPECT_EQ(result, "M0000.PAD   ");
}

}  // namespace
}  // namespace corvane::testing
