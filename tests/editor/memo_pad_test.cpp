// The memo pad on a scripted PC over real files in a temporary folder: picking, loading, editing,
// saving, the screen given back, the record carried over, and every file refused or saved with a word.
#include "editor/memo_pad.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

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
  // A fresh memo under a name of its own, whatever memo files the folder holds.
  TestRun& Named(std::string_view name) { return t.Alt('c').Type(name).Enter(); }
  // A key ends the second that " SAVED..." stays; the use then ends by itself.
  void Saved() { t.Key(' '); }
  // Runs one use; true when it came back by itself.
  bool Use() {
    return !t.RunUntilEnd([&] { MemoPad(sv, memo); });
  }
  TestRun& Keep(Frame& into) {
    return t.Check([&into](const Frame& f) { into = f; });
  }
  // The user reads a warning or a question before answering it, past the error tune: a key typed
  // before it showed would be dropped.
  TestRun& Read() { return t.Advance(kReadMs); }
  static constexpr std::int64_t kReadMs = 1000;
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
  Read().Key('k');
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

TEST_F(MemoPadTest, MemosWhoseNamesAreNoDosNamesAreListedAndOpened) {
  Make("my notes.pad", "my notes\r\n");
  Make("a+b.pad", "sum\r\n");
  Make("averyveryverylongfilename.pad", "long one\r\n");
  Frame list, moved, back, loaded;
  t.Enter();  // *.pad
  Keep(list);
  t.Press(scan::kDown);
  Keep(moved);
  t.Press(scan::kUp);
  Keep(back);
  t.Press(scan::kDown).Enter();
  Keep(loaded);
  t.Esc().Esc();
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(list, 7).find("3 file(s) found"), std::string::npos);
  EXPECT_EQ(FrameRow(list, 10).substr(7, 12), "a+b.pad     ");
  EXPECT_EQ(FrameRow(list, 11).substr(7, 12), "averyveryve\xAF") << "cut to its slot, with the mark";
  EXPECT_EQ(FrameRow(list, 12).substr(7, 12), "my notes.pad");
  EXPECT_EQ(FrameRow(moved, 19).substr(6, 41), "Filename : averyveryverylongfilename.pad ") << "shown whole";
  EXPECT_EQ(FrameRow(back, 19).substr(6, 41), "Filename : a+b.pad                       ") << "the longer name cleared";
  EXPECT_EQ(FrameRow(loaded, 5).substr(4, 8), "long one") << "opened whole";

  // Typed, a name that exists opens that file; saved under its own name, it is replaced without a
  // question, being the file the memo came from.
  Frame typed;
  Pick("my notes.pad");
  Keep(typed);
  t.Type("+ ").Esc().Enter();
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_EQ(FrameRow(typed, 5).substr(4, 8), "my notes");
  EXPECT_EQ(Saved("my notes.pad")[0], "+ my notes");
}

TEST_F(MemoPadTest, ASaveOverAFileTheMemoWasNotLoadedFromAsksFirst) {
  Make("OLD.pad", "the old memo\r\n");
  Frame asked;
  std::string afterNo;
  Named("new").Type("new text").Esc();
  t.Alt('c').Type("old").Enter();
  Keep(asked);
  Read().Key('n');  // not replaced: the prompt again
  t.Check([&afterNo](const Frame&) { afterNo = Contents("OLD.pad"); });
  t.Alt('c').Type("old").Enter();
  Read().Key('y');
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(asked, 25).find("OLD.pad ALREADY EXISTS. REPLACE IT (Y/N)?"), std::string::npos)
      << FrameRow(asked, 25);
  EXPECT_EQ(afterNo, "the old memo\r\n");
  EXPECT_EQ(Saved("OLD.pad")[0], "new text");
}

TEST_F(MemoPadTest, ALoadedLineTooLongAfterALineThatTookOneWordIsBrokenToo) {
  std::string first;
  for (int i = 0; i < 11; ++i) first += std::string(i == 0 ? "" : " ") + "abcd";
  first += " xyz";  // 58 columns: "a" from the next line fits, nothing more
  std::string second = "a";
  for (int i = 0; i < 18; ++i) second += " wxyz";
  Make("PULL.TXT", first + "\r\n" + second + "\r\n");
  Pick("PULL.TXT").Esc().Enter();
  Saved();
  ASSERT_TRUE(Use());
  const Lines lines = Saved("PULL.pad");
  EXPECT_EQ(lines[0], first + " a");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 60u) << line;
  EXPECT_EQ(lines[1].substr(0, 9), "wxyz wxyz");
}

