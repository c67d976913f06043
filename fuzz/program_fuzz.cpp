// corvane-fuzz-program: the whole program (RunProgram, as build/corvane runs it) on the scripted
// host with virtual time, under seeded random input, run after run, each from a fresh copy of a
// seeded folder; the checks of program_run.h after every run.
//
//   corvane-fuzz-program [--events N] [--seed S] [--seconds T] [--run R [--shrink]] [--base DIR]
//
// --events N   events the program takes in all (default 200000)
// --seed S     the session's seed (default: from the clock); printed, and the same seed makes the
//              same runs
// --seconds T  stop after T seconds of wall time even when N events have not been taken
// --run R      only run R of the session (each run has a seed of its own); --shrink then shrinks it
// --base DIR   where the run folders are made (default /dev/shm when it exists, else $TMPDIR)
//
// A failing run is shrunk at once: steps are taken out of its script, and gaps set to nothing, for
// as long as the run still fails the same way (each try in a child process, so a crash is a failure
// like any other), and the short script is printed as the lines of a test. A crash (a sanitizer
// report, a signal) ends the process with the line "failing run: --seed S --run R" to shrink it by.
// Exit status: 0 when no run failed, 1 when one did, 2 for a bad command line.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "fuzz/program_run.h"

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_HAVE_SANITIZER_CALLBACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_HAVE_SANITIZER_CALLBACK 1
#endif
#endif
#ifdef CORVANE_HAVE_SANITIZER_CALLBACK
#include <sanitizer/common_interface_defs.h>
#endif

