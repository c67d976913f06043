// A terminal host on a pseudo-terminal of the benchmark's own, read on the far side, so that a
// benchmark can count the bytes the host sends; and the process's own CPU time.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/host/terminal_host.h"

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

// CPU seconds (user and system) this process has used so far.
inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace corvane
