// Corvane itself in the terminals that are not a colour UTF-8 one: without colours (vt100, and
// NO_COLOR), under a locale that is not UTF-8 (the Linux console under LANG=C), under job control
// (Ctrl+Z from an interactive shell, then fg), and in a window too small for its screen.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/corvane_session.h"
#include "support/screen_looks.h"
#include "support/tmux_session.h"

namespace corvane::testing {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// The menu with " Look-up " open, in 0-based cells: its title highlight on row 0, the pull-down's
// frame from column 16 to 33, the highlighted item 1 ("LAST NAME", hot letter 'L' at column 18) on
// row 2 and item 2 below it.
constexpr int kTitleLeft = 17, kTitleRight = 27;
constexpr int kBoxLeft = 17, kBoxRight = 32, kHotLetter = 18;
constexpr int kItemRow = 2, kNextItemRow = 3;

struct TerminalCase {
  const char* name;
  const char* term;
  Env env;
  bool ascii;  // the locale is not UTF-8
};

class MenuInEveryTerminal : public ::testing::TestWithParam<TerminalCase> {};

INSTANTIATE_TEST_SUITE_P(
    Terminals, MenuInEveryTerminal,
    ::testing::Values(TerminalCase{"vt100", "vt100", {}, false},
                      TerminalCase{"NoColor", "xterm-256color", {{"NO_COLOR", "1"}}, false},
                      TerminalCase{"LinuxConsoleUnderLangC", "linux", {{"LC_ALL", "C"}, {"LANG", "C"}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

std::string Where(int row, int col) { return "row " + std::to_string(row) + " column " + std::to_string(col); }

// The highlighted title and item differ from the cells around them, and the hot letter from the rest
// of its item, in the attributes the terminal shows.
TEST_P(MenuInEveryTerminal, TheHighlightedTitleAndItemStandOut) {
  const TerminalCase& t = GetParam();
  TempFolder dir("corvane-e2e-every");
  CorvaneSession c(dir, {.term = t.term, .env = t.env});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  s.SendKeys({"Right", "Right"});
  ASSERT_TRUE(s.WaitFor("STREET ADDRESS")) << s.Screen();
  const auto rows = ParseCapture(s.CaptureEscapes());
  ASSERT_GE(rows.size(), 4u);
  for (const auto& row : rows) ASSERT_GE(row.size(), 80u) << s.Screen();
  const auto& bar = rows[0];
  for (int col = kTitleLeft; col <= kTitleRight; ++col) {
    EXPECT_EQ(bar[col].Attributes(), bar[kTitleLeft].Attributes()) << Where(0, col);
    EXPECT_NE(bar[col].Attributes(), bar[kTitleLeft - 1].Attributes()) << Where(0, col) << " looks like the bar";
    EXPECT_NE(bar[col].Attributes(), bar[kTitleRight + 1].Attributes()) << Where(0, col) << " looks like the bar";
  }
  const auto& item = rows[kItemRow];
  const auto& next = rows[kNextItemRow];
  EXPECT_EQ(item[kHotLetter].text, "L");
  for (int col = kBoxLeft; col <= kBoxRight; ++col) {
    if (col == kHotLetter) continue;
    EXPECT_NE(item[col].Attributes(), next[col].Attributes()) << Where(kItemRow, col) << " looks like item 2";
    EXPECT_NE(item[col].Attributes(), item[kBoxLeft - 1].Attributes()) << Where(kItemRow, col) << " looks like the frame";
  }
  EXPECT_NE(item[kHotLetter].Attributes(), item[kHotLetter + 1].Attributes()) << "the hot letter does not stand out";
  EXPECT_NE(item[kHotLetter].Attributes(), next[kHotLetter].Attributes()) << "the hot letter does not stand out";
  if (t.ascii) {
    // The frame from the line-drawing set: ┌──┐ as l q q k, the sides as x.
    const auto& top = rows[1];
    EXPECT_TRUE(top[kBoxLeft - 1].lineDrawing && top[kBoxLeft - 1].text == "l") << top[kBoxLeft - 1].text;
    EXPECT_TRUE(top[kBoxLeft].lineDrawing && top[kBoxLeft].text == "q") << top[kBoxLeft].text;
    EXPECT_TRUE(top[kBoxRight + 1].lineDrawing && top[kBoxRight + 1].text == "k") << top[kBoxRight + 1].text;
    EXPECT_TRUE(item[kBoxLeft - 1].lineDrawing && item[kBoxLeft - 1].text == "x") << item[kBoxLeft - 1].text;
    EXPECT_FALSE(item[kHotLetter].lineDrawing);
    // Not one byte beyond ASCII, so no UTF-8 sequence, from the first byte on.
    const std::string raw = s.Raw();
    ASSERT_NE(raw.find("records in data-base."), std::string::npos);
    const auto high = std::find_if(raw.begin(), raw.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
    EXPECT_EQ(high, raw.end()) << "a byte beyond ASCII at " << (high - raw.begin());
  }
}

// Ctrl+Z from an interactive shell: the shell gets its terminal back (the program's screen left,
// mouse reports off) and reports the job stopped; fg brings the same screen back, whole.
TEST(JobControl, CtrlZSuspendsAndFgBringsTheSameScreenBack) {
  TempFolder dir("corvane-e2e-every");
  TmuxSession s({.command = "exec env PS1='shell$ ' bash --norc --noprofile -i", .workDir = dir.path().string()});
  ASSERT_TRUE(s.WaitFor("shell$")) << s.Screen();
  s.SendLiteral(ShellQuote(CorvaneProgram()) + "\r");
  ASSERT_TRUE(s.WaitFor("Press any Key.")) << s.Screen();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitFor("records in data-base.")) << s.Screen();
  s.SendKeys({"Right", "Right"});
  ASSERT_TRUE(s.WaitFor("STREET ADDRESS")) << s.Screen();
  // Everything but row 20, whose clock runs on.
  const auto screen = [&s] {
    std::vector<std::string> rows = s.Capture();
    if (rows.size() > 19) rows[19].clear();
    return rows;
  };
  const std::vector<std::string> before = screen();
  const std::size_t rawBefore = s.Raw().size();

  s.SendKeys({"C-z"});
  ASSERT_TRUE(s.WaitFor("Stopped")) << s.Screen();
  EXPECT_EQ(s.Screen().find("records in data-base."), std::string::npos) << s.Screen();
  EXPECT_TRUE(s.WaitUntil([&] { return s.Raw().find("\x1b[?1002l", rawBefore) != std::string::npos; }))
      << "mouse reporting was left on";
  EXPECT_NE(s.Raw().find("\x1b[?1049l", rawBefore), std::string::npos) << "the program's screen was not left";
  EXPECT_TRUE(s.Cursor().visible);

  s.SendLiteral("fg\r");
  EXPECT_TRUE(s.WaitUntil([&] { return screen() == before; })) << s.Screen();
  // The program goes on where it was: Esc closes the menu, the next pass opens on the first title.
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find("STREET ADDRESS") == std::string::npos; })) << s.Screen();
  s.SendKeys({"Left"});
  ASSERT_TRUE(s.WaitFor("Return to DOS")) << s.Screen();
  s.SendKeys({"Enter"});
  EXPECT_TRUE(s.WaitFor("Program Terminated by user.")) << s.Screen();
}

// A stop sent from outside (kill -TSTP, as a job-control shell stops a group) gives the terminal
// back first, as Ctrl+Z does; fg draws the same screen again, whole.
TEST(JobControl, AStopFromOutsideGivesTheTerminalBackAndFgRedrawsTheScreen) {
  TempFolder dir("corvane-e2e-every");
  TmuxSession s({.command = "exec env PS1='shell$ ' bash --norc --noprofile -i", .workDir = dir.path().string()});
  ASSERT_TRUE(s.WaitFor("shell$")) << s.Screen();
  s.SendLiteral(ShellQuote(CorvaneProgram()) + "\r");
  ASSERT_TRUE(s.WaitFor("Press any Key.")) << s.Screen();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitFor("records in data-base.")) << s.Screen();
  const auto screen = [&s] {
    std::vector<std::string> rows = s.Capture();
    if (rows.size() > 19) rows[19].clear();  // the running clock
    return rows;
  };
  const std::vector<std::string> before = screen();
  int program = 0;  // the shell's child
  if (FILE* p = popen(("pgrep -P " + std::to_string(s.PanePid())).c_str(), "r")) {
    if (std::fscanf(p, "%d", &program) != 1) program = 0;
    pclose(p);
  }
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGTSTP), 0);
  ASSERT_TRUE(s.WaitFor("Stopped")) << s.Screen();
  EXPECT_EQ(s.Screen().find("records in data-base."), std::string::npos) << s.Screen();
  s.SendLiteral("fg\r");
  EXPECT_TRUE(s.WaitUntil([&] { return screen() == before; })) << s.Screen();
}

