// A program running on a real terminal for end-to-end tests: a detached tmux server of its own.
//
// Each TmuxSession starts its own tmux server on a socket of its own (-L, a unique name), with no
// user configuration, no status line (the pane is the whole window: 80 x 25 by default), an escape
// time of 10 ms (so a lone Esc reaches the program at once) and the pane kept after the program ends
// (so its last screen and exit status can still be read). Everything the program writes to the
// terminal is also recorded raw (Raw()), from its first byte: the command waits until the recording
// has started. The destructor kills the server.
//
// Keys: SendKeys takes tmux key names ("Enter", "Escape", "F1", "C-n", "M-a", "Home", "BTab", or
// plain text); SendLiteral sends exact bytes (escape sequences, mouse reports).
//
//   TmuxSession s({.command = ProbePath("terminal_probe")});
//   ASSERT_TRUE(s.WaitFor("READY"));
//   s.SendKeys({"F1"});
//   EXPECT_TRUE(s.WaitFor("key 00 3B"));
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace corvane::testing {

struct TmuxOptions {
  std::string command{};               // a shell command line (run with /bin/sh)
  std::string term = "xterm-256color";  // TERM inside the pane
  std::string workDir{};              // empty: the test's current directory
  std::vector<std::pair<std::string, std::string>> env{};  // extra environment for the command
  int width = 80, height = 25;
};

struct TmuxCursor {
  int x = 0, y = 0;      // 0-based column and row
  bool visible = false;  // tmux's cursor_flag
};

class TmuxSession {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultWait{10000};

  explicit TmuxSession(TmuxOptions options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // True when the server and the pane came up.
  bool Started() const { return started_; }

  void SendKeys(const std::vector<std::string>& keys);
  void SendLiteral(std::string_view bytes);

  // The visible rows as plain text (trailing blanks removed by tmux), top to bottom.
  std::vector<std::string> Capture();
  // The visible rows with their SGR sequences (capture-pane -e), trailing blanks kept.
  std::vector<std::string> CaptureEscapes();
  // The whole screen as one text, rows joined by '\n'.
  std::string Screen();
  TmuxCursor Cursor();
  // Everything the program has written to the terminal so far.
  std::string Raw() const;

  // Waits (a bounded wait for readiness, not a timing check) until the screen shows text, or until
  // a condition holds; false when the time ran out.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout = kDefaultWait);
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDefaultWait);

  // The program is still running.
  bool Alive();
  // Waits for the program to end; its exit status, or nothing when it is still running.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = kDefaultWait);
  // The process id of the program in the pane (after the start gate, the command itself).
  int PanePid();
  void Resize(int width, int height);

  // Runs a tmux command on this server; its standard output.
  std::string Tmux(const std::vector<std::string>& args);

 private:
  std::string socket_;
  std::string socketPath_;  // the server's socket file, removed with the server
  TempFolder folder_{"corvane-tmux"};  // private: configuration, start gate, raw output
  std::string dir_ = folder_.path().string();
  bool started_ = false;
};

// The path of a built probe program (tests/e2e/probes/<name>.cpp). Inline, because the build folder
// is known to the test programs, not to the support library.
inline std::string ProbePath(const std::string& name) {
#ifdef CORVANE_BINARY_DIR
  return std::string(CORVANE_BINARY_DIR) + "/probes/" + name;
#else
  return "probes/" + name;
#endif
}
// Quotes a text for /bin/sh.
std::string ShellQuote(std::string_view text);

}  // namespace corvane::testing
