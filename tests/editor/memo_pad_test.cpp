// The memo pad on a scripted PC over real files in a temporary folder: picking, loading, editing,
// saving, the screen given back, the record carried over, and every file refused or saved with a word.
#include "editor/memo_pad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/card_store_process.h"
#include "services/services.h"
#include "support/services_fixture.h"
#include "support/test_run.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A memo file's lines; it must be 200 lines each ended by CR LF, and nothing else.
::testing::AssertionResult MemoLines(const fs::path& file, Lines& lines) {
  const std::string bytes = Contents(file);
  lines.clear();
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start != bytes.size()) return ::testing::AssertionFailure() << file << " ends without CR LF";
  if (lines.size() != 200) return ::testing::AssertionFailure() << file << " has " << lines.size() << " lines";
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n") != std::string::npos) return ::testing::AssertionFailure() << "a lone line end";
  }
  return ::testing::AssertionSuccess();
}

class MemoPadTest : public ::testing::Test {
 protected:
  MemoPadTest() : sv(t.pc) {}

  static void Make(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
  // Types a specification of one's own into the picker's field and takes the one file it finds.
  TestRun& Pick(std::string_view spec) {
    t.Alt('c').Type(spec).Enter();
    return t.Enter();
  }
  // A fresh memo: the field's "*.pad" matches nothing in the folder.
  TestRun& Fresh() { return t.Enter(); }
  // A key ends the second that " SAVED..." stays; the use then ends by itself.
  void Saved() { t.Key(' '); }
  // Runs one use; true when it came back by itself.
  bool Use() {
    return !t.RunUntilEnd([&] { MemoPad(sv, memo); });
  }
  TestRun& Keep(Frame& into) {
    return t.Check([&into](const Frame& f) { into = f; });
  }
  Lines Saved(const fs::path& file) {
    Lines lines;
    EXPECT_TRUE(MemoLines(file, lines));
    return lines;
  }

  CurrentFolder dir;
  TestRun t;
  Services sv;
  MemoPadState memo;
};

TEST_F(MemoPadTest, AFreshMemoIsSavedAsMemopadWithTwoHundredLines) {
  Frame editing, prompt, saved;
  Fresh().Type("Hello, memo.");
  Keep(editing);
  t.Esc();
  Keep(prompt);
  t.Enter();  // the proposed "*" is no name: Memopad
  Keep(saved);
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_EQ(FrameRow(editing, 25).substr(0, 13), " ESC - Quit  ");
  EXPECT_EQ(FrameRow(editing, 4).substr(3, 3), "\xC9\xCD\xCD");
  EXPECT_EQ(FrameRow(editing, 5).substr(4, 12), "Hello, memo.");
  EXPECT_EQ(CellChar(editing.cells[0]), 0xFE);
  EXPECT_EQ(CellAttr(editing.cells[0]), 0x0F);
  EXPECT_EQ(CellAttr(editing.cells[4 * kColumns + 4]), 23) << "grey on blue on a colour display";
  EXPECT_EQ(FrameRow(prompt, 25).substr(0, 48), "Type in fileName to Save or <Esc> to abort.    *");
  EXPECT_EQ(CellAttr(prompt.cells[24 * kColumns + 47]), 112);
  EXPECT_NE(FrameRow(saved, 25).find(" SAVED...Memopad.pad"), std::string::npos) << FrameRow(saved, 25);
  Lines lines = Saved("Memopad.pad");
  EXPECT_EQ(lines[0], "Hello, memo.");
  EXPECT_EQ(lines[1], "");
}

TEST_F(MemoPadTest, EmptyAndStarNamesSaveAsMemopad) {
  for (const std::string& typed : {std::string(""), std::string("*"), std::string("   ")}) {
    fs::remove("Memopad.pad");
    memo = MemoPadState{};
    Fresh().Type("x").Esc();
    t.Alt('c').Type(typed).Enter();
    Saved();
    ASSERT_TRUE(Use()) << '"' << typed << '"';
    EXPECT_EQ(Saved("Memopad.pad")[0], "x") << '"' << typed << '"';
  }
}

TEST_F(MemoPadTest, NotesTxtIsProposedAsNotesAndWrittenAsNotesPadLeavingItAlone) {
  const std::string original = "first line\r\nsecond line\r\nthird line\r\n";
  Make("NOTES.TXT", original);
  Frame prompt;
  Pick("NOTES.TXT").Esc();
  Keep(prompt);
  t.Enter();
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_EQ(FrameRow(prompt, 25).substr(47, 8), "NOTES   ");
  const Lines lines = Saved("NOTES.pad");
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), (Lines{"first line", "second line", "third line", ""}));
  EXPECT_EQ(Contents("NOTES.TXT"), original);
}