// A word longer than the margin (an address) is broken without a blank on load; typing before the
// break carries its tail on without one either, so the address stays as typed.
TEST_F(MemoPadTest, AnAddressLongerThanTheMarginStaysWholeWhenEditedBeforeItsBreak) {
  const std::string url = "https://example.com/" + std::string(70, 'p');
  Make("URL.TXT", "see " + url + "\r\nnext line\r\n");
  Pick("URL.TXT").Press(scan::kDown);
  for (int i = 0; i < 4; ++i) t.Press(scan::kRight);
  t.Type("s").Esc().Enter();
  Saved();
  ASSERT_TRUE(Use());
  const Lines lines = Saved("URL.pad");
  EXPECT_EQ(lines[0], "see");
  EXPECT_EQ(lines[1].size(), 60u);
  EXPECT_EQ(lines[1] + lines[2], "httpss://example.com/" + std::string(70, 'p') + " next line");
}

TEST_F(MemoPadTest, TextsThatWrapToMoreThanTwoHundredLinesAreTooLarge) {
  // Indented lines are paragraphs of their own: each of 100 columns wraps to two lines.
  std::string line = " ";
  while (line.size() < 95) line += "word ";
  line += "last";
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += line + "\r\n";
  Make("FITS.TXT", hundred);
  Make("WIDE.TXT", hundred + line + "\r\n");
  Make("HUGE.TXT", std::string(64000, 'x') + "\r\n");  // fits the string space, not 200 lines of 60
  Pick("FITS.TXT").Esc().Esc();
  ASSERT_TRUE(Use());
  EXPECT_EQ(memo.record.lineCount, 200) << "exactly full";
  for (const char* name : {"WIDE.TXT", "HUGE.TXT"}) {
    memo = MemoPadState{};
    Frame refused;
    Pick(name);
    Keep(refused);
    Read().Key('k');
    ASSERT_TRUE(Use()) << name;
    EXPECT_EQ(FrameRow(refused, 1).substr(0, 27), "FILE TOO LARGE FOR MEMO-PAD") << name;
    EXPECT_EQ(FrameRow(refused, 24).substr(59, 13), "PRESS ANY KEY") << name;
  }
  EXPECT_FALSE(fs::exists("WIDE.pad"));
  EXPECT_FALSE(fs::exists("HUGE.pad"));
}

// --- saving refused or failing: the user is told and asked again ---------------------------------

TEST_F(MemoPadTest, ANameWithAFolderInItIsRefusedAndAskedAgain) {
  fs::create_directory("sub");
  Frame refused;
  Fresh().Type("kept").Esc();
  t.Alt('c').Type("sub/x").Enter();
  Keep(refused);
  Read().Key(' ');  // the message is read; the prompt again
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
  Read().Key(' ');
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
    run.Advance(kReadMs).Key(' ').Esc();  // then give up
    if (run.RunUntilEnd([&] { MemoPad(services, state); })) return "the memo pad waited for more keys";
    const std::string row = FrameRow(failed, 25);
    if (row.find("NOT SAVED: Permission denied") == std::string::npos) return "row 25 said [" + row + "]";
    return "";
  });
  EXPECT_EQ(complaint, "");
  EXPECT_EQ(Contents("MEMO.pad"), "the old memo\r\n");
}

