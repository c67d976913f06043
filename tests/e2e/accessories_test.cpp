// The desk accessories on a real terminal: the calendar from F6 over the main menu, and the
// calculator from F5 with its tape printed to a file.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/corvane_session.h"

namespace corvane::testing {
namespace {

// The program in its folder, its printer a file there, with a way back out through the menu.
class Program : public CorvaneSession {
 public:
  explicit Program(const TempFolder& dir)
      : CorvaneSession(dir, {.printer = dir.path() / "tape.txt", .noModem = true}), tape_(dir.path() / "tape.txt") {}

  const std::filesystem::path& tape() const { return tape_; }

 private:
  std::filesystem::path tape_;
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
  TempFolder dir("corvane-e2e-acc");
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
  TempFolder dir("corvane-e2e-acc");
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
