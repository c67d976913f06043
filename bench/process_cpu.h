// The CPU time another process has used so far (user and system, in seconds), from the kernel's
// account of it: for benchmarks that run the real program and measure what it costs while it waits.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace corvane {

// From the scheduler's nanosecond account where the kernel keeps one (a few milliseconds over
// 20 s is a figure to tell apart from none), else from the clock ticks of /proc/<pid>/stat.
inline double ProcessCpuSeconds(int pid) {
  {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    if (schedstat >> ns && ns >= 0) return static_cast<double>(ns) / 1e9;
  }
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

// How often another process has gone to sleep and been woken again so far: its voluntary context
// switches, from the kernel's account of it (-1 when the kernel does not say).
inline long long ProcessWakeUps(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atoll(line.c_str() + line.find(':') + 1);
  }
  return -1;
}

// A number of /proc/<pid>/status in kB (VmHWM, VmRSS ...), or -1.
inline long long ProcessStatusNumber(int pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1);
  }
  return -1;
}

}  // namespace corvane