TEST_F(MemoPadTest, APickedNameWithoutExtensionLosesItsPadding) {
  Make("README", "read me\n");
  Pick("README").Esc().Enter();
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_EQ(Saved("README.pad")[0], "read me");
}

TEST_F(MemoPadTest, AFileOfTwoHundredLinesLoadsAndOneOf201IsTooLarge) {
  std::string two;
  for (int i = 1; i <= 200; ++i) two += "line " + std::to_string(i) + "\r\n";
  Make("FULL.TXT", two);
  Make("OVER.TXT", two + "line 201\r\n");
  Pick("FULL.TXT").Esc().Esc();  // nothing saved
  ASSERT_TRUE(Use());
  EXPECT_EQ(memo.record.lineCount, 200);
  EXPECT_FALSE(fs::exists("FULL.pad"));

  for (int i = 0; i < kPageCells; ++i) {
    t.pc.video.Set(0, i / kColumns, i % kColumns, MakeCell(static_cast<std::uint8_t>('a' + i % 26), 0x1E));
  }
  const auto before = t.pc.video.PageCells(0);
  Frame refused;
  Pick("OVER.TXT");
  Keep(refused);
  t.Key('k');
  ASSERT_TRUE(Use());
  EXPECT_EQ(FrameRow(refused, 1).substr(0, 27), "FILE TOO LARGE FOR MEMO-PAD");
  EXPECT_EQ(FrameRow(refused, 24).substr(59, 13), "PRESS ANY KEY");
  EXPECT_FALSE(refused.cursorVisible);
  EXPECT_EQ(t.pc.video.PageCells(0), before) << "the screen comes back after a file that was too large";
  EXPECT_FALSE(fs::exists("OVER.pad"));
  EXPECT_EQ(Contents("OVER.TXT"), two + "line 201\r\n");
}

TEST_F(MemoPadTest, ALoadedLongLineIsWrappedAtSixty) {
  Make("LONG.TXT",
       "Every line of this sentence is longer than the memo pad's margin of sixty columns, so it wraps.\n");
  Pick("LONG.TXT").Esc().Enter();
  Saved();
  ASSERT_TRUE(Use());
  const Lines lines = Saved("LONG.pad");
  EXPECT_EQ(lines[0], "Every line of this sentence is longer than the memo pad's");
  EXPECT_EQ(lines[1], "margin of sixty columns, so it wraps.");
}

TEST_F(MemoPadTest, LfAndLoneCrLineEndsLoadAsLines) {
  Make("UNIX.TXT", "one two\nthree four\rfive six\r\n");
  Pick("UNIX.TXT").Esc().Enter();
  Saved();
  ASSERT_TRUE(Use());
  const Lines lines = Saved("UNIX.pad");
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), (Lines{"one two", "three four", "five six", ""}));
}

