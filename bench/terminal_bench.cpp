// What the terminal host costs: bytes sent to the terminal for a change, and the CPU of a key
// polling loop with nothing typed. The terminal is a pseudo-terminal of our own, read on the far
// side, with ncurses running on it under xterm-256color.
//
// Targets: a one-cell change under 60 bytes; all text changed in one colour under 2,200 bytes; an
// idle polling loop under 1% of one core.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/host/terminal_host.h"
#include "platform/pc.h"

namespace corvane {
namespace {

class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    std::string error;
    host_ = TerminalHost::Open({.inFd = slave_, .outFd = slave_, .term = "xterm-256color", .handleSignals = false},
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

// A screen of text: a different letter pattern for each seed, all in one colour.
Frame TextScreen(int seed, std::uint8_t attr = 0x1E) {
  Frame f;
  for (int i = 0; i < kPageCells; ++i) {
    f.cells[static_cast<std::size_t>(i)] = MakeCell(static_cast<std::uint8_t>('A' + (i + seed) % 26), attr);
  }
  return f;
}

void BM_OneCellChange(benchmark::State& state) {
  Pty pty;
  if (!pty.host()) return state.SkipWithError("no pseudo-terminal");
  Frame frame = TextScreen(0);
  pty.host()->Present(frame);
  pty.Drain();
  std::size_t bytes = 0;
  int n = 0;
  for (auto _ : state) {
    const std::size_t cell = static_cast<std::size_t>(12 * kColumns + 40);
    frame.cells[cell] = MakeCell(static_cast<std::uint8_t>(++n % 2 ? 0x01 : 'x'), 0x1E);
    pty.host()->Present(frame);
    bytes += pty.Drain();
  }
  state.counters["bytes_per_change"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OneCellChange);

void BM_AllTextChangedInOneColour(benchmark::State& state) {
  Pty pty;
  if (!pty.host()) return state.SkipWithError("no pseudo-terminal");
  pty.host()->Present(TextScreen(0));
  pty.Drain();
  std::size_t bytes = 0;
  int seed = 0;
  for (auto _ : state) {
    pty.host()->Present(TextScreen(++seed));
    bytes += pty.Drain();
  }
  state.counters["bytes_per_screen"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AllTextChangedInOneColour);

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A menu waiting for a key: InKey finds none (and lets the PC idle), for ten seconds.
void BM_IdleKeyPolling(benchmark::State& state) {
  Pty pty;
  if (!pty.host()) return state.SkipWithError("no pseudo-terminal");
  Pc pc(*pty.host());
  double cpu = 0, wall = 0;
  long polls = 0;
  for (auto _ : state) {
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      benchmark::DoNotOptimize(pc.keyboard.InKey());
      ++polls;
      pty.Drain();
    }
    cpu += CpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_percent_of_one_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
  state.counters["polls_per_second"] = wall > 0 ? static_cast<double>(polls) / wall : 0;
}
BENCHMARK(BM_IdleKeyPolling)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
