// The companion command's speed and memory, each run as a real process (the built corvane-cards,
// or $CORVANE_CARDS_PROGRAM, started, timed until it has ended, its peak memory read from the
// kernel), side by side with the storage engine's own bulk import (the sqlite3 shell's .import) of
// the same rows into the same schema:
//   - import of 100,000 and 1,000,000 cards from CSV and from vCard into an empty card file and into
//     one of 100,000 cards (goals: at least 50,000 cards/s; 1,000,000 into an empty file in under
//     15 s; at most 1.2 times the engine's time with the nine indexes in place);
//   - the engine: .import into the table with its indexes in place, and, for an empty file, into
//     the bare table with the nine indexes made after the rows, in the same transaction;
//   - export of 100,000 and 1,000,000 cards as CSV and vCard (goal: at least 500,000 cards/s in at
//     most 40 MB), and find at 1,000,000 cards (goal: at most 10 ms);
//   - peak memory flat in N: compare the peak_rss_kib counters of the two sizes of each, and with
//     that of --version, the least any run of the command holds.
//
// Each row runs with the cards of real card files ("realistic": bench_cards.h's RealisticCard,
// where one card in ten is a SMITH and the other last names come from 250, first names, streets and
// towns repeat) and with cards that each have a last name of their own ("unique"). The stored cards
// of a filled file are other cards of the same kind (their telephone numbers differ).
//
// The card files and input files (companion-*) are made once, in $CORVANE_BENCH_DIR (default
// /tmp/corvane-bench), and kept for later runs. A run that takes longer than
// $CORVANE_BENCH_TIMEOUT seconds (default 900) is stopped and its row marked as not finished.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_cards.h"
#include "cards/card_writers.h"
#include "platform/table_store.h"
#include "store/card_store.h"

extern char** environ;