TEST_F(MemoPadTest, TheCursorAndModeCarryToTheNextUse) {
  Fresh().Type("abc\rdef\rghi");
  t.Press(scan::kUp).Press(scan::kIns).Esc().Esc();
  ASSERT_TRUE(Use());
  EXPECT_EQ(memo.record.curLine, 2);
  EXPECT_EQ(memo.record.insertMode, 1);
  Frame second;
  Fresh();
  Keep(second);
  t.Esc().Esc();
  ASSERT_TRUE(Use());
  EXPECT_EQ(second.cursorRow + 1, 5 + 2 - 1) << "on line 2 of the window";
  EXPECT_EQ(second.cursorCol + 1, 5 + 4 - 1);
  EXPECT_EQ(second.cursorStart, 11) << "overwrite still: the underline";
  EXPECT_EQ(memo.record.insertMode, 1);
}

TEST_F(MemoPadTest, TheScreenCursorAndColoursComeBackExactly) {
  for (int i = 0; i < kPageCells; ++i) {
    t.pc.video.Set(0, i / kColumns, i % kColumns, MakeCell(static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i % 255)));
  }
  t.pc.console.Color(14, 1);
  t.pc.console.Locate(7, 9, true);
  t.pc.video.SetCursorShape(6, 7);
  const auto before = t.pc.video.PageCells(0);
  Fresh().Type("some text that is thrown away").Esc().Esc();
  ASSERT_TRUE(Use());
  EXPECT_EQ(t.pc.video.PageCells(0), before);
  EXPECT_EQ(t.pc.console.Row(), 7);
  EXPECT_EQ(t.pc.console.Col(), 9);
  EXPECT_TRUE(t.pc.video.CursorVisible());
  EXPECT_EQ(t.pc.video.CursorStart(), 6);
  EXPECT_EQ(t.pc.console.Attr(), 0x1E);
}

TEST_F(MemoPadTest, AFileFromTheFolderOfTheSpecification) {
  fs::create_directory("sub");
  Make("sub/A.TXT", "from the folder\r\n");
  Make("A.TXT", "from here\r\n");
  Pick("sub\\*.TXT").Esc().Enter();
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_EQ(Saved("A.pad")[0], "from the folder") << "saved in the current folder, loaded from sub";
}

// --- saving refused or failing: the user is told and asked again ---------------------------------

TEST_F(MemoPadTest, ANameWithAFolderInItIsRefusedAndAskedAgain) {
  fs::create_directory("sub");
  Frame refused;
  Fresh().Type("kept").Esc();
  t.Alt('c').Type("sub/x").Enter();
  Keep(refused);
  t.Key(' ');  // the message is read; the prompt again
  t.Alt('c').Type("ok").Enter();
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(refused, 25).find("CANNOT HOLD /"), std::string::npos) << FrameRow(refused, 25);
  EXPECT_EQ(Saved("OK.pad")[0], "kept");
  EXPECT_TRUE(fs::is_empty("sub"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"OK.pad", "sub"}));
}

TEST_F(MemoPadTest, AFailedSaveIsReportedAndTheTextKeptForAnotherName) {
  fs::create_directory("TAKEN.pad");
  Frame failed, saved;
  Fresh().Type("precious").Esc();
  t.Alt('c').Type("taken").Enter();
  Keep(failed);
  t.Key(' ');
  t.Alt('c').Type("other").Enter();
  Keep(saved);
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(failed, 25).find("NOT SAVED: Is a directory"), std::string::npos) << FrameRow(failed, 25);
  EXPECT_EQ(FrameRow(failed, 25).find("SAVED..."), std::string::npos);
  EXPECT_EQ(Saved("OTHER.pad")[0], "precious");
  EXPECT_TRUE(fs::is_directory("TAKEN.pad"));
}

