// The disk services: DOS wildcard matching and file search in real directories.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/dos.h"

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
      {"*.*", "TOOLONGNAME.TXT", false},  // not an 8.3 name: never matches
      {"*.*", "A.TEXT", false},
      {"*.*", "A.B.C", false},
      {"*.*", ".hidden", false},
      {"*.*", "two words.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

class FindFilesTest : public ::testing::Test {
 protected:
  FindFilesTest() : old_(fs::current_path()) {
    std::string templ = (fs::temp_directory_path() / "corvane-dos-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    fs::current_path(dir_);
  }
  ~FindFilesTest() override {
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(dir_, ec);
  }
  static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

  fs::path old_, dir_;
  Dos dos;
};

TEST_F(FindFilesTest, FindsOrdinaryFittingFilesWithoutRegardToCase) {
  Touch("Memopad.pad");
  Touch("NOTES.PAD");
  Touch("letter.txt");
  Touch("averyverylongname.pad");  // does not fit a DOS name: left out
  Touch("a.b.pad");
  fs::create_directory("DIR.PAD");  // directories never match
  fs::create_symlink("NOTES.PAD", "LINK.PAD");  // a link to a file counts as the file
  fs::create_symlink("nowhere", "BROKEN.PAD");
  EXPECT_EQ(dos.FindFiles("*.pad"), (std::vector<std::string>{"LINK.PAD", "Memopad.pad", "NOTES.PAD"}));
  EXPECT_EQ(dos.FindFiles("*.*").size(), 4u);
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

TEST_F(FindFilesTest, CurrentDirectoryAndVersion) {
  EXPECT_EQ(fs::canonical(dos.CurrentDirectory()), fs::canonical(dir_));
  EXPECT_EQ(dos.Version(), 500);
}

}  // namespace
}  // namespace corvane
