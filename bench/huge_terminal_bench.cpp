// What the size a terminal reports costs: the built program on a pseudo-terminal of 80 x 25 and on
// one of 5000 x 5000 (as `stty rows 5000 cols 5000` makes it), past the splash to the main menu,
// then left alone for 10 s. Only 80 x 25 is ever drawn, so both should cost the same.
//
// Counters:
//   vm_hwm_mib           the program's peak resident memory (VmHWM) after the wait
//   cpu_percent          its CPU time over the 10 s, in percent of one core
//   wakeups_per_second   the times the kernel woke it in the 10 s, a second
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_pty.h"
#include "bench_tmux.h"
#include "process_cpu.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

void BM_IdleMainMenuAtSize(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0)), columns = static_cast<int>(state.range(1));
  for (auto _ : state) {
    BenchFolder folder;
    PtyProgram program(folder.path(), "xterm-256color", {}, rows, columns);
    if (!program.Running() || !program.ReadUntil("Press any Key.", 30s)) return state.SkipWithError("no start");
    program.Send(" ");
    if (!program.ReadUntil("records in data-base.", 30s)) return state.SkipWithError("no main menu");
    program.Read(500ms);
    const int pid = program.Pid();
    const double cpuStart = ProcessCpuSeconds(pid);
    const long long wakeUpsStart = ProcessWakeUps(pid);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 10s) program.Read(200ms, 500ms);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds(pid) - cpuStart) / wall;
    state.counters["wakeups_per_second"] = static_cast<double>(ProcessWakeUps(pid) - wakeUpsStart) / wall;
    state.counters["vm_hwm_mib"] = static_cast<double>(ProcessStatusNumber(pid, "VmHWM")) / 1024.0;
  }
}
BENCHMARK(BM_IdleMainMenuAtSize)->Args({25, 80})->Args({5000, 5000})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace corvane
