// The card store's speed at 1,000, 100,000 and 1,000,000 cards, with an in-memory multimap as the
// reference, and a summary of the ratios that matter:
//   - every single-card operation at 1,000,000 cards costs at most twice what it costs at 1,000;
//   - a move inside a run of 600,000 equal last names costs what a move elsewhere costs (MoveNext
//     after MoveNext steps a kept statement; every other move is at most two index descents);
//   - a full walk of 1,000,000 cards takes under 5 s;
//   - opening, the nine index requests and the first count take under 50 ms on 1,000,000 cards;
//   - the engine's quick check of the whole file (what a check at every open would add, and what a
//     connection's first write pays: BM_FirstWrite) is shown beside the open, for the choice made
//     in table_store.cpp.
//
// The card files are built once, in one transaction, and kept in $CORVANE_BENCH_DIR (default
// /tmp/corvane-bench) for later runs. Of n cards, the first 60% share the last name SMITH; the rest
// have last names of their own, in an order unrelated to the order they were written in.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_cards.h"
#include "store/card_store.h"
#include "platform/table_store.h"

namespace corvane {
namespace {

constexpr std::int64_t kSizes[] = {1'000, 100'000, 1'000'000};

std::int64_t RunLength(std::int64_t n) { return n * 6 / 10; }

// The last name of card i of n: SMITH for the run, else a name of its own.
std::string LastName(std::int64_t i, std::int64_t n) {
  if (i < RunLength(n)) return "SMITH";
  char name[24];
  std::snprintf(name, sizeof name, "N%08u", Mix(static_cast<std::uint32_t>(i)) % 100'000'000U);
  return name;
}

CardRecord MakeCard(std::int64_t i, std::int64_t n) { return BenchCard(i, LastName(i, n), false); }

// Builds the table with the card store itself, fills it in one transaction straight through the
// engine (a million durable inserts would take hours), and lets the start-up requests build the
// nine indexes.
void BuildCardFile(const std::string& file, std::int64_t n) {
  std::filesystem::remove(file);
  {
    TableStore table;
    CardStore store(table);
    if (store.OpenStore(file, kCardTableName) != StoreResult::Ok) std::abort();
  }
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Name VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)", -1, &insert, nullptr);
  for (std::int64_t i = 0; i < n; ++i) {
    CardRecord card = MakeCard(i, n);
    for (int f = 0; f < 9; ++f) sqlite3_bind_text(insert, f + 1, card[f].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  TableStore table;
  CardStore store(table);
  if (OpenCardFile(store, nullptr, file) != StoreResult::Ok) std::abort();
}

// The card file of n cards, built when it is not there yet.
std::string CardFile(std::int64_t n) {
  std::string file = BenchDir() + "/cards-" + std::to_string(n) + ".dat";
  bool ready = false;
  if (std::filesystem::exists(file)) {
    TableStore table;
    CardStore store(table);
    ready = OpenCardFile(store, nullptr, file) == StoreResult::Ok && store.CardCount() >= n &&
            store.SetIndex("Ph2") == StoreResult::Ok;
  }
  if (!ready) BuildCardFile(file, n);
  return file;
}

struct OpenStore {
  explicit OpenStore(std::int64_t n) {
    if (OpenCardFile(store, nullptr, CardFile(n)) != StoreResult::Ok) std::abort();
    store.SetIndex("Names");
  }
  TableStore table;
  CardStore store{table};
};

// A key of a card outside the run, chosen at random.
std::string RandomOwnName(std::mt19937& rng, std::int64_t n) {
  std::uniform_int_distribution<std::int64_t> pick(RunLength(n), n - 1);
  return LastName(pick(rng), n);
}

void BM_OpenIndexesCount(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string file = CardFile(n);
  for (auto _ : state) {
    TableStore table;
    CardStore store(table);
    OpenCardFile(store, nullptr, file);
    benchmark::DoNotOptimize(store.CardCount());
    state.PauseTiming();
    store.CloseStore();
    state.ResumeTiming();
  }
}

void BM_SeekRetrieve(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  OpenStore s(n);
  std::mt19937 rng(1);
  CardRecord card;
  for (auto _ : state) {
    s.store.SeekAtLeast(RandomOwnName(rng, n));
    s.store.Retrieve(card);
  }
}

void BM_MoveNextRetrieve(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  OpenStore s(n);
  std::mt19937 rng(2);
  CardRecord card;
  s.store.SeekAtLeast(RandomOwnName(rng, n));
  for (auto _ : state) {
    s.store.MoveNext();
    if (s.store.Retrieve(card) != StoreResult::Ok) s.store.SeekAtLeast("N");
  }
}

// Under Names the run of SMITH sorts after every name of its own ("N..."): the cards outside the
// run go from the first "N" to the card before the first SMITH, the run from there to the end.
void FirstOutsideTheRun(CardStore& store) { store.SeekAtLeast("N"); }
void LastOutsideTheRun(CardStore& store) {
  store.SeekAtLeast("SMITH");
  store.MovePrevious();
}
void FirstInTheRun(CardStore& store) { store.SeekAtLeast("SMITH"); }
void LastInTheRun(CardStore& store) { store.MoveLast(); }

// Times one move after another over a stretch of cards: start puts the position at one end of
// the stretch, which holds `cards` cards; the walk starts again before it would leave it. The
// start is checked once, before the timing, to be inside the run or outside it as intended.
void TimeMoves(benchmark::State& state, void (*start)(CardStore&), void (CardStore::*move)(), bool inRun) {
  const std::int64_t n = state.range(0);
  OpenStore s(n);
  const std::int64_t cards = inRun ? RunLength(n) : n - RunLength(n);
  start(s.store);
  CardRecord card;
  const bool startsInRun = s.store.Retrieve(card) == StoreResult::Ok && card[HEADING1].substr(0, 6) == "SMITH ";
  if (startsInRun != inRun) state.SkipWithError("the walk would not begin where it should");
  std::int64_t steps = 0;
  for (auto _ : state) {
    (s.store.*move)();
    if (++steps == cards - 1) {
      start(s.store);
      steps = 0;
    }
  }
}

void BM_MoveNext(benchmark::State& state) { TimeMoves(state, FirstOutsideTheRun, &CardStore::MoveNext, false); }
void BM_MovePrevious(benchmark::State& state) { TimeMoves(state, LastOutsideTheRun, &CardStore::MovePrevious, false); }
void BM_MoveNextInRun(benchmark::State& state) { TimeMoves(state, FirstInTheRun, &CardStore::MoveNext, true); }
void BM_MovePreviousInRun(benchmark::State& state) { TimeMoves(state, LastInTheRun, &CardStore::MovePrevious, true); }

void BM_FullWalk(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  OpenStore s(n);
  CardRecord card;
  std::int64_t cards = 0;
  for (auto _ : state) {
    for (s.store.MoveFirst(); !s.store.AtEnd(); s.store.MoveNext()) {
      s.store.Retrieve(card);
      ++cards;
    }
  }
  state.SetItemsProcessed(cards);
}

// The first write of a connection checks the whole file and turns on the log; BM_FirstWrite
// measures that, and the writes below come after it.
void FirstWrite(OpenStore& s, std::int64_t n, benchmark::State& state) {
  if (s.store.Insert(MakeCard(n + 1'000'000'000, n)) != StoreResult::Ok) state.SkipWithError("first insert failed");
}

void BM_Insert(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  OpenStore s(n);
  FirstWrite(s, n, state);
  std::int64_t i = 0;
  for (auto _ : state)
    if (s.store.Insert(MakeCard(n + i++, n)) != StoreResult::Ok) state.SkipWithError("insert failed");
}

void BM_Update(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  OpenStore s(n);
  FirstWrite(s, n, state);
  std::mt19937 rng(4);
  s.store.SeekAtLeast(RandomOwnName(rng, n));
  CardRecord card;
  s.store.Retrieve(card);
  int k = 0;
  for (auto _ : state) {
    card.Set(COMMENTS, "UPDATED " + std::to_string(k++ % 2));
    if (s.store.Update(card) != StoreResult::Ok) state.SkipWithError("update failed");
  }
}

// A fresh connection's first card: the quick check of the file, the switch into the log, the insert.
void BM_FirstWrite(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string file = CardFile(n);
  std::int64_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      TableStore table;
      CardStore store(table);
      if (OpenCardFile(store, nullptr, file) != StoreResult::Ok) std::abort();
      state.ResumeTiming();
      if (store.Insert(MakeCard(n + 2'000'000'000 + i++, n)) != StoreResult::Ok) state.SkipWithError("insert failed");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

// The engine's quick check of the whole file, alone.
void BM_QuickCheck(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string file = CardFile(n);
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (sqlite3_step(check) != SQLITE_ROW ||
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) != "ok")
      state.SkipWithError("the bench file fails the check");
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
}

// The reference: the same cards in a multimap keyed by last name.
std::multimap<std::string, CardRecord> MemoryCards(std::int64_t n) {
  std::multimap<std::string, CardRecord> cards;
  for (std::int64_t i = 0; i < n; ++i) {
    CardRecord card = MakeCard(i, n);
    cards.emplace(card[HEADING1], card);
  }
  return cards;
}

void BM_MultimapSeekRetrieve(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  auto cards = MemoryCards(n);
  std::mt19937 rng(1);
  CardRecord card;
  for (auto _ : state) {
    auto it = cards.lower_bound(RandomOwnName(rng, n));
    if (it != cards.end()) card = it->second;
    benchmark::DoNotOptimize(card);
  }
}

void BM_MultimapFullWalk(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  auto cards = MemoryCards(n);
  CardRecord card;
  std::int64_t visited = 0;
  for (auto _ : state) {
    for (const auto& [key, c] : cards) {
      card = c;
      benchmark::DoNotOptimize(card);
      ++visited;
    }
  }
  state.SetItemsProcessed(visited);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_OpenIndexesCount)->Apply(Sizes)->Iterations(20);
BENCHMARK(BM_SeekRetrieve)->Apply(Sizes);
BENCHMARK(BM_MoveNextRetrieve)->Apply(Sizes);
BENCHMARK(BM_MovePrevious)->Apply(Sizes);
BENCHMARK(BM_MoveNext)->Apply(Sizes);
BENCHMARK(BM_MoveNextInRun)->Apply(Sizes);
BENCHMARK(BM_MovePreviousInRun)->Apply(Sizes);
BENCHMARK(BM_FullWalk)->Apply(Sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert)->Apply(Sizes)->Iterations(200);
BENCHMARK(BM_Update)->Apply(Sizes)->Iterations(200);
BENCHMARK(BM_FirstWrite)->Apply(Sizes)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickCheck)->Apply(Sizes)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultimapSeekRetrieve)->Apply(Sizes);
BENCHMARK(BM_MultimapFullWalk)->Apply(Sizes)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keeps every result's time per iteration (in ns) for the summary, and reports as usual.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) ns_[r.benchmark_name()] = r.GetAdjustedRealTime() * Scale(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintSummary() const {
    std::printf("\nRatios (target in brackets):\n");
    for (const char* op : {"BM_SeekRetrieve", "BM_MoveNextRetrieve", "BM_MoveNext", "BM_MovePrevious", "BM_MoveNextInRun",
                           "BM_MovePreviousInRun", "BM_Insert", "BM_Update"})
      Ratio(std::string(op) + " 1,000,000 / 1,000 cards", Ns(op, 1'000'000), Ns(op, 1'000), "<= 2");
    for (std::int64_t n : kSizes) {
      std::string size = std::to_string(n);
      Ratio("BM_MoveNextInRun / BM_MoveNext at " + size, Ns("BM_MoveNextInRun", n), Ns("BM_MoveNext", n), "about 1");
      Ratio("BM_MovePreviousInRun / BM_MovePrevious at " + size, Ns("BM_MovePreviousInRun", n), Ns("BM_MovePrevious", n),
            "about 1");
      Ratio("BM_SeekRetrieve / multimap at " + size, Ns("BM_SeekRetrieve", n), Ns("BM_MultimapSeekRetrieve", n), "-");
      Ratio("BM_FullWalk / multimap at " + size, Ns("BM_FullWalk", n), Ns("BM_MultimapFullWalk", n), "-");
    }
    Value("BM_FullWalk of 1,000,000 cards, s", Ns("BM_FullWalk", 1'000'000) / 1e9, "< 5");
    Value("BM_OpenIndexesCount on 1,000,000 cards, ms", Ns("BM_OpenIndexesCount", 1'000'000) / 1e6, "< 50");
    Value("BM_QuickCheck on 1,000,000 cards, ms", Ns("BM_QuickCheck", 1'000'000) / 1e6, "-");
    Value("BM_FirstWrite on 1,000,000 cards, ms", Ns("BM_FirstWrite", 1'000'000) / 1e6, "-");
    Ratio("BM_QuickCheck / BM_OpenIndexesCount at 1,000,000", Ns("BM_QuickCheck", 1'000'000),
          Ns("BM_OpenIndexesCount", 1'000'000), "-");
  }

 private:
  static double Scale(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }
  double Ns(const std::string& op, std::int64_t n) const {
    const std::string base = op + "/" + std::to_string(n);
    for (const auto& [name, ns] : ns_)
      if (name == base || name.rfind(base + "/", 0) == 0) return ns;
    return 0;
  }
  static void Ratio(const std::string& what, double a, double b, const char* target) {
    if (a > 0 && b > 0) std::printf("  %-58s %8.2f  [%s]\n", what.c_str(), a / b, target);
  }
  static void Value(const std::string& what, double v, const char* target) {
    if (v > 0) std::printf("  %-58s %8.3f  [%s]\n", what.c_str(), v, target);
  }
  std::map<std::string, double> ns_;
};

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  corvane::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