namespace corvane::fuzz {
namespace {

constexpr int kHangExit = 4, kProblemExit = 3;

struct Options {
  std::int64_t events = 200'000;
  std::uint64_t seed = 0;
  double seconds = 0;
  std::int64_t run = -1;
  bool shrink = false;
  int hangSeconds = 60;
  std::filesystem::path base;
};

// The line a crash leaves behind: set before each run, written by the death callback.
char failLine[128] = "";

void WriteFailLine() {
  if (failLine[0] != '\0' && ::write(2, failLine, std::strlen(failLine)) < 0) return;
}

void OnFatalSignal(int sig) {
  WriteFailLine();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void SetFailLine(std::uint64_t seed, std::uint64_t run) {
  std::snprintf(failLine, sizeof failLine, "corvane-fuzz: failing run: --seed %llu --run %llu\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(run));
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool ParseOptions(int argc, char** argv, Options& o) {
  bool seeded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    char* end = nullptr;
    if (arg == "--shrink") {
      o.shrink = true;
      continue;
    }
    if (!(v = value())) return false;
    if (arg == "--events") o.events = std::strtoll(v, &end, 10);
    else if (arg == "--seed") o.seed = std::strtoull(v, &end, 10), seeded = true;
    else if (arg == "--seconds") o.seconds = std::strtod(v, &end);
    else if (arg == "--run") o.run = std::strtoll(v, &end, 10);
    else if (arg == "--hang-seconds") o.hangSeconds = static_cast<int>(std::strtol(v, &end, 10));
    else if (arg == "--base") o.base = v, end = const_cast<char*>(v + std::strlen(v));
    else return false;
    if (end == v || *end != '\0') return false;
  }
  if (!seeded) o.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1'000'000'000;
  if (o.base.empty()) {
    std::error_code ec;
    o.base = std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                 ? std::filesystem::path("/dev/shm")
                 : std::filesystem::temp_directory_path();
  }
  return o.events > 0 && o.hangSeconds > 0 && (!o.shrink || o.run >= 0);
}

// The run of a session: its set-up and its script, from its own seed.
struct Planned {
  RunSetup setup;
  Script script;
};
Planned Plan(const Options& o, const KeyUniverse& keys, const std::vector<std::string>& words, std::uint64_t run) {
  Rng rng(RunSeed(o.seed, run));
  Planned p;
  p.setup = MakeSetup(rng);
  const int events = static_cast<int>(rng.OneIn(4) ? rng.Between(20, 300) : rng.Between(300, 5000));
  p.script = MakeScript(rng, keys, words, events);
  return p;
}

// How a script ends in a child process: "" when it passes, else the kind of its first problem
// ("crash: signal 6", "hang: wall time" for what ends the child).
std::string FailureIn(RunFolder& folder, const RunSetup& setup, const Script& script, int hangSeconds) {
  int fds[2];
  if (::pipe(fds) != 0) return "";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2), ::dup2(null, 1);
    failLine[0] = '\0';
    std::string kind;
    {
      Watchdog watchdog(hangSeconds, kHangExit);
      const RunOutcome out = RunOnce(folder, setup, script, &watchdog);
      if (!out.problems.empty()) kind = ProblemKind(out.problems.front());
    }
    if (!kind.empty() && ::write(fds[1], kind.data(), kind.size()) < 0) _exit(1);
    _exit(kind.empty() ? 0 : kProblemExit);
  }
  ::close(fds[1]);
  std::string kind;
  char buffer[256];
  ssize_t got;
  while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) kind.append(buffer, static_cast<std::size_t>(got));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return "crash: signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status)) return "crash";
  if (WEXITSTATUS(status) == 0) return "";
  if (WEXITSTATUS(status) == kProblemExit) return kind;
  if (WEXITSTATUS(status) == kHangExit) return "hang: wall time";
  return "crash: exit status " + std::to_string(WEXITSTATUS(status));
}

// Takes steps out, and then gaps, for as long as the script fails the same way; nothing when it
// does not fail when run alone again.
std::optional<Script> Shrink(RunFolder& folder, const RunSetup& setup, Script script, int hangSeconds) {
  const std::string target = FailureIn(folder, setup, script, hangSeconds);
  if (target.empty()) {
    std::printf("corvane-fuzz: the run passes when run alone again: nothing to shrink\n");
    return std::nullopt;
  }
  std::printf("corvane-fuzz: shrinking a run of %zu steps that fails with \"%s\"\n", script.size(), target.c_str());
  const auto start = std::chrono::steady_clock::now();
  constexpr double kShrinkSeconds = 300;
  int tries = 0;
  for (std::size_t chunk = script.size() / 2; chunk >= 1 && Since(start) < kShrinkSeconds; chunk /= 2) {
    for (std::size_t i = 0; i < script.size() && Since(start) < kShrinkSeconds;) {
      Script shorter(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(i));
      shorter.insert(shorter.end(), script.begin() + static_cast<std::ptrdiff_t>(std::min(script.size(), i + chunk)),
                     script.end());
      ++tries;
      if (!shorter.empty() && FailureIn(folder, setup, shorter, hangSeconds) == target) script = std::move(shorter);
      else i += chunk;
    }
  }
  for (Step& step : script) {
    if (step.gapMs == 0 || Since(start) >= kShrinkSeconds) continue;
    const std::int64_t gap = step.gapMs;
    step.gapMs = 0;
    ++tries;
    if (FailureIn(folder, setup, script, hangSeconds) != target) step.gapMs = gap;
  }
  std::printf("corvane-fuzz: shrunk to %zu steps in %d tries (%.0f s)\n", script.size(), tries, Since(start));
  return script;
}

void Report(RunFolder& folder, const Options& o, std::uint64_t run, const Planned& p, const RunOutcome& out) {
  std::printf("corvane-fuzz: run %llu of seed %llu failed:\n", static_cast<unsigned long long>(run),
              static_cast<unsigned long long>(o.seed));
  for (const std::string& problem : out.problems) std::printf("  %s\n", problem.c_str());
  std::printf("corvane-fuzz: replay it with --seed %llu --run %llu\n", static_cast<unsigned long long>(o.seed),
              static_cast<unsigned long long>(run));
  std::fflush(stdout);
  if (const auto shrunk = Shrink(folder, p.setup, p.script, o.hangSeconds))
    std::printf("---- the run as a test ----\n%s%s----\n", SetupAsTestLines(p.setup).c_str(), ScriptAsTestLines(*shrunk).c_str());
  std::fflush(stdout);
}

int Main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: corvane-fuzz-program [--events N] [--seed S] [--seconds T] [--run R [--shrink]] "
                 "[--hang-seconds W] [--base DIR]\n");
    return 2;
  }
