// What the program costs while nobody touches it: the real program on a real terminal (a tmux
// server of this benchmark's own), on five screens that wait for the user, each measured for 30 s
// of wall time from the kernel's account of the process. Goal: at most 0.1 % of a core on each,
// and at the main menu one wake-up a second (its clock changes once a second).
//
// Counters:
//   cpu_percent    CPU time of the program over wall time, in percent of one core
//   clock_seconds  distinct clock texts seen on the main screen's status line, sampled four times
//                  a second: about one per second of the window while the clock runs (main menu)
//   wakeups        times the program went to sleep and woke again in the window (its voluntary
//                  context switches): none while it waits for a key and nothing can change
//   wakeups_per_second  the same, a second: one at the main menu, whose clock changes once a second
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "bench_tmux.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

constexpr auto kWindow = 30s;

// The hh:mm:ss of the status line on row 20, or "" when it is not there.
std::string ClockText(const std::string& screen) {
  std::istringstream rows(screen);
  std::string row;
  for (int r = 1; r <= 20 && std::getline(rows, row); ++r) {}
  const auto colon = row.rfind(':');
  return colon == std::string::npos || colon < 5 ? std::string() : row.substr(colon - 5, 8);
}

// Starts the program, brings up a screen with `open` (false when it did not come), then measures.
void MeasureIdle(benchmark::State& state, const std::function<bool(TmuxProgram&)>& open,
                 const std::function<void(const std::filesystem::path&)>& prepare = {},
                 std::chrono::seconds window = kWindow) {
  for (auto _ : state) {
    BenchFolder folder;
    if (prepare) prepare(folder.path());
    TmuxProgram program(folder.path());
    if (!program.Start()) return state.SkipWithError("the main menu did not appear");
    if (!open(program)) return state.SkipWithError("the screen did not appear");
    const int pid = program.Pid();
    std::set<std::string> clocks;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds(pid);
    const long long wakeupsStart = ProcessWakeUps(pid);
    while (std::chrono::steady_clock::now() - start < window) {
      std::this_thread::sleep_for(250ms);
      const std::string clock = ClockText(program.Screen());
      if (!clock.empty()) clocks.insert(clock);
    }
    const double cpu = ProcessCpuSeconds(pid) - cpuStart;
    const long long wakeups = ProcessWakeUps(pid) - wakeupsStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["clock_seconds"] = static_cast<double>(clocks.size());
    state.counters["wakeups"] = static_cast<double>(wakeups);
    state.counters["wakeups_per_second"] = static_cast<double>(wakeups) / wall;
  }
}

// The menu with the Look-up pull-down open, the clock running on the status line.
void BM_IdleMainMenu(benchmark::State& state) {
  MeasureIdle(state, [](TmuxProgram& p) {
    p.Keys("Right Right");
    return p.WaitFor("STREET ADDRESS");
  });
}
BENCHMARK(BM_IdleMainMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Look-up, LAST NAME: the question waits for the name.
void BM_IdleLookUpPrompt(benchmark::State& state) {
  MeasureIdle(state, [](TmuxProgram& p) {
    p.Keys("Right Right");
    if (!p.WaitFor("LAST NAME")) return false;
    p.Keys("L");
    return p.WaitFor("Which Last Name?");
  });
}
BENCHMARK(BM_IdleLookUpPrompt)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_IdleCalculator(benchmark::State& state) {
  MeasureIdle(state, [](TmuxProgram& p) {
    p.Keys("F5");
    return p.WaitFor("Calculator");
  });
}
BENCHMARK(BM_IdleCalculator)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// F8 and Enter for the memo pad's own file specification: what shows then.
bool OpenMemoPad(TmuxProgram& p, const std::string& shown) {
  p.Keys("F8");
  if (!p.WaitFor("Now enter file spec.")) return false;
  p.Keys("Enter");
  return p.WaitFor(shown);
}

// A fresh memo in the memo pad's editor (the folder has no memo files), over 10 s: nothing on the
// screen can change until a key, so the program sleeps until one (goal: no wake-up, under 0.01 %).
void BM_IdleMemoPad(benchmark::State& state) {
  MeasureIdle(state, [](TmuxProgram& p) { return OpenMemoPad(p, "ESC - Quit"); }, {}, 10s);
}
BENCHMARK(BM_IdleMemoPad)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The memo pad's list of the folder's two memo files.
void BM_IdleFileList(benchmark::State& state) {
  MeasureIdle(
      state,
      [](TmuxProgram& p) { return OpenMemoPad(p, "file(s) found"); },
      [](const std::filesystem::path& folder) {
        std::ofstream(folder / "LIST.pad") << "bread\r\n";
        std::ofstream(folder / "NOTES.pad") << "call ann\r\n";
      });
}
BENCHMARK(BM_IdleFileList)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace corvane
