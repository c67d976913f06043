// The memo pad as its user meets it: the real program on a pseudo-terminal of this benchmark's own
// (xterm-256color), in a folder with a few memo files, past the splash and into the memo pad.
//
// Counters:
//   key_to_last_byte_ms  from a typed character written to the terminal to the last byte of the
//                        screen change it causes (the program's frame), median over the keys
//   bytes_per_key        bytes the terminal received for each typed character
//   cpu_percent          CPU time of the program over 10 s of wall time with nothing typed, in
//                        percent of one core: in the memo pad's editor, and in its file list
//
// The program is the corvane next to this benchmark's folder (build/corvane for build/bench/...).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_pty.h"
#include "process_cpu.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A folder with three memo files, removed with the object.
class MemoFolder {
 public:
  MemoFolder() {
    char templ[] = "/tmp/corvane-memo-bench-XXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    path_ = templ;
    for (const char* name : {"LIST.pad", "NOTES.pad", "PLANS.pad"}) {
      std::ofstream(path_ / name, std::ios::binary) << "milk and eggs\r\nbread and butter\r\n";
    }
  }
  ~MemoFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  MemoFolder(const MemoFolder&) = delete;
  MemoFolder& operator=(const MemoFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Past the splash to the main menu, then F8: the memo pad's file specification prompt.
bool ToTheSpecificationPrompt(PtyProgram& p) {
  if (!p.Running() || !p.ReadUntil("Press any Key.")) return false;
  p.Send(" ");
  if (!p.ReadUntil("records in data-base.")) return false;
  p.Read(300ms);
  p.Send("\x1b[19~");  // F8 on xterm
  return p.ReadUntil("Now enter file spec.");
}

double CpuPercentWhileIdle(PtyProgram& p) {
  p.Read(300ms);
  const double cpuStart = ProcessCpuSeconds(p.Pid());
  const auto start = Clock::now();
  while (Clock::now() - start < 10s) p.Read(100ms, 200ms);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * (ProcessCpuSeconds(p.Pid()) - cpuStart) / wall;
}

void BM_MemoPadTypedCharacter(benchmark::State& state) {
  MemoFolder folder;
  PtyProgram p(folder.path(), "xterm-256color");
  if (!ToTheSpecificationPrompt(p)) return state.SkipWithError("the memo pad did not open");
  p.Send("NEW\r");  // no such file: an empty memo
  if (!p.ReadUntil(" ESC - Quit")) return state.SkipWithError("the editor did not open");
  p.Read(300ms);
  const std::string words = "the quick brown fox jumps over the lazy dog ";
  std::vector<double> times;
  std::size_t bytes = 0, i = 0;
  for (auto _ : state) {
    const auto sent = Clock::now();
    p.Send(std::string(1, words[i++ % words.size()]));
    // The frame of one key: what arrives until the terminal is quiet for 20 ms.
    const PtyProgram::Burst burst = p.Read(20ms);
    bytes += burst.bytes.size();
    times.push_back(std::chrono::duration<double, std::milli>((burst.bytes.empty() ? sent : burst.last) - sent).count());
  }
  std::sort(times.begin(), times.end());
  state.counters["key_to_last_byte_ms"] = times.empty() ? 0 : times[times.size() / 2];
  state.counters["bytes_per_key"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MemoPadTypedCharacter)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_MemoPadIdle(benchmark::State& state) {
  for (auto _ : state) {
    MemoFolder folder;
    PtyProgram p(folder.path(), "xterm-256color");
    if (!ToTheSpecificationPrompt(p)) return state.SkipWithError("the memo pad did not open");
    p.Send("NEW\r");
    if (!p.ReadUntil(" ESC - Quit")) return state.SkipWithError("the editor did not open");
    state.counters["cpu_percent"] = CpuPercentWhileIdle(p);
  }
}
BENCHMARK(BM_MemoPadIdle)->Iterations(1)->Unit(benchmark::kSecond);

void BM_FileListIdle(benchmark::State& state) {
  for (auto _ : state) {
    MemoFolder folder;
    PtyProgram p(folder.path(), "xterm-256color");
    if (!ToTheSpecificationPrompt(p)) return state.SkipWithError("the memo pad did not open");
    p.Send("\r");  // *.pad: the three files listed
    if (!p.ReadUntil("file(s) found")) return state.SkipWithError("the file list did not show");
    state.counters["cpu_percent"] = CpuPercentWhileIdle(p);
  }
}
BENCHMARK(BM_FileListIdle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace corvane
