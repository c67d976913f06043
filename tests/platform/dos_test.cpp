// The disk services: DOS wildcard matching and file search in real directories.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "store/card_store_process.h"
#include "platform/dos.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(WildcardMatchTest, DosSemantics) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const std::vector<Case> cases = {
      {"*.*", "MEMOPAD.PAD", true},
      {"*.*", "README", true},  // no extension still matches *.*
      {"*.pad", "Memopad.PAD", true},
      {"*.PAD", "notes.pad", true},
      {"*.pad", "notes.txt", false},
      {"*.pad", "pad", false},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"MEMO?.PAD", "MEMO.PAD", true},
      {"MEMO?.PAD", "MEMO1.PAD", true},
      {"MEMO?.PAD", "MEMO12.PAD", false},
      {"M*D.PAD", "MEMOPAD.PAD", true},  // '*' takes the rest of the part: the D is never looked at
      {"M*D.PAD", "MX.PAD", true},
      {"??.*", "AB.C", true},
      {"??.*", "ABC.C", false},
      {"*.?", "A.B", true},
      {"*.?", "A.BC", false},
      {"*.", "README", true},
      {"*.", "READ.ME", false},
      {"LETTER.TXT", "letter.txt", true},
      // Names that are no 8.3 names match part for part, split at their last full stop.
      {"*.*", "TOOLONGNAME.TXT", true},
      {"*.*", "A.TEXT", true},
      {"*.*", "A.B.C", true},
      {"*.*", ".hidden", true},
      {"*.*", "two words.txt", true},
      {"*.pad", "my notes.pad", true},
      {"*.pad", "a+b.pad", true},
      {"*.pad", "a.b.pad", true},
      {"*.pad", "averyveryverylongfilename.PAD", true},
      {"*.pad", "notes.pad.bak", false},
      {"*.pad", "a+b", false},
      {"*", "two words.txt", false},
      {"*", "two words", true},
      {"AVERY*NAME.PAD", "averyveryverylongfilename.pad", true},
      {"AVERY*NAME.PAD", "averyveryverylongfilenames.pad", false},
      {"my notes.pad", "MY NOTES.PAD", true},
      {"my?notes.pad", "my notes.pad", true},
      {"a+b??.pad", "a+b.pad", true},  // '?' at the end of a part may match nothing
      {"a?b.pad", "ab.pad", false},
      {"a+b.pad", "a+bc.pad", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

class FindFilesTest : public ::testing::Test {
 protected:
  FindFilesTest() : dir_(here_.path()) {}
  static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

  testing::CurrentFolder here_{"corvane-dos"};
  fs::path dir_;
  Dos dos;
};

TEST_F(FindFilesTest, FindsOrdinaryFilesWithoutRegardToCaseWhateverTheirNames) {
  Touch("Memopad.pad");
  Touch("NOTES.PAD");
  Touch("letter.txt");
  Touch("averyverylongname.pad");  // no DOS name, listed all the same
  Touch("a.b.pad");
  Touch("my notes.pad");
  Touch("back\\slash.pad");  // would be read as a folder: left out
  Touch("blank.pad ");        // the picker's names lose trailing blanks: left out
  fs::create_directory("DIR.PAD");  // directories never match
  fs::create_symlink("NOTES.PAD", "LINK.PAD");  // a link to a file counts as the file
  fs::create_symlink("nowhere", "BROKEN.PAD");
  mkfifo("PIPE.PAD", 0600);
  EXPECT_EQ(dos.FindFiles("*.pad"), (std::vector<std::string>{"LINK.PAD", "Memopad.pad", "NOTES.PAD", "a.b.pad",
                                                              "averyverylongname.pad", "my notes.pad"}));
  EXPECT_EQ(dos.FindFiles("*.*").size(), 7u);
  EXPECT_EQ(dos.FindFiles("MEMOPAD.PAD"), (std::vector<std::string>{"Memopad.pad"}));
  EXPECT_TRUE(dos.FindFiles("*.doc").empty());
}

TEST_F(FindFilesTest, PathPartsRelativeAndAbsolute) {
  fs::create_directory("sub");
  Touch("sub/ONE.PAD");
  Touch("TOP.PAD");
  EXPECT_EQ(dos.FindFiles("sub\\*.PAD"), (std::vector<std::string>{"ONE.PAD"}));
  EXPECT_EQ(dos.FindFiles("sub/*.pad"), (std::vector<std::string>{"ONE.PAD"}));
  EXPECT_EQ(dos.FindFiles((dir_ / "sub" / "*.pad").string()), (std::vector<std::string>{"ONE.PAD"}));
  EXPECT_EQ(dos.FindFiles("C:*.PAD"), (std::vector<std::string>{"TOP.PAD"}));
}

TEST_F(FindFilesTest, ErrorsGiveAnEmptyList) {
  EXPECT_TRUE(dos.FindFiles("missing/*.*").empty());
  EXPECT_TRUE(dos.FindFiles("").empty());
  EXPECT_TRUE(dos.FindFiles("sub/").empty());
  Touch("plain");
  EXPECT_TRUE(dos.FindFiles("plain/*.*").empty());  // not a directory
}

// --- files ---------------------------------------------------------------------------------------

std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FolderNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FindFilesTest, ReadFileWholeOrNot) {
  std::ofstream("memo.txt") << "abc";
  const Dos::FileRead ok = dos.ReadFile("memo.txt", 3);
  EXPECT_EQ(ok.status, Dos::FileRead::Status::Ok);
  EXPECT_EQ(ok.bytes, "abc");
  EXPECT_EQ(dos.ReadFile("memo.txt", 2).status, Dos::FileRead::Status::TooLarge);
  const Dos::FileRead missing = dos.ReadFile("nothing.txt", 100);
  EXPECT_EQ(missing.status, Dos::FileRead::Status::Failed);
  EXPECT_EQ(missing.error, "No such file or directory");
  fs::create_directory("folder");
  EXPECT_EQ(dos.ReadFile("folder", 100).status, Dos::FileRead::Status::Failed);
}

