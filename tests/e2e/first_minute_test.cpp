// What a new user meets in the first minute on a real terminal: the numeric keypad working the
// calculator and the forms (tmux puts it in application mode, as xterm does with NumLock off), a
// window one row short of the screen (80 x 24, the usual default) that can still be left, clicks
// made on its notice that are never acted on, the calculator's tape under a locale that is not
// UTF-8, and the main menu's count following another program's writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/corvane_session.h"
#include "support/tmux_session.h"

namespace corvane::testing {
namespace {

// A shell command's standard output.
std::string RunShell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

constexpr const char* kNotice = "Please make this window at least 80 columns by 25 rows.";

std::string CardsCommand() {
#ifdef CORVANE_BINARY_DIR
  return std::string(CORVANE_BINARY_DIR) + "/corvane-cards";
#else
  return "corvane-cards";
#endif
}

TEST(KeypadOnATerminal, DigitsSignsAndEnterWorkTheCalculator) {
  TempFolder dir("corvane-e2e-first");
  const std::filesystem::path tape = dir.path() / "tape.txt";
  CorvaneSession c(dir, {.printer = tape, .noModem = true});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  s.SendKeys({"F5"});
  ASSERT_TRUE(s.WaitFor("\u2561 Calculator \u255E")) << s.Screen();
  s.SendKeys({"F7"});
  ASSERT_TRUE(s.WaitFor("\u2561 Print \u255E")) << s.Screen();
  // 8 * 3 - 4 / 2 + 1.5, every key on the keypad.
  s.SendKeys({"KP8", "KP*", "KP3", "KP-", "KP4", "KP/", "KP2", "KP+", "KP1", "KP.", "KP5", "KPEnter"});
  ASSERT_TRUE(s.WaitFor("(A)nother / (Q)uit")) << s.Screen();
  for (const char* line : {"*          3.00", "=         24.00", "-          4.00", "/          2.00",
                           "+          1.50", "=         11.50"}) {
    EXPECT_TRUE(c.Shows(line)) << line << "\n" << s.Screen();
  }
  s.SendKeys({"q"});
  ASSERT_TRUE(c.WaitGone("Calculator \u255E")) << s.Screen();
  EXPECT_TRUE(s.WaitUntil([&] { return FileBytes(tape).find("11.50 *") != std::string::npos; })) << FileBytes(tape);
}

TEST(KeypadOnATerminal, KeypadEnterAnswersTheFormsQuestions) {
  TempFolder dir("corvane-e2e-first");
  CorvaneSession c(dir, {.noModem = true});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  s.SendKeys({"Right"});
  ASSERT_TRUE(s.WaitFor("Write new record")) << s.Screen();
  s.SendLiteral("W");
  ASSERT_TRUE(s.WaitFor("Last Name:")) << s.Screen();
  s.SendLiteral("keypad");
  s.SendKeys({"KPEnter"});
  ASSERT_TRUE(s.WaitFor("First Name:")) << s.Screen();
  for (int i = 0; i < 8; ++i) s.SendKeys({"KPEnter"});
  EXPECT_TRUE(s.WaitFor(" There are  1  records in data-base.")) << s.Screen();
}

// An interactive shell in a window of 80 x 24 running the program in the folder.
class ShortWindow {
 public:
  explicit ShortWindow(const TempFolder& dir)
      : s_({.command = "exec env PS1='shell$ ' bash --norc --noprofile -i", .workDir = dir.path().string(),
            .height = 24}) {}
  TmuxSession& tmux() { return s_; }
  bool Start() {
    if (!s_.WaitFor("shell$")) return false;
    s_.SendLiteral(ShellQuote(CorvaneProgram()) + "; echo ENDED status=$?\r");
    return s_.WaitFor(kNotice);
  }

 private:
  TmuxSession s_;
};

// The notice names both ways out; Ctrl+Z suspends at once (the shell has its terminal back), fg
// brings the notice back, and Ctrl+C quits at once with the terminal given back.
TEST(ShortWindowOnATerminal, CtrlZSuspendsAndCtrlCQuitsFromTheNotice) {
  TempFolder dir("corvane-e2e-first");
  ShortWindow w(dir);
  TmuxSession& s = w.tmux();
  ASSERT_TRUE(w.Start()) << s.Screen();
  EXPECT_TRUE(s.WaitFor("Ctrl+Z suspends")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("Ctrl+C quits")) << s.Screen();
  const std::size_t rawBefore = s.Raw().size();
  s.SendKeys({"C-z"});
  ASSERT_TRUE(s.WaitFor("Stopped")) << s.Screen();
  EXPECT_EQ(s.Screen().find(kNotice), std::string::npos) << s.Screen();
  EXPECT_TRUE(s.WaitUntil([&] { return s.Raw().find("\x1b[?1049l", rawBefore) != std::string::npos; }))
      << "the program's screen was not left";
  s.SendLiteral("fg\r");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find(kNotice) == 0; })) << s.Screen();
  const std::size_t rawAtQuit = s.Raw().size();
  s.SendKeys({"C-c"});
  ASSERT_TRUE(s.WaitFor("ENDED status=")) << s.Screen();
  EXPECT_EQ(s.Screen().find(kNotice), std::string::npos) << s.Screen();
  EXPECT_TRUE(s.WaitUntil([&] { return s.Raw().find("\x1b[?1049l", rawAtQuit) != std::string::npos; }))
      << "the program's screen was not left";
  EXPECT_TRUE(s.WaitUntil([&] { return s.Raw().find("\x1b[?1002l", rawAtQuit) != std::string::npos; }))
      << "mouse reporting was left on";
  EXPECT_TRUE(s.Cursor().visible);
}

