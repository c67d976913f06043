// The look-up of a last name and one browse step in a card file of 1,000,000 cards, on the
// scripted host: the time from the first key of the command to the updated screen. Both must stay
// well under 5 ms.
//
// The file is built once in $TMPDIR/corvane-bench-1m (kept for later runs): the table through the
// store, the rows in one bulk transaction, then the nine indexes as start-up creates them. One card
// in a hundred is a SMITH, so the look-up walks inside a long run of equal keys.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/card_screens.h"
#include "store/card_store.h"
#include "core/run.h"
#include "host/scripted_host.h"
#include "platform/pc.h"

namespace corvane {
namespace {

constexpr int kCards = 1'000'000;

std::string Pad(std::string s, int width) {
  s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

// A deterministic last name: six letters, or SMITH for one card in a hundred.
std::string LastName(std::uint64_t& seed, int i) {
  if (i % 100 == 0) return "SMITH";
  std::string name;
  for (int k = 0; k < 6; ++k) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    name += static_cast<char>('A' + (seed >> 33) % 26);
  }
  return name;
}

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

void FillRows(const std::string& file) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(file.c_str(), &db), db);
  Check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db);
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO Name VALUES (?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr), db);
  std::uint64_t seed = 42;
  for (int i = 0; i < kCards; ++i) {
    const std::string values[9] = {
        Pad(LastName(seed, i), 20), Pad("ANN", 20), Pad(std::to_string(i) + " MAIN ST", 20), Pad("SPRINGFIELD", 20),
        "IL", Pad(std::to_string(10000 + i % 90000), 10), Pad("", 20), Pad("555-" + std::to_string(i % 10000), 14),
        Pad("", 14)};
    for (int c = 0; c < 9; ++c) sqlite3_bind_text(insert, c + 1, values[c].c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

// The directory holding the million-card file, built on first use.
std::filesystem::path MillionCardDirectory() {
  const auto dir = std::filesystem::temp_directory_path() / "corvane-bench-1m";
  const auto file = dir / "Listings.dat";
  const auto done = dir / "complete";
  if (std::filesystem::exists(done)) return dir;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    ScriptedHost host;
    Pc pc(host);
    CardStore store(pc.store);
    std::string error;
    if (store.OpenStore(file.string(), "Name", &error) != StoreResult::Ok) throw std::runtime_error(error);
    store.CloseStore();
  }
  FillRows(file.string());
  {
    ScriptedHost host;
    Pc pc(host);
    CardStore store(pc.store);
    std::filesystem::current_path(dir);
    std::string error;
    if (OpenCardFile(store, &error) != StoreResult::Ok) throw std::runtime_error(error);
    store.CloseStore();
  }
  std::ofstream(done.string()) << kCards << "\n";
  return dir;
}

// A run over the million-card file. The script never runs dry: a far-off item keeps it alive.
struct BenchRun {
  BenchRun() : pc(host), run(pc) {
    std::filesystem::current_path(MillionCardDirectory());
    std::string error;
    if (OpenCardFile(run.store, &error) != StoreResult::Ok) throw std::runtime_error(error);
    if (run.store.CardCount() != kCards) throw std::runtime_error("the bench file does not hold a million cards");
  }
  ~BenchRun() { run.store.CloseStore(); }
  ScriptedHost host;
  Pc pc;
  Run run;
};

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Look-up by last name: the question, "smith" and Enter, the first SMITH on screen, Enter for the
// next one (inside the run of SMITHs), then Esc. Reported per key that changes the screen.
void BM_LookUpLastName(benchmark::State& state) {
  BenchRun b;
  double worst = 0;
  for (auto _ : state) {
    b.host.Type("smith").Enter().Enter().Enter().Esc();
    const auto start = std::chrono::steady_clock::now();
    LookUp(b.run, 1);
    worst = std::max(worst, Ms(std::chrono::steady_clock::now() - start));
    if (b.run.CardBuffer[HEADING1] != Pad("SMITH", 20)) state.SkipWithError("the look-up did not find SMITH");
  }
  state.counters["worst_ms_whole_lookup"] = worst;
}
BENCHMARK(BM_LookUpLastName)->Unit(benchmark::kMillisecond);

// One browse step: a key, the next card in last-name order retrieved and the card view drawn.
// Each iteration browses 1,000 cards; the time is reported per step.
void BM_BrowseStep(benchmark::State& state) {
  BenchRun b;
  constexpr int kSteps = 1000;
  double worst = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSteps; ++i) b.host.Key(' ');
    b.host.Esc();
    const auto start = std::chrono::steady_clock::now();
    Browse(b.run);
    worst = std::max(worst, Ms(std::chrono::steady_clock::now() - start) / (kSteps + 1));
  }
  // Seconds per step (shown with an SI prefix: 50u is 50 microseconds).
  state.counters["s_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * (kSteps + 1),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["worst_ms_per_step"] = worst;
}
BENCHMARK(BM_BrowseStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