// Keys typed while the window is too small wait: none reaches the calculator's tape (printed to a
// file as it goes) while the request for a larger window shows; once the screen is back they
// arrive, in order.
TEST(SmallWindow, KeysWaitUntilTheScreenShowsAgain) {
  TempFolder dir("corvane-e2e-every");
  const std::filesystem::path tape = dir.path() / "tape.txt";
  CorvaneSession c(dir, {.printer = tape, .noModem = true});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  s.SendKeys({"F5"});
  ASSERT_TRUE(s.WaitFor("\u2561 Calculator \u255E")) << s.Screen();
  s.SendKeys({"F7"});
  ASSERT_TRUE(s.WaitFor("\u2561 Print \u255E")) << s.Screen();

  s.Resize(60, 20);
  ASSERT_TRUE(s.WaitFor("Please make this window at least 80 columns by 25 rows.")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("What you type meanwhile waits until then")) << s.Screen();
  s.SendLiteral("12+3");
  s.SendKeys({"Enter"});
  // A bounded look for something that must not come: the tape stays without the numbers.
  EXPECT_FALSE(s.WaitUntil([&] { return FileBytes(tape).find("12.00") != std::string::npos; },
                           std::chrono::milliseconds(1500)))
      << FileBytes(tape);
  EXPECT_TRUE(s.WaitFor("Please make this window")) << s.Screen();

  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitFor("(A)nother / (Q)uit")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("=         15.00")) << s.Screen();
  EXPECT_TRUE(s.WaitUntil([&] { return FileBytes(tape).find("15.00 *") != std::string::npos; })) << FileBytes(tape);
  const std::string printed = FileBytes(tape);
  EXPECT_LT(printed.find("12.00"), printed.find("3.00")) << printed;
}

}  // namespace
}  // namespace corvane::testing