#ifdef CORVANE_HAVE_SANITIZER_CALLBACK
  __sanitizer_set_death_callback(WriteFailLine);
#endif
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, OnFatalSignal);
  std::signal(SIGXFSZ, SIG_IGN);  // a write past a run's file size limit fails as on a full disk

  RunFolder folder(o.base);
  const KeyUniverse keys;
  const std::vector<std::string> words = InputDictionary(folder.MemoNames());
  const auto start = std::chrono::steady_clock::now();

  if (o.run >= 0) {
    const auto run = static_cast<std::uint64_t>(o.run);
    const Planned p = Plan(o, keys, words, run);
    if (o.shrink) {
      // Straight to the child processes: a run that crashes would end this one before any shrinking.
      const auto shrunk = Shrink(folder, p.setup, p.script, o.hangSeconds);
      if (!shrunk) return 0;
      std::printf("---- the run as a test ----\n%s%s----\n", SetupAsTestLines(p.setup).c_str(),
                  ScriptAsTestLines(*shrunk).c_str());
      return 1;
    }
    SetFailLine(o.seed, run);
    Watchdog watchdog(o.hangSeconds);
    watchdog.SetRun(o.seed, run);
    const RunOutcome out = RunOnce(folder, p.setup, p.script, &watchdog);
    std::printf("corvane-fuzz: seed %llu run %llu: %lld events, %lld s of virtual time, %zu problems\n",
                static_cast<unsigned long long>(o.seed), static_cast<unsigned long long>(run),
                static_cast<long long>(out.events), static_cast<long long>(out.virtualMs / 1000), out.problems.size());
    for (const std::string& problem : out.problems) std::printf("  %s\n", problem.c_str());
    return out.problems.empty() ? 0 : 1;
  }

  std::printf("corvane-fuzz: seed %llu, %lld events\n", static_cast<unsigned long long>(o.seed),
              static_cast<long long>(o.events));
  std::fflush(stdout);
  Watchdog watchdog(o.hangSeconds);
  std::int64_t events = 0, virtualMs = 0, hangs = 0, broken = 0, quits = 0, cardRuns = 0, memoRuns = 0;
  std::uint64_t run = 0;
  double lastProgress = 0;
  for (; events < o.events && (o.seconds <= 0 || Since(start) < o.seconds); ++run) {
    const Planned p = Plan(o, keys, words, run);
    SetFailLine(o.seed, run);
    watchdog.SetRun(o.seed, run);
    const RunOutcome out = RunOnce(folder, p.setup, p.script, &watchdog);
    events += out.events;
    virtualMs += out.virtualMs;
    quits += out.quit ? 1 : 0;
    cardRuns += out.wroteCards ? 1 : 0;
    memoRuns += out.savedMemo ? 1 : 0;
    if (!out.problems.empty()) {
      for (const std::string& problem : out.problems) (ProblemKind(problem) == "hang" ? hangs : broken) += 1;
      Report(folder, o, run, p, out);
      ++run;
      break;
    }
    if (Since(start) - lastProgress >= 60) {
      lastProgress = Since(start);
      std::fprintf(stderr, "corvane-fuzz: ... %llu runs, %lld events, %.0f s\n", static_cast<unsigned long long>(run + 1),
                   static_cast<long long>(events), lastProgress);
    }
  }
  failLine[0] = '\0';
  std::printf("corvane-fuzz: runs that changed the cards %lld, that saved a memo %lld\n", static_cast<long long>(cardRuns),
              static_cast<long long>(memoRuns));
  std::printf("corvane-fuzz: seed %llu: runs %llu (%lld ended by Quit), events %lld, virtual time %.1f h, "
              "wall time %.1f s, crashes 0, hangs %lld, invariants broken %lld\n",
              static_cast<unsigned long long>(o.seed), static_cast<unsigned long long>(run), static_cast<long long>(quits),
              static_cast<long long>(events), static_cast<double>(virtualMs) / 3'600'000.0, Since(start),
              static_cast<long long>(hangs), static_cast<long long>(broken));
  return hangs + broken == 0 ? 0 : 1;
}

}  // namespace
}  // namespace corvane::fuzz

int main(int argc, char** argv) { return corvane::fuzz::Main(argc, argv); }
