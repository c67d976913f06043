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
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_cpu.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The program in a fresh folder on a pseudo-terminal; ended and the folder removed with the object.
class Program {
 public:
  Program() {
    char templ[] = "/tmp/corvane-memo-bench-XXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    dir_ = templ;
    for (const char* name : {"LIST.pad", "NOTES.pad", "PLANS.pad"}) {
      std::ofstream(dir_ / name, std::ios::binary) << "milk and eggs\r\nbread and butter\r\n";
    }
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "corvane";
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("CORVANE_COM1", (dir_ / "no-modem").c_str(), 1);
      execl(program.c_str(), "corvane", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return pid_ > 0 && master_ >= 0 && !sendFailed_; }
  int Pid() const { return pid_; }
  void Send(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) sendFailed_ = true;
  }
  // Reads what arrives within the wait; appends it to the output seen so far.
  std::size_t Read(std::chrono::milliseconds wait) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0 || (p.revents & POLLIN) == 0) return 0;
    char buffer[16384];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return 0;
    seen_.append(buffer, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
  }
  // Reads until text has arrived (true) or the time is up.
  bool WaitFor(std::string_view text, std::chrono::milliseconds limit = 10000ms) {
    const auto end = Clock::now() + limit;
    while (seen_.find(text) == std::string::npos) {
      if (Clock::now() > end) return false;
      Read(50ms);
    }
    seen_.clear();
    return true;
  }
  // Reads until the terminal has been quiet for the quiet time.
  void Settle(std::chrono::milliseconds quiet = 300ms) {
    while (Read(quiet) > 0) {}
    seen_.clear();
  }

 private:
  fs::path dir_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool sendFailed_ = false;
  std::string seen_;
};

// Past the splash to the main menu, then F8: the memo pad's file specification prompt.
bool ToTheSpecificationPrompt(Program& p) {
  if (!p.Started() || !p.WaitFor("Press any Key.")) return false;
  p.Send(" ");
  if (!p.WaitFor("records in data-base.")) return false;
  p.Settle();
  p.Send("\x1b[19~");  // F8 on xterm
  return p.WaitFor("Now enter file spec.");
}

double CpuPercentWhileIdle(Program& p) {
  p.Settle();
  const double cpuStart = corvane::ProcessCpuSeconds(p.Pid());
  const auto start = Clock::now();
  while (Clock::now() - start < 10s) p.Read(100ms);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * (corvane::ProcessCpuSeconds(p.Pid()) - cpuStart) / wall;
}

void BM_MemoPadTypedCharacter(benchmark::State& state) {
  Program p;
  if (!ToTheSpecificationPrompt(p)) return state.SkipWithError("the memo pad did not open");
  p.Send("NEW\r");  // no such file: an empty memo
  if (!p.WaitFor(" ESC - Quit")) return state.SkipWithError("the editor did not open");
  p.Settle();
  const std::string words = "the quick brown fox jumps over the lazy dog ";
  std::vector<double> times;
  std::size_t bytes = 0, i = 0;
  for (auto _ : state) {
    const char c = words[i++ % words.size()];
    const auto sent = Clock::now();
    p.Send(std::string(1, c));
    auto last = sent;
    // The frame of one key: read until the terminal is quiet for 20 ms.
    while (const std::size_t n = p.Read(20ms)) {
      bytes += n;
      last = Clock::now();
    }
    times.push_back(std::chrono::duration<double, std::milli>(last - sent).count());
  }
  std::sort(times.begin(), times.end());
  state.counters["key_to_last_byte_ms"] = times.empty() ? 0 : times[times.size() / 2];
  state.counters["bytes_per_key"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MemoPadTypedCharacter)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_MemoPadIdle(benchmark::State& state) {
  for (auto _ : state) {
    Program p;
    if (!ToTheSpecificationPrompt(p)) return state.SkipWithError("the memo pad did not open");
    p.Send("NEW\r");
    if (!p.WaitFor(" ESC - Quit")) return state.SkipWithError("the editor did not open");
    state.counters["cpu_percent"] = CpuPercentWhileIdle(p);
  }
}
BENCHMARK(BM_MemoPadIdle)->Iterations(1)->Unit(benchmark::kSecond);

void BM_FileListIdle(benchmark::State& state) {
  for (auto _ : state) {
    Program p;
    if (!ToTheSpecificationPrompt(p)) return state.SkipWithError("the memo pad did not open");
    p.Send("\r");  // *.pad: the three files listed
    if (!p.WaitFor("file(s) found")) return state.SkipWithError("the file list did not show");
    state.counters["cpu_percent"] = CpuPercentWhileIdle(p);
  }
}
BENCHMARK(BM_FileListIdle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
