// The menu on a real terminal: start, the pull-downs by arrows and by the mouse, help, the running
// clock, and Quit giving the shell back its terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/corvane_session.h"

namespace corvane::testing {
namespace {

// An SGR mouse report for a cell (1-based), left button.
std::string Left(int row, int col, bool release) {
  return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + (release ? "m" : "M");
}
void Click(TmuxSession& s, int row, int col) {
  s.SendLiteral(Left(row, col, false));
  s.SendLiteral(Left(row, col, true));
}

std::string Row(TmuxSession& s, int row) {
  const auto rows = s.Capture();
  return row - 1 < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)] : std::string();
}

// The clock on the status line: the eight characters of hh:mm:ss on row 20.
std::string ClockText(TmuxSession& s) {
  const std::string row = Row(s, 20);
  const auto colon = row.rfind(':');
  return colon == std::string::npos || colon < 5 ? std::string() : row.substr(colon - 5, 8);
}

TEST(MenuOnTerminal, ArrowsMouseHelpAndQuit) {
  TempFolder dir("corvane-e2e-menu");
  CorvaneSession c(dir, {.exitLine = "MENU-DONE"});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  EXPECT_NE(Row(s, 1).find("   |||   Create    Look-up    Browse     Edit     Reports    UTILITIES    Quit"),
            std::string::npos)
      << Row(s, 1);
  EXPECT_TRUE(s.WaitFor(" There are  0  records in data-base. "));

  // The arrows: Look-up's pull-down, then round past the first title to the last.
  s.SendKeys({"Right", "Right"});
  ASSERT_TRUE(s.WaitFor("STREET ADDRESS")) << s.Screen();
  s.SendKeys({"Left", "Left", "Left"});
  ASSERT_TRUE(s.WaitFor("Return to DOS")) << s.Screen();
  EXPECT_TRUE(s.WaitUntil([&] { return s.Screen().find("STREET ADDRESS") == std::string::npos; }));
  // The highlighted title is light grey on black in a bar of light grey on blue.
  const std::string bar = s.CaptureEscapes().front();
  EXPECT_NE(bar.find("\x1b[40m  Quit"), std::string::npos) << bar;
  EXPECT_NE(bar.find("\x1b[44m"), std::string::npos) << bar;

  // The mouse: a click on " Create " opens it; a click outside cancels.
  Click(s, 1, 12);
  ASSERT_TRUE(s.WaitFor("Write new record")) << s.Screen();
  Click(s, 18, 40);
  EXPECT_TRUE(s.WaitUntil([&] { return s.Screen().find("Write new record") == std::string::npos; })) << s.Screen();

  // The clock runs while the menu waits.
  const std::string before = ClockText(s);
  ASSERT_EQ(before.size(), 8u) << Row(s, 20);
  EXPECT_TRUE(s.WaitUntil([&] { return ClockText(s) != before; }, std::chrono::milliseconds(5000)))
      << "the clock stayed at " << before;

  // Help, and back to the main menu.
  s.SendKeys({"F1"});
  ASSERT_TRUE(s.WaitFor("Corvane is a card file designed")) << s.Screen();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitFor("records in data-base.")) << s.Screen();

  // Quit by the mouse: the title, then its item.
  Click(s, 1, 76);
  ASSERT_TRUE(s.WaitFor("Return to DOS")) << s.Screen();
  Click(s, 3, 70);
  ASSERT_TRUE(s.WaitFor("MENU-DONE status=0")) << s.Screen();

  // The shell has a clean terminal: the program's screen is gone, the alternate screen left, mouse
  // reporting off and the cursor shown.
  const std::string screen = s.Screen();
  EXPECT_EQ(screen.find("records in data-base."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\xE2\x96\x91"), std::string::npos) << "shade left on the screen";
  const std::string raw = s.Raw();
  const auto lastEnter = raw.rfind("\x1b[?1049h");
  ASSERT_NE(lastEnter, std::string::npos);
  const std::string after = raw.substr(lastEnter);
  EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos) << "the alternate screen was not left";
  EXPECT_NE(after.find("\x1b[?1002l"), std::string::npos) << "mouse reporting was not turned off";
  EXPECT_TRUE(s.Cursor().visible);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "Listings.dat"));
}

TEST(MenuOnTerminal, QuitByKeysReturnsToTheShell) {
  TempFolder dir("corvane-e2e-menu");
  CorvaneSession c(dir, {.exitLine = "MENU-DONE"});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  s.SendKeys({"Left"});
  ASSERT_TRUE(s.WaitFor("Return to DOS")) << s.Screen();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor("MENU-DONE status=0")) << s.Screen();
  EXPECT_EQ(s.Screen().find("Return to DOS"), std::string::npos);
}

}  // namespace
}  // namespace corvane::testing
