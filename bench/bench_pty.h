// A terminal host on a pseudo-terminal of the benchmark's own, read on the far side, so that a
// benchmark can count the bytes the host sends; the built program itself on such a terminal; and
// the process's own CPU time.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal_host.h"

namespace corvane {

class Pty {
 public:
  explicit Pty(std::string term = "xterm-256color") {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    std::string error;
    host_ = TerminalHost::Open({.inFd = slave_, .outFd = slave_, .term = term, .handleSignals = false},
                               error);
    Drain();
  }
  ~Pty() {
    host_.reset();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  TerminalHost* host() { return host_.get(); }

  // Reads what the host has sent; the number of bytes.
  std::size_t Drain() {
    std::size_t total = 0;
    pollfd p{master_, POLLIN, 0};
    char buffer[8192];
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
    return total;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::unique_ptr<TerminalHost> host_;
};

// A program on a pseudo-terminal of its own (80 x 25 unless told), in a folder, whose far side the
// benchmark writes keys to and reads every byte from: the built program (the corvane next to the
// benchmark's folder) by default, or any command line (a peer editor). Ended with SIGTERM when the
// object goes.
class PtyProgram {
 public:
  using Clock = std::chrono::steady_clock;

  PtyProgram(const std::filesystem::path& folder, const std::string& term, std::vector<std::string> argv = {},
             int rows = kRows, int columns = kColumns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (argv.empty()) {
      argv.push_back(
          (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "corvane").string());
    }
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      setenv("TERM", term.c_str(), 1);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool Running() const { return pid_ > 0 && master_ >= 0; }
  int Pid() const { return pid_; }
  void Send(std::string_view keys) {
    if (write(master_, keys.data(), keys.size()) < 0) pid_ = -pid_;
  }

  // What the program sends until the terminal has been quiet for `quiet` (at most `limit`): the
  // bytes and the moment the last of them arrived.
  struct Burst {
    std::string bytes;
    Clock::time_point last{};
  };
  Burst Read(std::chrono::milliseconds quiet, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    Burst burst;
    const auto end = Clock::now() + limit;
    char buffer[8192];
    for (;;) {
      const auto now = Clock::now();
      if (now >= end) break;
      pollfd p{master_, POLLIN, 0};
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(end - now, Clock::duration(quiet)));
      if (poll(&p, 1, static_cast<int>(wait.count())) <= 0 || !(p.revents & POLLIN)) break;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      burst.last = Clock::now();
      burst.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return burst;
  }
  // Reads until the text has been sent (false after `limit`).
  bool ReadUntil(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string seen;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      seen += Read(std::chrono::milliseconds(50), std::chrono::milliseconds(200)).bytes;
      if (seen.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
};

// CPU seconds (user and system) this process has used so far.
inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace corvane
