// What the terminal host costs: bytes sent to the terminal for a change, and the CPU of a key
// polling loop with nothing typed. The terminal is a pseudo-terminal of our own, read on the far
// side, with ncurses running on it under xterm-256color.
//
// Targets: a one-cell change under 60 bytes; all text changed in one colour under 2,200 bytes; an
// idle polling loop under 1% of one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_pty.h"
#include "platform/pc.h"

namespace corvane {
namespace {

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