// Names are the system's text (code page 437) in the program and UTF-8 on the disk: É is byte 0x90
// on the PC and "\xC3\x89" in the folder. A name the code page cannot hold, or one that is not UTF-8,
// is never listed, so nothing picked from the list names another file.
TEST_F(FindFilesTest, NamesAreTheCodePageInsideAndUtf8OnTheDisk) {
  Touch("\xC3\x89T\xC3\x89.pad");    // ÉTÉ.pad
  Touch("\xE2\x82\xAC.pad");          // €.pad: no such character in the code page
  Touch("\xFF.pad");                  // not UTF-8
  Touch("\xE2\x98\xBA.pad");          // ☺.pad: the symbol of code 1, which the name would turn into
  EXPECT_EQ(dos.FindFiles("*.pad"), (std::vector<std::string>{"\x90T\x90.pad"}));
  EXPECT_EQ(dos.ReadFile("\x90T\x90.pad", 10).status, Dos::FileRead::Status::Ok);
  EXPECT_EQ(dos.ExistingSpelling("\x90t\x90.PAD"), "\x90T\x90.pad");
  EXPECT_EQ(dos.ReplaceFile("\x82T\x82.pad", "summer"), "");  // éTé
  EXPECT_EQ(Contents("\xC3\xA9T\xC3\xA9.pad"), "summer");
  bool existed = false;
  EXPECT_EQ(dos.CreateNewFile("\x9B.pad", "cent", existed), "");  // ¢
  EXPECT_EQ(Contents("\xC2\xA2.pad"), "cent");
}

TEST_F(FindFilesTest, ReplaceFileKeepsThePermissionsAndLeavesNothingBehind) {
  EXPECT_EQ(dos.ReplaceFile("NEW.pad", "first"), "");
  EXPECT_EQ(Contents("NEW.pad"), "first");
  fs::permissions("NEW.pad", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(dos.ReplaceFile("NEW.pad", "second"), "");
  EXPECT_EQ(Contents("NEW.pad"), "second");
  EXPECT_EQ(fs::status("NEW.pad").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"NEW.pad"}));
}

