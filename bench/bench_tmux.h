// The real program on a real terminal: a tmux server of the benchmark's own with the program in
// its only pane, in a temporary folder of its own; the program's CPU time from process_cpu.h.
//
// The program is the corvane next to the benchmark's folder (build/corvane for build/bench/...).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "process_cpu.h"

namespace corvane {

inline std::filesystem::path BuiltProgram() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "corvane";
}

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
  }
  return out;
}

// A fresh folder under the temporary folder, removed with everything in it.
class BenchFolder {
 public:
  BenchFolder() {
    char templ[] = "/tmp/corvane-bench-XXXXXX";
    if (mkdtemp(templ) != nullptr) path_ = templ;
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The program in a tmux pane, 80 x 25, killed with the object.
class TmuxProgram {
 public:
  explicit TmuxProgram(const std::filesystem::path& folder, const std::string& term = "xterm-256color") {
    using namespace std::chrono_literals;
    socket_ = "corvane-bench-" + std::to_string(getpid()) + "-" + std::to_string(++Serial());
    std::ofstream(folder / "tmux.conf") << "set -g status off\nset -s escape-time 10\n";
    Tmux("-f " + ShellQuote((folder / "tmux.conf").string()) + " new-session -d -x 80 -y 25 " +
         ShellQuote("cd " + ShellQuote(folder.string()) + " && TERM=" + term + " exec " +
                    ShellQuote(BuiltProgram().string())));
  }
  ~TmuxProgram() { Tmux("kill-server"); }
  TmuxProgram(const TmuxProgram&) = delete;
  TmuxProgram& operator=(const TmuxProgram&) = delete;

  std::string Tmux(const std::string& args) { return RunCommand("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }
  std::string Screen() { return Tmux("capture-pane -p"); }
  void Keys(const std::string& keys) { Tmux("send-keys " + keys); }
  int Pid() { return std::atoi(Tmux("display-message -p '#{pane_pid}'").c_str()); }
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Past the splash screen to the main menu.
  bool Start() {
    if (!WaitFor("Press any Key.")) return false;
    Keys("Space");
    return WaitFor("records in data-base.");
  }

 private:
  static int& Serial() {
    static int serial = 0;
    return serial;
  }
  std::string socket_;
};

}  // namespace corvane
