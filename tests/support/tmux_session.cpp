// The tmux server behind TmuxSession: every tmux command is run as its own process with its
// arguments passed as they are (no shell in between), its standard output read back.
#include "tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace corvane::testing {

namespace {

// The pause between two tries in WaitUntil. A try that reads the screen starts a tmux process of
// its own, so a shorter step costs more than it seems.
constexpr std::chrono::milliseconds kPollStep{20};

// Runs argv[0] from PATH with the given arguments; its standard output.
std::string RunCapture(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  int out[2];
  // With O_CLOEXEC the child drops both pipe ends when it starts the program. The copy that
  // adddup2 puts on descriptor 1 does not inherit the flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The store is filled completely before pointers into it are taken, since a growing vector moves
  // its strings and would leave the pointers dangling.
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  for (const auto& e : extraEnv) envStore.push_back(e);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  // posix_spawnp wants writable strings, so the arguments are copied.
  std::vector<std::string> argStore(args);
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Must come before the read loop: read reports the end only when no write end is open any more,
  // and this one would keep it waiting forever.
  close(out[1]);
  std::string output;
  if (rc == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      output.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    // Reaps the child so that no zombie is left. The exit status is dropped, so callers see a
    // failed command only by its output, usually empty.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(out[0]);
  return output;
}

// A final line end adds no empty line, while empty lines in between are kept: "a\n\nb\n" gives
// three lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// The process id keeps test programs running side by side apart, and the clock keeps the sessions
// within one program apart.
std::string UniqueSocketName() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return "corvane-e2e-" + std::to_string(getpid()) + "-" + std::to_string(ticks);
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The tmux client's own locale must be UTF-8, or tmux replaces wide characters in its captures.
const std::vector<std::string> kTmuxEnv = {"LC_ALL=C.UTF-8"};

}  // namespace

// A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
// added and the string opened again: it's becomes 'it'\''s'.
std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

TmuxSession::TmuxSession(TmuxOptions options) : socket_(UniqueSocketName()) {
  const std::filesystem::path dir(dir_);
  const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
  // remain-on-exit keeps the pane after its command has ended, so that its last screen and exit
  // status can still be read.
  WriteFile(dir / "tmux.conf", "set -s escape-time 10\n"
                               "set -s exit-empty off\n"
                               "set -g default-terminal " + ShellQuote(options.term) + "\n"
                               "set -g status off\n"
                               "set -g remain-on-exit on\n"
                               "set -g default-size " + size + "\n");
  // The command gets a script of its own, so it needs no further quoting on its way through tmux
  // and the outer shell.
  WriteFile(dir / "cmd.sh", options.command + "\n");
  // The start gate: the command waits until the raw recording runs.
  WriteFile(dir / "run.sh", "while [ ! -e " + ShellQuote((dir / "go").string()) + " ]; do sleep 0.02; done\n"
                            "exec /bin/sh " + ShellQuote((dir / "cmd.sh").string()) + "\n");
  std::vector<std::string> args = {"new-session", "-d", "-s", "main", "-x", std::to_string(options.width),
                                   "-y", std::to_string(options.height)};
  args.insert(args.end(), {"-c", options.workDir.empty() ? std::filesystem::current_path().string() : options.workDir});
  args.insert(args.end(), {"-e", "TERM=" + options.term});
  for (const auto& [name, value] : options.env) args.insert(args.end(), {"-e", name + "=" + value});
  args.push_back("/bin/sh " + ShellQuote((dir / "run.sh").string()));
  // This first command starts the server, which reads tmux.conf only then, so the files above have
  // to be written before it.
  Tmux(args);
  // No pane id means that the session did not come up. started_ is then not set and the gate stays
  // shut.
  if (Trimmed(Tmux({"display", "-p", "-t", "main", "#{pane_id}"})).empty()) return;
  // Asked for now, because the destructor needs the path once the server is gone.
  socketPath_ = Trimmed(Tmux({"display", "-p", "#{socket_path}"}));
  Tmux({"pipe-pane", "-O", "-t", "main", "cat >> " + ShellQuote((dir / "raw").string())});
  // pipe-pane starts its reader in the background: wait until it has created the file.
  WaitUntil([&] { return std::filesystem::exists(dir / "raw"); }, std::chrono::milliseconds(5000));
  // Opens the gate. Done any earlier, the program's first output could be missing from the
  // recording.
  WriteFile(dir / "go", "");
  started_ = true;
}

TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
  // tmux leaves its socket file behind when the server is killed.
  if (!socketPath_.empty()) unlink(socketPath_.c_str());
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) {
  // The socket name of its own gives each session a separate server, away from any tmux the user
  // has running.
  std::vector<std::string> full = {"tmux", "-u", "-L", socket_, "-f",
                                   dir_.empty() ? "/dev/null" : dir_ + "/tmux.conf"};
  full.insert(full.end(), args.begin(), args.end());
  return RunCapture(full, kTmuxEnv);
}

