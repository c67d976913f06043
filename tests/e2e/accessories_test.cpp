// The desk accessories on a real terminal: the calendar from F6 over the main menu, and the
// calculator from F5 with its tape printed to a file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/tmux_session.h"

namespace corvane::testing {
namespace {

class AccessoriesDir {
 public:
  AccessoriesDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "corvane-e2e-acc-XXXXXX").string();
    if (mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  ~AccessoriesDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  AccessoriesDir(const AccessoriesDir&) = delete;
  AccessoriesDir& operator=(const AccessoriesDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The program in tmux, in a folder of its own, its printer a file there; past the splash screen.
class Program {
 public:
  explicit Program(const AccessoriesDir& dir)
      : tape_(dir.path() / "tape.txt"),
        s_({.command = ShellQuote(std::string(CORVANE_BINARY_DIR) + "/corvane"),
            .workDir = dir.path().string(),
            .env = {{"CORVANE_LPT1", tape_.string()}, {"CORVANE_COM1", (dir.path() / "no-modem").string()}}}) {}

  bool Start() {
    if (!s_.Started() || !s_.WaitFor("Press any Key.")) return false;
    s_.SendKeys({"Space"});
    return s_.WaitFor("records in data-base.");
  }
  TmuxSession& session() { return s_; }
  const std::filesystem::path& tape() const { return tape_; }
  bool Shows(std::string_view text) { return s_.Screen().find(text) != std::string::npos; }
  bool WaitGone(std::string_view text) {
    return s_.WaitUntil([&] { return !Shows(text); });
  }
  // Ends the program through the menu's Quit.
  void Quit() {
    s_.SendKeys({"Left"});
    if (s_.WaitFor("Return to DOS")) s_.SendKeys({"Enter"});
    s_.WaitExit(std::chrono::milliseconds(5000));
  }

 private:
  std::filesystem::path tape_;
  TmuxSession s_;
};

std::string MonthLineToday() {
  static const char* const kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string name = kNames[local.tm_mon];
  name.resize(10, ' ');
  return name + " " + std::to_string(local.tm_year + 1900);
}

TEST(AccessoriesOnATerminal, F6ShowsTheMonthAndAKeyTakesItAway) {
  AccessoriesDir dir;
  ASSERT_FALSE(dir.path().empty());
  Program p(dir);
  ASSERT_TRUE(p.Start());
  const std::string before = p.session().Screen();
  p.session().SendKeys({"F6"});
  ASSERT_TRUE(p.session().WaitFor(" Su Mo Tu We Th Fr Sa"));
  const std::string month = MonthLineToday();
  EXPECT_TRUE(p.session().WaitFor(month)) << p.session().Screen();
  const std::vector<std::string> rows = p.session().Capture();
  ASSERT_GE(rows.size(), 15u);
  // The sheet at row 3, column 20: its frame in the terminal's line-drawing glyphs.
  EXPECT_NE(rows[2].find("\u2554\u2550\u2550"), std::string::npos) << rows[2];
  EXPECT_NE(rows[4].find("\u2560\u2550"), std::string::npos) << rows[4];
  EXPECT_NE(rows[13].find("\u255A\u2550"), std::string::npos) << rows[13];
  // Any key takes it away, and the screen under it is back.
  p.session().SendKeys({"x"});
  ASSERT_TRUE(p.WaitGone("Su Mo Tu"));
  const std::vector<std::string> after = p.session().Capture();
  std::stringstream beforeRows(before);
  std::string line;
  for (int r = 0; r < 15 && std::getline(beforeRows, line); ++r) {
    if (r >= 2) {
      EXPECT_EQ(after[static_cast<std::size_t>(r)], line) << "row " << r + 1;
    }
  }
  p.Quit();
}

TEST(AccessoriesOnATerminal, F5PrintsTheTapeToTheFile) {
  AccessoriesDir dir;
  ASSERT_FALSE(dir.path().empty());
  Program p(dir);
  ASSERT_TRUE(p.Start());
  p.session().SendKeys({"F5"});
  ASSERT_TRUE(p.session().WaitFor("\u2561 Calculator \u255E"));
  EXPECT_TRUE(p.Shows("\u2561 F7 for Printer \u255E"));
  p.session().SendKeys({"F7"});
  ASSERT_TRUE(p.session().WaitFor("\u2561 Print \u255E"));
  p.session().SendLiteral("12.5+7.25");
  p.session().SendKeys({"Enter"});
  ASSERT_TRUE(p.session().WaitFor("(A)nother / (Q)uit"));
  EXPECT_TRUE(p.Shows("=         19.75"));
  p.session().SendKeys({"q"});
  ASSERT_TRUE(p.WaitGone("Calculator \u255E"));
  EXPECT_TRUE(p.Shows("records in data-base."));
  // Closing the calculator ended the print job: the whole tape is in the file.
  // Decimal points at column 22: numbers from column 12, totals from 11, operators at 9.
  const std::string expected = std::string(" \b") +                        // the printer's ready test
                               std::string(19, ' ') + "12.50\r\n" +         // 12.50 at columns 20-24
                               std::string(19, ' ') + "12.50 *\r\n" +
                               std::string(8, ' ') + "+" + std::string(11, ' ') + "7.25\r\n" +
                               std::string(8, ' ') + "=" + std::string(10, ' ') + "19.75 *\r\n";
  EXPECT_TRUE(p.session().WaitUntil([&] { return FileBytes(p.tape()) == expected; })) << FileBytes(p.tape());
  p.Quit();
}

}  // namespace
}  // namespace corvane::testing
