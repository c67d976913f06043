// What the open menu costs while nobody touches it: the real program on a real terminal (a tmux
// server of this benchmark's own), past the splash screen, with a pull-down open, measured for a few
// seconds of wall time from the kernel's account of the process.
//
// Counters:
//   cpu_percent   CPU time of the program over wall time, in percent of one core (target: under 2)
//   clock_seconds distinct clock texts seen on the status line, sampled four times a second; about
//                 one per second of the window when the clock runs
//
// The program is the corvane next to this benchmark's folder (build/corvane for build/bench/...).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto kWindow = 5s;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
  }
  return out;
}

// A tmux server of our own with the program in its only pane, killed with the object.
class Session {
 public:
  explicit Session(const std::filesystem::path& program) {
    socket_ = "corvane-bench-" + std::to_string(getpid());
    char templ[] = "/tmp/corvane-bench-XXXXXX";
    if (mkdtemp(templ) != nullptr) dir_ = templ;
    std::ofstream(dir_ / "tmux.conf") << "set -g status off\nset -s escape-time 10\n";
    Tmux("-f " + Quote((dir_ / "tmux.conf").string()) + " new-session -d -x 80 -y 25 " +
         Quote("cd " + Quote(dir_.string()) + " && TERM=xterm-256color exec " + Quote(program.string())));
  }
  ~Session() {
    Tmux("kill-server");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::string Tmux(const std::string& args) { return Run("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }
  std::string Screen() { return Tmux("capture-pane -p"); }
  void Keys(const std::string& keys) { Tmux("send-keys " + keys); }
  int Pid() { return std::atoi(Tmux("display-message -p '#{pane_pid}'").c_str()); }
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  std::string socket_;
  std::filesystem::path dir_;
};

// User plus system time of a process, in seconds.
double CpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The hh:mm:ss of the status line on row 20, or "" when it is not there.
std::string ClockText(const std::string& screen) {
  std::istringstream rows(screen);
  std::string row;
  for (int r = 1; r <= 20 && std::getline(rows, row); ++r) {}
  const auto colon = row.rfind(':');
  return colon == std::string::npos || colon < 5 ? std::string() : row.substr(colon - 5, 8);
}

void BM_MenuIdle(benchmark::State& state) {
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "corvane";
  for (auto _ : state) {
    Session session(program);
    if (!session.WaitFor("Press any Key.")) {
      state.SkipWithError("the program did not start");
      return;
    }
    session.Keys("Space");
    if (!session.WaitFor("records in data-base.")) {
      state.SkipWithError("the main menu did not appear");
      return;
    }
    session.Keys("Right Right");
    if (!session.WaitFor("STREET ADDRESS")) {
      state.SkipWithError("the pull-down did not open");
      return;
    }
    const int pid = session.Pid();
    std::set<std::string> clocks;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds(pid);
    while (std::chrono::steady_clock::now() - start < kWindow) {
      std::this_thread::sleep_for(250ms);
      const std::string clock = ClockText(session.Screen());
      if (!clock.empty()) clocks.insert(clock);
    }
    const double cpu = CpuSeconds(pid) - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["clock_seconds"] = static_cast<double>(clocks.size());
    session.Keys("Left Left Left Enter");  // Quit
  }
}
BENCHMARK(BM_MenuIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