TEST_F(FindFilesTest, AReplaceThatFailsLeavesTheOldFileAndNoLeftovers) {
  fs::create_directory("TAKEN.pad");
  std::ofstream("TAKEN.pad/inside") << "kept";
  EXPECT_NE(dos.ReplaceFile("TAKEN.pad", "new"), "") << "a folder of that name is not replaced";
  EXPECT_EQ(Contents("TAKEN.pad/inside"), "kept");
  EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"TAKEN.pad"}));
  EXPECT_EQ(dos.ReplaceFile("missing/X.pad", "new"), "No such file or directory");
}

TEST_F(FindFilesTest, AReplaceInAReadOnlyFolderSaysWhyAndKeepsTheOldFile) {
  fs::create_directory("locked");
  std::ofstream("locked/MEMO.pad") << "old";
  fs::permissions(dir_, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  fs::permissions("locked", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions("locked/MEMO.pad", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const std::string path = (dir_ / "locked" / "MEMO.pad").string();
  EXPECT_EQ(testing::RunAsOrdinaryUser([&]() -> std::string {
              const std::string error = Dos().ReplaceFile(path, "new");
              return error == "Permission denied" ? "" : "the save said [" + error + "]";
            }),
            "");
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(FolderNames(dir_ / "locked"), (std::vector<std::string>{"MEMO.pad"}));
}

// A file of another user's that this user may not write is not replaced by a save that a folder
// open to everyone would let through with a rename.
TEST_F(FindFilesTest, AFileThisUserMayNotWriteIsReadOnlyInAFolderOpenToAll) {
  fs::create_directory("shared");
  std::ofstream("shared/THEIRS.pad") << "theirs";
  fs::permissions(dir_, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  fs::permissions("shared", fs::perms::all);
  fs::permissions("shared/THEIRS.pad", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const std::string path = (dir_ / "shared" / "THEIRS.pad").string();
  EXPECT_EQ(testing::RunAsOrdinaryUser([&]() -> std::string {
              Dos other;
              if (!other.ReadOnly(path)) return "the file was not taken as read-only";
              const std::string error = other.ReplaceFile(path, "new");
              return error == "the file is read-only" ? "" : "the save said [" + error + "]";
            }),
            "");
  EXPECT_EQ(Contents(path), "theirs");
  EXPECT_EQ(FolderNames(dir_ / "shared"), (std::vector<std::string>{"THEIRS.pad"}));
}

TEST_F(FindFilesTest, ALinkIsWrittenThroughAndStaysALink) {
  fs::create_directory("real");
  std::ofstream("real/NOTES.pad") << "old";
  fs::create_symlink("real/NOTES.pad", "NOTES.pad");
  fs::create_symlink("NOTES.pad", "AGAIN.pad");  // a link to the link
  EXPECT_EQ(dos.ReplaceFile("AGAIN.pad", "new"), "");
  EXPECT_TRUE(fs::is_symlink("NOTES.pad"));
  EXPECT_TRUE(fs::is_symlink("AGAIN.pad"));
  EXPECT_EQ(Contents("real/NOTES.pad"), "new");
  EXPECT_EQ(FolderNames(dir_ / "real"), (std::vector<std::string>{"NOTES.pad"}));
  EXPECT_EQ(dos.Identity("NOTES.pad"), dos.Identity("real/NOTES.pad"));
  fs::create_symlink("real/LATER.pad", "LATER.pad");  // leads nowhere yet: the save makes its file
  EXPECT_EQ(dos.ReplaceFile("LATER.pad", "made"), "");
  EXPECT_TRUE(fs::is_symlink("LATER.pad"));
  EXPECT_EQ(Contents("real/LATER.pad"), "made");
}

TEST_F(FindFilesTest, NeitherAReadOnlyFileNorAFolderFifoOrDeviceIsReplacedOrRead) {
  std::ofstream("LOCKED.pad") << "keep";
  fs::permissions("LOCKED.pad", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(dos.ReadOnly("LOCKED.pad"));
  EXPECT_EQ(dos.ReplaceFile("LOCKED.pad", "lost"), "the file is read-only");
  EXPECT_EQ(Contents("LOCKED.pad"), "keep");
  ASSERT_EQ(mkfifo("PIPE.pad", 0600), 0);
  fs::create_directory("DIR.pad");
  fs::create_symlink("/dev/null", "NULL.pad");
  for (const char* name : {"PIPE.pad", "DIR.pad", "NULL.pad"}) {
    EXPECT_EQ(dos.Kind(name), Dos::PathKind::Other) << name;
    EXPECT_FALSE(dos.ReplaceFile(name, "new").empty()) << name;
    // Opening a FIFO nobody writes would wait: the read looks before it opens.
    EXPECT_EQ(dos.ReadFile(name, 100).status, Dos::FileRead::Status::Failed) << name;
  }
  EXPECT_EQ(dos.ReplaceFile("PIPE.pad", "new"), "not an ordinary file");
  EXPECT_EQ(dos.ReplaceFile("DIR.pad", "new"), "Is a directory");
  EXPECT_EQ(fs::status("PIPE.pad").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink("NULL.pad"));
  EXPECT_EQ(dos.Kind("LOCKED.pad"), Dos::PathKind::Ordinary);
  EXPECT_EQ(dos.Kind("NONE.pad"), Dos::PathKind::Missing);
  EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"DIR.pad", "LOCKED.pad", "NULL.pad", "PIPE.pad"}));
}

// A save killed part way leaves its new file; the next save in the folder removes it, but never the
// file of a save that is still running (which holds it locked).
TEST_F(FindFilesTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
  std::ofstream(".corvane-save-Ab12Cd") << "half a memo";
  std::ofstream(".corvane-save-Running") << "being written";
  const int running = ::open(".corvane-save-Running", O_RDONLY);
  ASSERT_GE(running, 0);
  ASSERT_EQ(::flock(running, LOCK_EX), 0);
  fs::create_directory("sub");
  std::ofstream("sub/.corvane-save-Other1") << "another folder's";
  EXPECT_EQ(dos.ReplaceFile("MEMO.pad", "new"), "");
  EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{".corvane-save-Running", "MEMO.pad", "sub"}));
  EXPECT_TRUE(fs::exists("sub/.corvane-save-Other1")) << "only the folder of the save is tidied";
  ::close(running);
  EXPECT_EQ(dos.ReplaceFile("MEMO.pad", "newer"), "");
  EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"MEMO.pad", "sub"}));
}

