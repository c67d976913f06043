// The memo pad on a real terminal: F8 from the main menu and from inside a look-up, a file picked from
// the list, a paragraph that wraps on screen, the cursor's shapes, the save, the screen under it given
// back, the help key leaving a recovery memo on disk, and so do a closed terminal and SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/corvane_session.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMemoStatus = " ESC - Quit";
constexpr std::string_view kSavePrompt = "Type in fileName to Save or <Esc> to abort.";

class Program : public CorvaneSession {
 public:
  explicit Program(const TempFolder& dir, std::string exitLine = {})
      : CorvaneSession(dir, {.noModem = true, .exitLine = std::move(exitLine)}) {}
  // The rows of the screen but the status row with its running clock.
  std::vector<std::string> StillRows() {
    std::vector<std::string> rows = session().Capture();
    if (rows.size() >= 20) rows.erase(rows.begin() + 19);
    return rows;
  }
};

// A memo file's lines, when it is 200 lines each ended by CR LF; else nothing.
std::optional<std::vector<std::string>> MemoLines(const fs::path& file) {
  const std::string bytes = FileBytes(file);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start != bytes.size() || lines.size() != 200) return std::nullopt;
  return lines;
}

TEST(MemoPadOnATerminal, AParagraphWrapsTheCursorChangesAndTheMenuComesBack) {
  TempFolder dir("corvane-e2e-memo");
  Program p(dir);
  ASSERT_TRUE(p.Start());
  TmuxSession& s = p.session();
  const std::vector<std::string> menu = p.StillRows();
  const std::size_t before = s.Raw().size();
  s.SendKeys({"F8"});
  ASSERT_TRUE(s.WaitFor("Now enter file spec."));
  s.SendKeys({"Enter"});  // *.pad: the folder has none, a fresh memo
  ASSERT_TRUE(s.WaitFor(kMemoStatus)) << s.Screen();
  s.SendLiteral("The memo pad wraps a paragraph at its margin of sixty columns, word by word.");
  ASSERT_TRUE(s.WaitFor("word by word.")) << s.Screen();
  const std::vector<std::string> rows = s.Capture();
  // Row 5 from column 5: the words that fit in sixty columns; the rest on row 6.
  std::string firstRow = "The memo pad wraps a paragraph at its margin of sixty";
  firstRow.resize(60, ' ');
  EXPECT_EQ(rows[4].substr(rows[4].find("\u2551") + 3, 60), firstRow);
  EXPECT_NE(rows[5].find("columns, word by word."), std::string::npos) << rows[5];
  const TmuxCursor c = s.Cursor();
  EXPECT_EQ(c.y, 5);
  EXPECT_EQ(c.x, 4 + 22);
  EXPECT_NE(s.Raw().find("\x1b[2 q", before), std::string::npos) << "insert mode: a block cursor";
  const std::size_t insertShown = s.Raw().size();
  s.SendKeys({"IC"});
  EXPECT_TRUE(s.WaitUntil([&] { return s.Raw().find("\x1b[4 q", insertShown) != std::string::npos; }))
      << "overwrite mode: an underline cursor";
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitFor(kSavePrompt));
  s.SendKeys({"M-c"});
  s.SendLiteral("story");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor("SAVED...STORY.pad")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("records in data-base."));
  EXPECT_EQ(p.StillRows(), menu) << "the screen under the memo pad comes back";
  p.Quit();
  const auto lines = MemoLines(dir.path() / "STORY.pad");
  ASSERT_TRUE(lines.has_value()) << FileBytes(dir.path() / "STORY.pad");
  EXPECT_EQ((*lines)[0], "The memo pad wraps a paragraph at its margin of sixty");
  EXPECT_EQ((*lines)[1], "columns, word by word.");
}

TEST(MemoPadOnATerminal, AFilePickedFromTheListIsEditedAndSaved) {
  TempFolder dir("corvane-e2e-memo");
  std::ofstream(dir.path() / "LIST.pad", std::ios::binary) << "milk and eggs\r\nbread and butter\r\n";
  std::ofstream(dir.path() / "OTHER.pad", std::ios::binary) << "other\r\n";
  Program p(dir);
  ASSERT_TRUE(p.Start());
  TmuxSession& s = p.session();
  s.SendKeys({"F8"});
  ASSERT_TRUE(s.WaitFor("Now enter file spec."));
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor("2 file(s) found")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("Filename : LIST.pad"));
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor("bread and butter")) << s.Screen();
  s.SendKeys({"C-NPage"});  // the end of the text
  s.SendLiteral(", tea");
  ASSERT_TRUE(s.WaitFor("bread and butter, tea"));
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitFor(kSavePrompt));
  EXPECT_NE(s.Screen().find("<Esc> to abort.    LIST"), std::string::npos) << s.Screen();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor("records in data-base."));
  p.Quit();
  const auto lines = MemoLines(dir.path() / "LIST.pad");
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ((*lines)[0], "milk and eggs");
  EXPECT_EQ((*lines)[1], "bread and butter, tea");
  EXPECT_EQ(FileBytes(dir.path() / "OTHER.pad"), "other\r\n");
}