// Every name the save takes can be listed and opened again: a drive, a folder, wildcards and control
// characters are refused, blanks around the name are dropped, and nothing comes to a hidden ".pad".
TEST_F(MemoPadTest, SaveNamesThatCouldNotBeOpenedAgainAreRefused) {
  Make("B.pad", "unrelated\r\n");
  Make("a\x01" "b.pad", "odd\r\n");  // a name with a control character, from elsewhere
  std::vector<Frame> refused(3);
  Named("x").Type("kept").Esc();
  for (std::size_t i = 0; i < 3; ++i) {
    t.Alt('c').Type(std::vector<std::string>{"a:b", "no*", "a?b"}[i]).Enter();
    Keep(refused[i]);
    Read().Key(' ');
  }
  t.Alt('c').Type(" ab ").Enter();
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(refused[0], 25).find("CANNOT HOLD :, WHICH NAMES A DRIVE"), std::string::npos) << FrameRow(refused[0], 25);
  EXPECT_NE(FrameRow(refused[1], 25).find("CANNOT HOLD * OR ?"), std::string::npos) << FrameRow(refused[1], 25);
  EXPECT_NE(FrameRow(refused[2], 25).find("CANNOT HOLD * OR ?"), std::string::npos) << FrameRow(refused[2], 25);
  EXPECT_EQ(Contents("B.pad"), "unrelated\r\n") << "the drive letter never lands on another file";
  EXPECT_EQ(Saved("AB.pad")[0], "kept");

  Frame control;
  memo = MemoPadState{};
  Pick("a?b.pad").Esc().Enter();  // proposed as it is: a, code 1, b
  Keep(control);
  Read().Key(' ').Esc();
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(control, 25).find("CANNOT HOLD A CONTROL CHARACTER"), std::string::npos) << FrameRow(control, 25);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"AB.pad", "B.pad", "a\x01" "b.pad"}));
}

TEST_F(MemoPadTest, AReadOnlyMemoIsKeptAndTheUserTold) {
  Make("RO.pad", "read only\r\n");
  fs::permissions("RO.pad", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Frame failed;
  Pick("RO.pad").Type("x").Esc();
  t.Enter();  // the proposed RO
  Keep(failed);
  Read().Key(' ');
  t.Alt('c').Type("copy").Enter();
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(failed, 25).find("NOT SAVED: RO.pad IS READ-ONLY. TRY ANOTHER NAME, OR ESC."), std::string::npos)
      << FrameRow(failed, 25);
  EXPECT_EQ(Contents("RO.pad"), "read only\r\n");
  EXPECT_EQ(Saved("COPY.pad")[0], "xread only");
}

TEST_F(MemoPadTest, AMemoThatIsALinkIsSavedThroughIt) {
  fs::create_directory("real");
  Make("real/NOTES.pad", "linked\r\n");
  fs::create_symlink("real/NOTES.pad", "LINK.pad");
  Pick("LINK.pad").Type("> ").Esc().Enter();  // its own name: no question
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_TRUE(fs::is_symlink("LINK.pad"));
  EXPECT_EQ(Saved("real/NOTES.pad")[0], "> linked");
}

// Keys typed on before a save fails (Enter pressed twice, a name typed on) are no answer to the
// warning: it stays until a key is pressed once it shows, and the replace question likewise.
TEST_F(MemoPadTest, KeysTypedAheadOfAWarningDoNotAnswerIt) {
  fs::create_directory("TAKEN.pad");
  Make("OLD.pad", "the old memo\r\n");
  Frame failed, asked;
  Named("taken").Type("precious").Esc();
  t.Enter().Enter().Type("y");  // the proposed TAKEN, a folder; then keys on, unseen
  Read();
  Keep(failed);
  t.Key(' ');
  t.Alt('c').Type("old").Enter().Type("y");  // a "y" typed before the question shows
  Read();
  Keep(asked);
  t.Key('n');
  t.Esc();
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(failed, 25).find("NOT SAVED: Is a directory"), std::string::npos) << FrameRow(failed, 25);
  EXPECT_NE(FrameRow(asked, 25).find("OLD.pad ALREADY EXISTS. REPLACE IT (Y/N)?"), std::string::npos)
      << FrameRow(asked, 25);
  EXPECT_EQ(Contents("OLD.pad"), "the old memo\r\n") << "the typed-ahead y replaced nothing";
  EXPECT_TRUE(fs::is_directory("TAKEN.pad"));
}

TEST_F(MemoPadTest, AFifoIsNeitherOpenedNorReplaced) {
  ASSERT_EQ(mkfifo("PIPE.pad", 0600), 0);
  Frame failed;
  Named("PIPE.pad").Type("text").Esc();  // nobody writes to it: opened, it would wait for ever
  t.Enter();
  Keep(failed);
  Read().Key(' ');
  t.Alt('c').Type("other").Enter();
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(failed, 25).find("NOT SAVED: not an ordinary file."), std::string::npos) << FrameRow(failed, 25);
  EXPECT_EQ(fs::status("PIPE.pad").type(), fs::file_type::fifo);
  EXPECT_EQ(Saved("OTHER.pad")[0], "text");
}