TEST_F(FindFilesTest, CreateNewFileNeverWritesOverAFile) {
  bool existed = true;
  EXPECT_EQ(dos.CreateNewFile("R.pad", "one", existed), "");
  EXPECT_FALSE(existed);
  EXPECT_NE(dos.CreateNewFile("R.pad", "two", existed), "");
  EXPECT_TRUE(existed);
  EXPECT_EQ(Contents("R.pad"), "one");
}

TEST_F(FindFilesTest, ExistingSpellingFollowsTheDiskWhenItIsClear) {
  std::ofstream("NOTES.pad") << "x";
  fs::create_directory("sub");
  std::ofstream("sub/Letter.PAD") << "x";
  std::ofstream("a.pad") << "x";
  std::ofstream("A.PAD") << "x";
  EXPECT_EQ(dos.ExistingSpelling("notes.PAD"), "NOTES.pad");
  EXPECT_EQ(dos.ExistingSpelling("NOTES.pad"), "NOTES.pad");
  EXPECT_EQ(dos.ExistingSpelling("sub/LETTER.pad"), "sub/Letter.PAD");
  EXPECT_EQ(dos.ExistingSpelling("A.pad"), "A.pad") << "two files would do: the name as given";
  EXPECT_EQ(dos.ExistingSpelling("NEW.pad"), "NEW.pad");
  EXPECT_EQ(Dos::HostPath("C:SUB\\X.PAD"), "SUB/X.PAD");
  EXPECT_EQ(Dos::HostPath("C:\\SUB\\X.PAD"), "/SUB/X.PAD");
}

TEST_F(FindFilesTest, CurrentDirectoryAndVersion) {
  EXPECT_EQ(fs::canonical(dos.CurrentDirectory()), fs::canonical(dir_));
  EXPECT_EQ(dos.Version(), 500);
}

}  // namespace
}  // namespace corvane