// tmux looks each string up as a key name first: "Enter" presses the key, while a string that
// names no key is typed as characters.
void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "main"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::SendLiteral(std::string_view bytes) {
  // -H: each argument is one byte in hexadecimal, so any byte goes through unchanged.
  std::vector<std::string> args = {"send-keys", "-t", "main", "-H"};
  char hex[4];
  for (const char c : bytes) {
    // The cast keeps a byte from 0x80 up to two digits; a negative char would be widened to
    // ffffffe2 and the like.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    args.emplace_back(hex);
  }
  Tmux(args);
}

std::vector<std::string> TmuxSession::Capture() { return SplitLines(Tmux({"capture-pane", "-p", "-t", "main"})); }

std::vector<std::string> TmuxSession::CaptureEscapes() {
  // -e keeps the colour and attribute sequences, and -N the spaces at the end of a row, which can
  // have a look of their own.
  return SplitLines(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"}));
}

std::string TmuxSession::Screen() {
  std::string text;
  for (const auto& row : Capture()) text += row + "\n";
  return text;
}

TmuxCursor TmuxSession::Cursor() {
  std::istringstream in(Tmux({"display", "-p", "-t", "main", "#{cursor_x} #{cursor_y} #{cursor_flag}"}));
  TmuxCursor c;
  // Starts at 0, so that no answer from tmux reads as a hidden cursor.
  int flag = 0;
  in >> c.x >> c.y >> flag;
  c.visible = flag != 0;
  return c;
}

std::string TmuxSession::Raw() const {
  std::ifstream in(std::filesystem::path(dir_) / "raw", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TmuxSession::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    // The condition is tried before the clock is read, so it runs at least once even with a
    // timeout of zero, and once more after the last sleep.
    if (condition()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

bool TmuxSession::WaitFor(std::string_view text, std::chrono::milliseconds timeout) {
  // Each try takes a fresh capture. Its rows are joined by line ends, so a text that wraps on the
  // screen does not match as one piece.
  return WaitUntil([&] { return Screen().find(text) != std::string::npos; }, timeout);
}

// Only an exact "0" counts as alive, so a server that no longer answers reads as ended.
bool TmuxSession::Alive() { return Trimmed(Tmux({"display", "-p", "-t", "main", "#{pane_dead}"})) == "0"; }

// tmux may call the pane dead a moment before it has reaped the process and knows its status: the
// wait is for both.
std::optional<int> TmuxSession::WaitExit(std::chrono::milliseconds timeout) {
  std::string status;
  const bool ended = WaitUntil(
      [&] {
        const std::string state = Trimmed(Tmux({"display", "-p", "-t", "main", "#{pane_dead} #{pane_dead_status}"}));
        // While the status is still unknown the answer "1 " is trimmed to "1", which lacks the
        // space and keeps the wait going; "1 0" passes and leaves "0".
        if (state.rfind("1 ", 0) != 0) return false;
        status = Trimmed(state.substr(2));
        return !status.empty();
      },
      timeout);
  if (!ended) return std::nullopt;
  return std::atoi(status.c_str());
}

// Gives 0 when tmux does not answer, as atoi does for an empty string.
int TmuxSession::PanePid() { return std::atoi(Trimmed(Tmux({"display", "-p", "-t", "main", "#{pane_pid}"})).c_str()); }

void TmuxSession::Resize(int width, int height) {
  // The window holds a single pane and no status line, so the pane gets the full size.
  Tmux({"resize-window", "-t", "main", "-x", std::to_string(width), "-y", std::to_string(height)});
}

}  // namespace corvane::testing