TEST(MemoPadOnATerminal, F8InsideALookUpAndTheLookUpGoesOn) {
  TempFolder dir("corvane-e2e-memo");
  Program p(dir);
  ASSERT_TRUE(p.Start());
  TmuxSession& s = p.session();
  s.SendKeys({"Right", "Right", "Enter"});  // Look-up, LAST NAME
  ASSERT_TRUE(s.WaitFor("Which "));
  s.SendLiteral("SMI");
  ASSERT_TRUE(s.WaitFor("SMI"));
  const std::string asked = s.Screen();
  const TmuxCursor at = s.Cursor();
  s.SendKeys({"F8"});
  ASSERT_TRUE(s.WaitFor("Now enter file spec."));
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor(kMemoStatus));
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitFor(kSavePrompt));
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen() == asked; })) << s.Screen();
  EXPECT_EQ(s.Cursor().x, at.x);
  EXPECT_EQ(s.Cursor().y, at.y);
  s.SendLiteral("TH");
  EXPECT_TRUE(s.WaitFor("SMITH"));
  s.SendKeys({"Enter"});  // no card matches: the look-up ends
  ASSERT_TRUE(s.WaitFor("records in data-base.")) << s.Screen();
  p.Quit();
}

TEST(MemoPadOnATerminal, F1InsideTheMemoPadKeepsTheTextAndUnwindsToTheMenu) {
  TempFolder dir("corvane-e2e-memo");
  Program p(dir);
  ASSERT_TRUE(p.Start());
  TmuxSession& s = p.session();
  s.SendKeys({"F8"});
  ASSERT_TRUE(s.WaitFor("Now enter file spec."));
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor(kMemoStatus));
  s.SendLiteral("Half a thought");
  ASSERT_TRUE(s.WaitFor("Half a thought"));
  s.SendKeys({"F1"});
  ASSERT_TRUE(s.WaitUntil([&] { return s.Screen().find(kMemoStatus) == std::string::npos; }));
  s.SendKeys({"Space"});  // the help screen, then the menu
  ASSERT_TRUE(s.WaitFor("records in data-base.")) << s.Screen();
  const auto lines = MemoLines(dir.path() / "RECOV001.pad");
  ASSERT_TRUE(lines.has_value()) << "the recovery memo";
  EXPECT_EQ((*lines)[0], "Half a thought");
  s.SendKeys({"F8"});
  EXPECT_TRUE(s.WaitFor("YOUR UNSAVED MEMO WAS KEPT AS RECOV001.pad")) << s.Screen();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitFor("Now enter file spec."));
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitFor("1 file(s) found"));
  s.SendKeys({"Escape"});  // ends the list on RECOV001.pad: it is loaded
  ASSERT_TRUE(s.WaitFor("Half a thought"));
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitFor(kSavePrompt));
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitFor("records in data-base."));
  p.Quit();
}

// The program under the pane's shells: down the line of children to the one named corvane.
int ProgramPid(int panePid) {
  for (int pid = panePid, depth = 0; pid > 0 && depth < 6; ++depth) {
    std::string name;
    std::ifstream(("/proc/" + std::to_string(pid) + "/comm").c_str()) >> name;
    if (name == "corvane") return pid;
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    if (!(children >> pid)) return 0;
  }
  return 0;
}

// A memo being edited when the terminal closes (the tmux server goes, and with it the program's
// terminal: SIGHUP) or when the program is sent SIGTERM is kept as a recovery memo, written by the
// program on its way out, and the next start of the memo pad says where it went.
TEST(MemoPadOnATerminal, AClosedTerminalOrSigtermKeepsTheMemoBeingEdited) {
  for (const int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
    TempFolder dir("corvane-e2e-memo");
    ASSERT_FALSE(dir.path().empty());
    {
      Program p(dir, "ENDED");  // the pane says how the program ended
      ASSERT_TRUE(p.Start());
      TmuxSession& s = p.session();
      s.SendKeys({"F8"});
      ASSERT_TRUE(s.WaitFor("Now enter file spec."));
      s.SendKeys({"Enter"});
      ASSERT_TRUE(s.WaitFor(kMemoStatus));
      s.SendLiteral("Words not saved yet");
      ASSERT_TRUE(s.WaitFor("Words not saved yet"));
      const int pid = ProgramPid(s.PanePid());
      ASSERT_GT(pid, 0);
      if (sig == SIGTERM) {
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_TRUE(s.WaitFor("ENDED status=" + std::to_string(128 + SIGTERM))) << "the signal's own status\n"
                                                                                 << s.Screen();
      }
    }  // the tmux server goes: the terminal of a program still running hangs up
    const fs::path kept = dir.path() / "RECOV001.pad";
    std::optional<std::vector<std::string>> lines;
    for (int i = 0; i < 200 && !(lines = MemoLines(kept)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(lines.has_value()) << "no whole recovery memo";
    EXPECT_EQ((*lines)[0], "Words not saved yet");
    EXPECT_EQ((*lines)[1], "");

    Program next(dir);
    ASSERT_TRUE(next.Start());
    TmuxSession& s = next.session();
    s.SendKeys({"F8"});
    EXPECT_TRUE(s.WaitFor("YOUR UNSAVED MEMO WAS KEPT AS RECOV001.pad")) << s.Screen();
    s.SendKeys({"Space"});
    ASSERT_TRUE(s.WaitFor("Now enter file spec."));
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitFor("1 file(s) found")) << s.Screen();
    s.SendKeys({"Escape"});  // ends the list on RECOV001.pad: it is loaded
    ASSERT_TRUE(s.WaitFor("Words not saved yet"));
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitFor(kSavePrompt));
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitFor("records in data-base."));
    next.Quit();
  }
}

}  // namespace
}  // namespace corvane::testing