namespace corvane {
namespace {

constexpr std::int64_t kStoredCards = 100'000;   // in a filled file
constexpr std::int64_t kImportFirst = 2'000'000;  // the imported cards are these on, the stored ones from 0

std::string Program() {
  const char* program = std::getenv("CORVANE_CARDS_PROGRAM");
  return program && *program ? program : std::string(CORVANE_BINARY_DIR) + "/corvane-cards";
}

double TimeoutSeconds() {
  const char* t = std::getenv("CORVANE_BENCH_TIMEOUT");
  return t && *t ? std::atof(t) : 900.0;
}

// Card i with a last name of its own, both telephone numbers.
CardRecord UniqueCard(std::int64_t i) {
  char name[24];
  std::snprintf(name, sizeof name, "N%08u%06lld", Mix(static_cast<std::uint32_t>(i)) % 100'000'000U,
                static_cast<long long>(i % 1'000'000));
  return BenchCard(i, name, true);
}

CardRecord MakeCard(bool realistic, std::int64_t i) { return realistic ? RealisticCard(i) : UniqueCard(i); }
const char* KindName(bool realistic) { return realistic ? "realistic" : "unique"; }

void WriteInChunks(const std::string& file, std::int64_t first, std::int64_t n,
                   const std::function<void(std::string&, std::int64_t)>& append, const std::string& head = "") {
  const std::string making = file + ".making";
  {
    std::ofstream out(making, std::ios::binary);
    std::string text = head;
    for (std::int64_t i = first; i < first + n; ++i) {
      append(text, i);
      if (text.size() > (1 << 20)) {
        out << text;
        text.clear();
      }
    }
    out << text;
  }
  std::filesystem::rename(making, file);
}

// An input file of n cards from card `first` on, in one of the command's formats, made once.
std::string InputFile(bool realistic, std::int64_t first, std::int64_t n, CardFormat format) {
  const std::string file = BenchDir() + "/companion-" + KindName(realistic) + "-" + std::to_string(first) + "-" +
                           std::to_string(n) + (format == CardFormat::Csv ? ".csv" : ".vcf");
  if (std::filesystem::exists(file)) return file;
  std::string head;
  if (format == CardFormat::Csv) AppendCsvHeader(head);
  WriteInChunks(
      file, first, n,
      [&](std::string& text, std::int64_t i) {
        if (format == CardFormat::Csv) {
          AppendCsvCard(text, MakeCard(realistic, i));
        } else {
          AppendVCard(text, MakeCard(realistic, i), 4);
        }
      },
      head);
  return file;
}

// The same cards as the rows the card file holds (each value blank-padded to its width, no header),
// for the engine's .import.
std::string EngineRows(bool realistic, std::int64_t first, std::int64_t n) {
  const std::string file = BenchDir() + "/companion-rows-" + KindName(realistic) + "-" + std::to_string(first) + "-" +
                           std::to_string(n) + ".csv";
  if (std::filesystem::exists(file)) return file;
  WriteInChunks(file, first, n, [&](std::string& text, std::int64_t i) {
    const CardRecord card = MakeCard(realistic, i);
    for (int f = 0; f < 9; ++f) {
      if (f) text += ',';
      text += card[f];  // the bench's cards hold no comma, quote or line break
    }
    text += "\r\n";
  });
  return file;
}

struct Ran {
  int status = -1;
  bool timedOut = false;
  double seconds = 0;
  long peakKib = 0;
};

// Runs a program with its output to /dev/null (and its input from a file, when given): the time
// from the start of the process to its end.
Ran RunProcess(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Ran ran;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return ran;
  posix_spawn_file_actions_destroy(&actions);
  int st = 0;
  rusage usage{};
  const auto deadline = start + std::chrono::duration<double>(TimeoutSeconds());
  for (;;) {
    const pid_t done = wait4(pid, &st, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &st, 0, &usage);
      ran.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ran.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  ran.peakKib = usage.ru_maxrss;
  return ran;
}

Ran RunCommand(const std::vector<std::string>& args) {
  std::vector<std::string> all{Program()};
  all.insert(all.end(), args.begin(), args.end());
  return RunProcess(all);
}

void MakeCardFile(const std::string& file, bool realistic, std::int64_t first, std::int64_t n);

const char* const kIndexSql[] = {
    "CREATE INDEX \"Names\" ON \"Name\" (\"HEADING1\")",   "CREATE INDEX \"Names2\" ON \"Name\" (\"HEADING2\")",
    "CREATE INDEX \"Street\" ON \"Name\" (\"ADDRESS\")",   "CREATE INDEX \"Town\" ON \"Name\" (\"CITY\")",
    "CREATE INDEX \"Area\" ON \"Name\" (\"STATE\")",       "CREATE INDEX \"Zipcode\" ON \"Name\" (\"ZIP\")",
    "CREATE INDEX \"Notes\" ON \"Name\" (\"COMMENTS\")",   "CREATE INDEX \"Ph1\" ON \"Name\" (\"PHONE1\")",
    "CREATE INDEX \"Ph2\" ON \"Name\" (\"PHONE2\")",
};

// A card file with the card store's own schema: the table, and the nine indexes when asked for.
void MakeSchema(const std::string& file, bool indexes) {
  std::filesystem::remove(file);
  TableStore table;
  CardStore store(table);
  const StoreResult r = indexes ? OpenCardFile(store, nullptr, file) : store.OpenStore(file, kCardTableName);
  if (r != StoreResult::Ok) std::abort();
}

// Runs work in a child process, so that this one stays small: a child's peak memory counts this
// one's too, as the two share their memory until the child starts its program.
void InChild(const std::function<void()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    work();
    _exit(0);
  }
  int st = 0;
  waitpid(pid, &st, 0);
}

// A card file of cards [first, first + n), made once straight through the engine (in one
// transaction, the indexes after the rows) and renamed when done, so a file of this name is whole.
std::string CardFile(bool realistic, std::int64_t first, std::int64_t n) {
  const std::string file = BenchDir() + "/companion-" + KindName(realistic) + "-" + std::to_string(first) + "-" +
                           std::to_string(n) + ".dat";
  if (std::filesystem::exists(file)) return file;
  InChild([&] { MakeCardFile(file, realistic, first, n); });
  return file;
}

void MakeCardFile(const std::string& file, bool realistic, std::int64_t first, std::int64_t n) {
  const std::string making = file + ".making";
  MakeSchema(making, false);
  sqlite3* db = nullptr;
  sqlite3_open(making.c_str(), &db);
  sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA cache_size=-131072; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Name VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)", -1, &insert, nullptr);
  for (std::int64_t i = first; i < first + n; ++i) {
    const CardRecord card = MakeCard(realistic, i);
    for (int f = 0; f < 9; ++f) sqlite3_bind_text(insert, f + 1, card[f].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  for (const char* sql : kIndexSql) sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::filesystem::rename(making, file);
}

// The file an import starts from: none (an empty file), or a copy of the filled one.
void PrepareTarget(const std::string& target, bool realistic, std::int64_t stored) {
  std::filesystem::remove(target);
  for (const char* side : {"-wal", "-shm", "-journal"}) std::filesystem::remove(target + side);
  if (stored > 0) std::filesystem::copy_file(CardFile(realistic, 0, stored), target);
}

void Report(benchmark::State& state, const Ran& ran, long& peak) {
  if (ran.timedOut) {
    state.SkipWithError(("did not finish in " + std::to_string(static_cast<int>(TimeoutSeconds())) + " s").c_str());
  } else if (ran.status != 0 && ran.status != 1) {
    state.SkipWithError(("the command failed with status " + std::to_string(ran.status)).c_str());
  }
  state.SetIterationTime(ran.seconds);
  peak = std::max(peak, ran.peakKib);
}

// Arguments: the cards imported, the cards stored before, realistic (1) or unique (0) cards.
void BM_Import(benchmark::State& state, CardFormat format) {
  const std::int64_t n = state.range(0), stored = state.range(1);
  const bool realistic = state.range(2) != 0;
  const std::string input = InputFile(realistic, kImportFirst, n, format);
  const std::string file = BenchDir() + "/companion-import.dat";
  if (stored > 0) CardFile(realistic, 0, stored);
  long peak = 0;
  for (auto _ : state) {
    PrepareTarget(file, realistic, stored);  // not timed: the time is the process's
    Report(state, RunCommand({"--file", file, "import", input}), peak);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["peak_rss_kib"] = static_cast<double>(peak);
}

// The engine's bulk import of the same cards as rows, with our card file's settings while it is
// open (write-ahead log, synchronous=FULL, the import transaction's page cache), in one transaction;
// indexesAfter: into the bare table, the nine indexes made after the rows.
void BM_Engine(benchmark::State& state, bool indexesAfter) {
  const std::int64_t n = state.range(0), stored = state.range(1);
  const bool realistic = state.range(2) != 0;
  const std::string rows = EngineRows(realistic, kImportFirst, n);
  const std::string file = BenchDir() + "/companion-engine.dat";
  const std::string script = BenchDir() + "/companion-engine.sql";
  {
    std::ofstream out(script);
    out << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\nPRAGMA cache_size=-131072;\nBEGIN;\n"
        << ".import --csv " << rows << " Name\n";
    if (indexesAfter)
      for (const char* sql : kIndexSql) out << sql << ";\n";
    out << "COMMIT;\n";
  }
  if (stored > 0) CardFile(realistic, 0, stored);
  long peak = 0;
  for (auto _ : state) {
    if (stored > 0) {
      PrepareTarget(file, realistic, stored);
    } else {
      MakeSchema(file, !indexesAfter);
    }
    Report(state, RunProcess({"sqlite3", "-batch", file}, script), peak);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["peak_rss_kib"] = static_cast<double>(peak);
}

// Arguments: the cards, realistic (1) or unique (0).
void BM_Export(benchmark::State& state, const char* format) {
  const std::int64_t n = state.range(0);
  const bool realistic = state.range(1) != 0;
  const std::string file = CardFile(realistic, 0, n);
  long peak = 0;
  for (auto _ : state) Report(state, RunCommand({"--file", file, "export", "--format", format}), peak);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["peak_rss_kib"] = static_cast<double>(peak);
}

// From the start of the process to the end of its output: a prefix that finds a few cards.
void BM_Find(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string file = CardFile(false, 0, n);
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

// How many times each row of 100,000 cards runs ($CORVANE_BENCH_ROUNDS, default 3); those of
// 1,000,000 run once.
int Rounds() {
  const char* r = std::getenv("CORVANE_BENCH_ROUNDS");
  return r && *r ? std::max(1, std::atoi(r)) : 3;
}

// Each import row: realistic cards first.
void ImportArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"cards", "stored", "realistic"});
  for (int realistic : {1, 0})
    for (std::int64_t stored : {std::int64_t{0}, kStoredCards}) b->Args({100'000, stored, realistic});
}
void BigImportArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"cards", "stored", "realistic"});
  for (int realistic : {1, 0})
    for (std::int64_t stored : {std::int64_t{0}, kStoredCards}) b->Args({1'000'000, stored, realistic});
}
void EmptyOnly(benchmark::internal::Benchmark* b, std::int64_t n) {
  b->ArgNames({"cards", "stored", "realistic"});
  for (int realistic : {1, 0}) b->Args({n, 0, realistic});
}
void ExportArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"cards", "realistic"});
  for (int realistic : {1, 0})
    for (std::int64_t n : {100'000, 1'000'000}) b->Args({n, realistic});
}

#define CORVANE_ROW(...) __VA_ARGS__->UseManualTime()->Unit(benchmark::kMillisecond)

BENCHMARK(BM_Version)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
CORVANE_ROW(BENCHMARK_CAPTURE(BM_Import, csv, CardFormat::Csv)->Apply(ImportArgs))->Iterations(Rounds());
CORVANE_ROW(BENCHMARK_CAPTURE(BM_Import, vcard, CardFormat::VCard4)->Apply(ImportArgs))->Iterations(Rounds());
CORVANE_ROW(BENCHMARK_CAPTURE(BM_Engine, indexes_in_place, false)->Apply(ImportArgs))->Iterations(Rounds());
CORVANE_ROW(BENCHMARK_CAPTURE(BM_Engine, indexes_after, true)->Apply([](auto* b) { EmptyOnly(b, 100'000); }))->Iterations(Rounds());
CORVANE_ROW(BENCHMARK_CAPTURE(BM_Import, csv, CardFormat::Csv)->Apply(BigImportArgs))->Iterations(1);
CORVANE_ROW(BENCHMARK_CAPTURE(BM_Import, vcard, CardFormat::VCard4)->Apply(BigImportArgs))->Iterations(1);
CORVANE_ROW(BENCHMARK_CAPTURE(BM_Engine, indexes_in_place, false)->Apply(BigImportArgs))->Iterations(1);
CORVANE_ROW(BENCHMARK_CAPTURE(BM_Engine, indexes_after, true)->Apply([](auto* b) { EmptyOnly(b, 1'000'000); }))->Iterations(1);
CORVANE_ROW(BENCHMARK_CAPTURE(BM_Export, csv, "csv")->Apply(ExportArgs))->Iterations(Rounds());
CORVANE_ROW(BENCHMARK_CAPTURE(BM_Export, vcard, "vcard")->Apply(ExportArgs))->Iterations(Rounds());
BENCHMARK(BM_Find)->Arg(1'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
}  // namespace corvane