TEST_F(MemoPadTest, InAReadOnlyFolderTheSaveFailsWithAWordAndEscLeaves) {
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  Make("MEMO.pad", "the old memo\r\n");
  const std::string complaint = RunAsOrdinaryUser([&]() -> std::string {
    TestRun run;
    Services services(run.pc);
    MemoPadState state;
    Frame failed;
    run.Alt('c').Type("MEMO.pad").Enter().Enter();
    run.Key('!').Esc();
    run.Enter();  // save under the proposed MEMO
    run.Check([&failed](const Frame& f) { failed = f; });
    run.Key(' ').Esc();  // then give up
    if (run.RunUntilEnd([&] { MemoPad(services, state); })) return "the memo pad waited for more keys";
    const std::string row = FrameRow(failed, 25);
    if (row.find("NOT SAVED: Permission denied") == std::string::npos) return "row 25 said [" + row + "]";
    return "";
  });
  EXPECT_EQ(complaint, "");
  EXPECT_EQ(Contents("MEMO.pad"), "the old memo\r\n");
}

// --- files the memo pad cannot show as they are ---------------------------------------------------

TEST_F(MemoPadTest, CharactersOutsideThePageAreAnnouncedBeforeEditing) {
  const std::string original = "price 5 \xE2\x82\xAC\r\n";
  Make("EURO.TXT", original);
  Frame told;
  Pick("EURO.TXT");
  Keep(told);
  t.Esc();  // do not edit
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(told, 1).find("HOLDS 1 CHARACTER(S)"), std::string::npos) << FrameRow(told, 1);
  EXPECT_EQ(Contents("EURO.TXT"), original);
  EXPECT_FALSE(fs::exists("EURO.pad"));

  Pick("EURO.TXT").Key(' ').Esc().Enter();  // edit it after all, and save
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_EQ(Saved("EURO.pad")[0], "price 5 ?");
  EXPECT_EQ(Contents("EURO.TXT"), original);
}

TEST_F(MemoPadTest, AFileThatIsNotUtf8IsReadAsPcCharactersAfterAWord) {
  Make("DOS.TXT", "caf\x82\r\n");
  Frame told;
  Pick("DOS.TXT");
  Keep(told);
  t.Key(' ').Esc().Enter();
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(told, 1).find("IS NOT UTF-8"), std::string::npos) << FrameRow(told, 1);
  EXPECT_EQ(Saved("DOS.pad")[0], "caf\xC3\xA9");
}

TEST_F(MemoPadTest, AFileThatCannotBeReadIsNotEditedOrReplaced) {
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_all);
  Make("SECRET.pad", "mine\r\n");
  fs::permissions("SECRET.pad", fs::perms::owner_read | fs::perms::owner_write);
  const std::string complaint = RunAsOrdinaryUser([&]() -> std::string {
    TestRun run;
    Services services(run.pc);
    MemoPadState state;
    Frame told;
    run.Alt('c').Type("SECRET.pad").Enter().Enter();
    run.Check([&told](const Frame& f) { told = f; });
    run.Key(' ');
    if (run.RunUntilEnd([&] { MemoPad(services, state); })) return "the memo pad went on to edit";
    if (FrameRow(told, 1).find("CANNOT BE READ: Permission denied") == std::string::npos) {
      return "row 1 said [" + FrameRow(told, 1) + "]";
    }
    return "";
  });
  EXPECT_EQ(complaint, "");
}

// Found by the whole-program fuzzing: Ctrl+P then Enter types a carriage return into the line, and
// the memo saved with it held 201 lines, the line cut in two when it was read again.
TEST_F(MemoPadTest, MemoPadSaveOfACarriageReturnTypedWithCtrlPKeepsTwoHundredLines) {
  Fresh().Type("one").Key('\x10').Enter().Type("two").Esc();
  t.Alt('c').Type("CR").Enter();
  Saved();
  ASSERT_TRUE(Use());
  const Lines lines = Saved("CR.pad");
  EXPECT_EQ(lines[0], "one\xE2\x99\xAAtwo");
  memo = MemoPadState{};
  Frame loaded;
  Pick("CR.pad");
  Keep(loaded);
  t.Esc().Esc();
  ASSERT_TRUE(Use());
  EXPECT_EQ(FrameRow(loaded, 5).substr(4, 7), "one\x0Dtwo") << "the same line, the character in it";
}

}  // namespace
}  // namespace corvane::testing