// After a failed save the prompt's row is the prompt again, whole: nothing of the message stays, and
// the memo screen's cells at its end come back.
TEST_F(MemoPadTest, AfterAFailedSaveThePromptRowIsDrawnAgainWhole) {
  fs::create_directory("TAKEN.pad");
  Frame first, again;
  Named("taken").Type("text").Esc();
  Keep(first);
  t.Enter();  // the proposed TAKEN: a folder
  Read().Key(' ');
  Keep(again);
  t.Esc();
  ASSERT_TRUE(Use());
  for (int col = 1; col <= kColumns; ++col) {
    const Cell was = first.cells[24 * kColumns + col - 1], now = again.cells[24 * kColumns + col - 1];
    EXPECT_EQ(now, was) << "column " << col;
  }
}

TEST_F(MemoPadTest, ASaveRemovesWhatAKilledSaveLeftInTheFolder) {
  Make(".corvane-save-Zx81aB", "half a memo");
  Named("memo").Type("whole").Esc().Enter();
  Saved();
  ASSERT_TRUE(Use());
  EXPECT_FALSE(fs::exists(".corvane-save-Zx81aB"));
  EXPECT_EQ(Saved("memo.pad")[0], "whole");
}

// --- files the memo pad cannot show as they are ---------------------------------------------------

TEST_F(MemoPadTest, CharactersOutsideThePageAreAnnouncedBeforeEditing) {
  const std::string original = "price 5 \xE2\x82\xAC\r\n";
  Make("EURO.TXT", original);
  Frame told;
  Pick("EURO.TXT");
  Keep(told);
  Read().Esc();  // do not edit
  ASSERT_TRUE(Use());
  EXPECT_NE(FrameRow(told, 1).find("HOLDS 1 CHARACTER(S)"), std::string::npos) << FrameRow(told, 1);
  EXPECT_EQ(Contents("EURO.TXT"), original);
  EXPECT_FALSE(fs::exists("EURO.pad"));

  Pick("EURO.TXT");
  Read().Key(' ').Esc().Enter();  // edit it after all, and save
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
  Read().Key(' ').Esc().Enter();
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
    run.Advance(kReadMs).Key(' ');
    if (run.RunUntilEnd([&] { MemoPad(services, state); })) return "the memo pad went on to edit";
    if (FrameRow(told, 1).find("CANNOT BE READ: Permission denied") == std::string::npos) {
      return "row 1 said [" + FrameRow(told, 1) + "]";
    }
    return "";
  });
  EXPECT_EQ(complaint, "");
}

// The terminal hangs up, or the program is told to end, while a memo is edited: the host's wait
// unwinds the memo pad, which keeps the memo as the help key does; the next start of the memo pad,
// in a run of its own, says where it went, once.
TEST_F(MemoPadTest, AnEndAskedForWhileEditingKeepsTheMemoAndTheNextStartSaysSo) {
  for (const int sig : {SIGHUP, SIGTERM}) {
    memo = MemoPadState{};
    Fresh().Type("half a thought");
    t.host.EndRequest(sig);
    int ended = 0;
    try {
      MemoPad(sv, memo);
    } catch (const EndRequested& end) {
      ended = end.signal;
    }
    EXPECT_EQ(ended, sig);
    EXPECT_EQ(t.host.EndHolds(), 0) << "the hold goes with the memo pad";
    EXPECT_EQ(Saved("RECOV001.pad")[0], "half a thought");

    memo = MemoPadState{};  // the next run of the program
    Frame told, after;
    Keep(told);
    Read().Key(' ');
    Named("none").Esc().Esc();
    ASSERT_TRUE(Use());
    EXPECT_EQ(FrameRow(told, 1).substr(0, 42), "YOUR UNSAVED MEMO WAS KEPT AS RECOV001.pad") << FrameRow(told, 1);
    memo = MemoPadState{};
    Keep(after);
    Named("none").Esc().Esc();
    ASSERT_TRUE(Use());
    EXPECT_EQ(FrameRow(after, 1).find("YOUR UNSAVED MEMO"), std::string::npos) << "said once";
    fs::remove("RECOV001.pad");
  }
  // An end asked for with nothing edited keeps nothing.
  memo = MemoPadState{};
  Fresh();
  t.host.EndRequest(SIGTERM);
  EXPECT_THROW(MemoPad(sv, memo), EndRequested);
  EXPECT_FALSE(fs::exists("RECOV001.pad"));
  EXPECT_FALSE(fs::exists(".corvane-memo-kept"));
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
