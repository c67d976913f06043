// The companion command's speed and memory, each run as a real process (the built corvane-cards,
// started, timed until it has ended, its peak memory read from the kernel):
//   - import of 10,000 and 100,000 cards from CSV and from vCard (goal: at least 50,000 cards/s);
//   - export of 100,000 and 1,000,000 cards as CSV and vCard (goal: at least 500,000 cards/s);
//   - find at 1,000,000 cards, from the start of the process to its output (goal: at most 10 ms);
//   - peak memory flat in N: compare the peak_rss_kib counters of the two sizes of each, and with
//     that of --version, the least any run of the command holds.
//
// The card files and input files (companion-*) are made once, in $CORVANE_BENCH_DIR (default
// /tmp/corvane-bench), and kept for later runs. Every card has a last name of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_cards.h"
#include "cards/card_writers.h"
#include "store/card_store.h"

extern char** environ;

namespace corvane {
namespace {

std::string Program() { return std::string(CORVANE_BINARY_DIR) + "/corvane-cards"; }

// Card i: a last name of its own, both telephone numbers.
CardRecord MakeCard(std::int64_t i) {
  char name[24];
  std::snprintf(name, sizeof name, "N%08u%06lld", Mix(static_cast<std::uint32_t>(i)) % 100'000'000U,
                static_cast<long long>(i % 1'000'000));
  return BenchCard(i, name, true);
}

// An input file of n cards in a format, made once.
std::string InputFile(std::int64_t n, CardFormat format) {
  const std::string file = BenchDir() + "/companion-" + std::to_string(n) + (format == CardFormat::Csv ? ".csv" : ".vcf");
  if (std::filesystem::exists(file)) return file;
  std::ofstream out(file, std::ios::binary);
  std::string text;
  if (format == CardFormat::Csv) AppendCsvHeader(text);
  for (std::int64_t i = 0; i < n; ++i) {
    if (format == CardFormat::Csv) {
      AppendCsvCard(text, MakeCard(i));
    } else {
      AppendVCard(text, MakeCard(i), 4);
    }
    if (text.size() > (1 << 20)) {
      out << text;
      text.clear();
    }
  }
  out << text;
  return file;
}

struct Ran {
  int status = -1;
  double seconds = 0;
  long peakKib = 0;
};

// Runs the command with its output to /dev/null: the time from the start of the process to its end.
Ran RunCommand(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = Program();
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Ran ran;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) return ran;
  int st = 0;
  rusage usage{};
  wait4(pid, &st, 0, &usage);
  ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  ran.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  ran.peakKib = usage.ru_maxrss;
  return ran;
}

// A card file of n cards, made once by the command itself from the CSV file of the same cards (in
// a child, so that this process stays small: a child's peak memory counts this one's too, as the
// two share their memory until the child starts its program). Made under another name and renamed
// when done, so a file of this name is whole.
std::string CardFile(std::int64_t n) {
  const std::string file = BenchDir() + "/companion-" + std::to_string(n) + ".dat";
  if (std::filesystem::exists(file)) return file;
  const std::string making = file + ".making";
  std::filesystem::remove(making);
  if (RunCommand({"--file", making, "import", InputFile(n, CardFormat::Csv)}).status != 0) return {};
  std::filesystem::rename(making, file);
  return file;
}

void Report(benchmark::State& state, const Ran& ran, long& peak) {
  if (ran.status != 0 && ran.status != 1) state.SkipWithError("the command failed");
  state.SetIterationTime(ran.seconds);
  peak = std::max(peak, ran.peakKib);
}

void BM_Import(benchmark::State& state, CardFormat format) {
  const std::int64_t n = state.range(0);
  const std::string input = InputFile(n, format);
  const std::string file = BenchDir() + "/companion-import.dat";
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    state.ResumeTiming();
    Report(state, RunCommand({"--file", file, "import", input}), peak);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["peak_rss_kib"] = static_cast<double>(peak);
}

void BM_Export(benchmark::State& state, const char* format) {
  const std::int64_t n = state.range(0);
  const std::string file = CardFile(n);
  if (file.empty()) state.SkipWithError("the card file could not be made");
  long peak = 0;
  for (auto _ : state) Report(state, RunCommand({"--file", file, "export", "--format", format}), peak);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["peak_rss_kib"] = static_cast<double>(peak);
}

// From the start of the process to the end of its output: a prefix that finds a few cards.
void BM_Find(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string file = CardFile(n);
  if (file.empty()) state.SkipWithError("the card file could not be made");
  long peak = 0;
  for (auto _ : state) Report(state, RunCommand({"--file", file, "find", "last", "N1234"}), peak);
  state.counters["peak_rss_kib"] = static_cast<double>(peak);
}

// The floor: the command started, answering --version and ending, with what any process of it holds.
void BM_Version(benchmark::State& state) {
  long peak = 0;
  for (auto _ : state) Report(state, RunCommand({"--version"}), peak);
  state.counters["peak_rss_kib"] = static_cast<double>(peak);
}

BENCHMARK(BM_Version)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_Import, csv, CardFormat::Csv)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Import, vcard, CardFormat::VCard4)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Export, csv, "csv")->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Export, vcard, "vcard")->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Find)->Arg(1'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace corvane