// A card saved before the window shrank is still in the file after Ctrl+C on the notice.
TEST(ShortWindowOnATerminal, CtrlCOnTheNoticeLosesNoSavedCard) {
  TempFolder dir("corvane-e2e-first");
  CorvaneSession c(dir, {.noModem = true, .exitLine = "ENDED"});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  s.SendKeys({"Right"});
  ASSERT_TRUE(s.WaitFor("Write new record")) << s.Screen();
  s.SendLiteral("W");
  ASSERT_TRUE(s.WaitFor("Last Name:")) << s.Screen();
  s.SendLiteral("kept");
  for (int i = 0; i < 9; ++i) s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor(" There are  1  records in data-base.")) << s.Screen();
  s.Resize(80, 24);
  ASSERT_TRUE(s.WaitFor(kNotice)) << s.Screen();
  s.SendKeys({"C-c"});
  ASSERT_TRUE(s.WaitFor("ENDED status=")) << s.Screen();
  const std::string found =
      RunShell("cd " + ShellQuote(dir.path().string()) + " && " + ShellQuote(CardsCommand()) + " find HEADING1 kept 2>&1");
  EXPECT_NE(found.find("KEPT"), std::string::npos) << found;
}

// Two clicks made on the notice, where the menu's Quit and its "Return to DOS" are on the real
// screen, are dropped: once the window is large enough the program goes on at its menu.
TEST(ShortWindowOnATerminal, ClicksOnTheNoticeAreNeverActedOn) {
  TempFolder dir("corvane-e2e-first");
  CorvaneSession c(dir, {.noModem = true, .exitLine = "ENDED"});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  s.Resize(80, 24);
  ASSERT_TRUE(s.WaitFor(kNotice)) << s.Screen();
  for (const char* click : {"\x1b[<0;75;1M", "\x1b[<0;75;1m", "\x1b[<0;70;3M", "\x1b[<0;70;3m"}) s.SendLiteral(click);
  s.SendLiteral("x");  // a key typed meanwhile still waits, and is no choice of the menu
  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitFor("records in data-base.")) << s.Screen();
  // A bounded look for what must not come: the clicks choosing Quit.
  EXPECT_FALSE(s.WaitUntil([&] { return c.Shows("Program Terminated by user.") || c.Shows("ENDED"); },
                           std::chrono::milliseconds(1500)))
      << s.Screen();
  EXPECT_FALSE(c.Shows("Return to DOS")) << s.Screen();
  EXPECT_TRUE(s.Alive());
}

// Under LANG=C the screen is ASCII: division by zero shows the stand-in for the infinity sign,
// never a digit; the printer is sent UTF-8 whatever the locale, so the tape has the sign itself.
TEST(CalculatorOnATerminal, UnderLangCTheTapeAndTheScreenNeverShowAnInfinityAsADigit) {
  TempFolder dir("corvane-e2e-first");
  const std::filesystem::path tape = dir.path() / "tape.txt";
  CorvaneSession c(dir, {.printer = tape, .noModem = true, .env = {{"LC_ALL", "C"}, {"LANG", "C"}}});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  s.SendKeys({"F5"});
  ASSERT_TRUE(s.WaitFor(" Calculator ")) << s.Screen();
  s.SendKeys({"F7"});
  ASSERT_TRUE(s.WaitFor(" Print ")) << s.Screen();
  s.SendLiteral("1/0");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor("(A)nother / (Q)uit")) << s.Screen();
  EXPECT_TRUE(c.Shows("=             ~")) << s.Screen();
  EXPECT_FALSE(c.Shows("=             8")) << s.Screen();
  s.SendKeys({"q"});
  ASSERT_TRUE(c.WaitGone(" Calculator ")) << s.Screen();
  EXPECT_TRUE(s.WaitUntil([&] { return FileBytes(tape).find("=              \u221E") != std::string::npos; }))
      << FileBytes(tape);
  const std::string raw = s.Raw();
  EXPECT_EQ(std::count_if(raw.begin(), raw.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }), 0)
      << "bytes beyond ASCII were sent to the terminal";
}

// The count on the main menu follows another program's writes: corvane-cards imports three cards
// while the menu waits, and the menu says so within its next second or two.
TEST(MainMenuOnATerminal, TheCountFollowsTheCompanionCommandsWrites) {
  TempFolder dir("corvane-e2e-first");
  CorvaneSession c(dir, {.noModem = true});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  ASSERT_TRUE(s.WaitFor(" There are  0  records in data-base.")) << s.Screen();
  std::ofstream(dir.path() / "cards.csv") << "last,first\nADAMS,ANN\nBAKER,BOB\nCLARK,CAROL\n";
  const std::string imported = RunShell("cd " + ShellQuote(dir.path().string()) + " && " +
                                        ShellQuote(CardsCommand()) + " import cards.csv 2>&1");
  ASSERT_NE(imported.find("imported 3"), std::string::npos) << imported;
  EXPECT_TRUE(s.WaitFor(" There are  3  records in data-base.")) << s.Screen();
}

}  // namespace
}  // namespace corvane::testing
