// Corvane itself on a real terminal, for the end-to-end tests: a temporary folder of its own, the
// built program started there in a TmuxSession, and the way past the splash screen to the menu.
//
//   TempFolder dir;                                     // removed with everything in it
//   CorvaneSession c(dir, {.printer = dir.path() / "tape.txt"});
//   ASSERT_TRUE(c.Start()) << c.session().Screen();        // the main menu is up
//   c.session().SendKeys({"F5"});
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/tmux_session.h"
#include "support/temp_folder.h"

namespace corvane::testing {

// The program the tests drive. Inline, because the build folder is known to the test programs, not
// to the support library.
inline std::string CorvaneProgram() {
#ifdef CORVANE_BINARY_DIR
  return std::string(CORVANE_BINARY_DIR) + "/corvane";
#else
  return "corvane";
#endif
}


struct CorvaneOptions {
  // The file that stands for the printer (CORVANE_LPT1); none when empty.
  std::filesystem::path printer{};
  // Points the modem (CORVANE_COM1) at a path in the folder where nothing answers.
  bool noModem = false;
  // The device that stands for the modem (CORVANE_COM1), e.g. a pseudo-terminal; none when empty.
  std::string modem{};
  // When set, the pane writes "<exitLine> status=N" once the program has ended, and stays.
  std::string exitLine{};
  std::string program = CorvaneProgram();
  // The terminal type, and more environment (NO_COLOR, LANG ...), for the program.
  std::string term = "xterm-256color";
  std::vector<std::pair<std::string, std::string>> env{};
};

// One run of the program in the folder.
class CorvaneSession {
 public:
  CorvaneSession(const TempFolder& folder, const CorvaneOptions& options = {});

  TmuxSession& session() { return s_; }
  // Past the splash screen: true once the main menu's status lines are up.
  bool Start();
  bool Shows(std::string_view text) { return s_.Screen().find(text) != std::string::npos; }
  bool WaitGone(std::string_view text) {
    return s_.WaitUntil([&] { return !Shows(text); });
  }
  // Quits through the menu from the main screen, and fails the test unless the program ends (with
  // status 0 when tmux learns it: it does not always, for a pane whose terminal has closed).
  void Quit();

 private:
  TmuxSession s_;
};

// A file's bytes; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path& file);

}  // namespace corvane::testing
