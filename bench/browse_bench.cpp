// A browse step on a real terminal: the built program on a pseudo-terminal of this benchmark's own,
// a card file of 24 cards, the Browse command chosen from the menu, then Space 20 times. For each
// step: the bytes the program sends (read on the far side until it has been quiet for 150 ms) and
// the time from the key written to the last byte read.
//
// Counters (per step, over the 20 steps):
//   bytes_min, bytes_median, bytes_max     what the terminal is sent
//   cell_bytes_median                      the UTF-8 bytes of the cells that differ between the two
//                                          cards' screens, the least a presenter could send
//   worst_ratio                            the largest step's bytes over its changed cells' bytes
//                                          (goal: at most 1.2)
//   key_to_last_byte_ms_min/median/max     key written to last byte read
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_pty.h"
#include "bench_tmux.h"
#include "store/card_store.h"
#include "host/scripted_host.h"
#include "platform/pc.h"
#include "reports/card_view.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

constexpr int kSteps = 20;

std::vector<CardRecord> Cards() {
  const char* last[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOSTER", "GARCIA", "HUGHES",
                        "IRWIN", "JONES", "KELLY", "LOPEZ", "MILLER", "NASH", "OWENS", "PARKER",
                        "QUINN", "REED", "SMITH", "TURNER", "UPTON", "VANCE", "WALSH", "YOUNG"};
  const char* first[] = {"ANN", "BOB", "CAROL", "DAN", "EVE", "FRANK", "GRACE", "HAL"};
  const char* city[] = {"SPRINGFIELD", "SALEM", "DOVER", "AUSTIN", "DENVER", "BOSTON"};
  std::vector<CardRecord> cards;
  for (int i = 0; i < 24; ++i) {
    CardRecord card;
    card.Set(0, last[i]);
    card.Set(1, first[i % 8]);
    card.Set(2, std::to_string(10 + i * 7) + " MAIN ST");
    card.Set(3, city[i % 6]);
    card.Set(4, i % 2 ? "IL" : "OR");
    card.Set(5, std::to_string(62700 + i * 13));
    card.Set(6, i % 3 ? "" : "FRIEND");
    card.Set(7, "555-01" + std::to_string(10 + i));
    card.Set(8, i % 4 ? "" : "555-02" + std::to_string(10 + i));
    cards.push_back(card);
  }
  return cards;
}

bool MakeCardFile(const std::filesystem::path& folder, const std::vector<CardRecord>& cards) {
  ScriptedHost host;
  Pc pc(host);
  CardStore store(pc.store);
  std::string error;
  if (OpenCardFile(store, &error, (folder / kCardFileName).string()) != StoreResult::Ok) return false;
  for (const CardRecord& card : cards) {
    if (store.Insert(card) != StoreResult::Ok) return false;
  }
  store.CloseStore();
  return true;
}

// The card view of each card in turn as video memory holds it.
std::vector<std::array<Cell, kPageCells>> CardScreens(const std::vector<CardRecord>& cards) {
  ScriptedHost host;
  Pc pc(host);
  std::vector<std::array<Cell, kPageCells>> screens;
  for (const CardRecord& card : cards) {
    ShowCard(pc.console, card, true);
    screens.push_back(pc.video.PageCells(0));
  }
  return screens;
}

std::size_t ChangedCellBytes(const std::array<Cell, kPageCells>& from, const std::array<Cell, kPageCells>& to) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (from[i] == to[i]) continue;
    const char c = static_cast<char>(CellChar(to[i]));
    bytes += Cp437ToUtf8(std::string_view(&c, 1)).size();
  }
  return bytes;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_BrowseStepOnAPty(benchmark::State& state, const char* term) {
  std::vector<CardRecord> cards = Cards();
  for (auto _ : state) {
    BenchFolder folder;
    if (!MakeCardFile(folder.path(), cards)) return state.SkipWithError("the card file could not be made");
    PtyProgram program(folder.path(), term);
    if (!program.Running() || !program.ReadUntil("Press any Key.")) return state.SkipWithError("no start");
    program.Send(" ");
    if (!program.ReadUntil("records in data-base.")) return state.SkipWithError("no main menu");
    program.Send("\x1bOC\x1bOC\x1bOC");  // Right three times: Browse
    if (!program.ReadUntil("rowse the Data-base")) return state.SkipWithError("no Browse pull-down");
    program.Read(300ms);
    program.Send("B");
    if (!program.ReadUntil("Press any key to continue")) return state.SkipWithError("no card view");
    program.Read(300ms);
    std::vector<std::size_t> bytes;
    std::vector<double> ms;
    for (int i = 0; i < kSteps; ++i) {
      const auto sent = PtyProgram::Clock::now();
      program.Send(" ");
      const PtyProgram::Burst burst = program.Read(150ms);
      bytes.push_back(burst.bytes.size());
      ms.push_back(std::chrono::duration<double, std::milli>(burst.last - sent).count());
    }
    program.Send("\x1b");
    // The cards in last-name order are the cards as made; step i goes from card i to card i + 1.
    const auto screens = CardScreens(cards);
    std::vector<std::size_t> cellBytes;
    double worstRatio = 0;
    for (int i = 0; i < kSteps; ++i) {
      const std::size_t changed = ChangedCellBytes(screens[static_cast<std::size_t>(i)], screens[static_cast<std::size_t>(i) + 1]);
      cellBytes.push_back(changed);
      worstRatio = std::max(worstRatio, static_cast<double>(bytes[static_cast<std::size_t>(i)]) / static_cast<double>(std::max<std::size_t>(changed, 1)));
    }
    state.counters["bytes_min"] = static_cast<double>(*std::min_element(bytes.begin(), bytes.end()));
    state.counters["bytes_median"] = static_cast<double>(Median(bytes));
    state.counters["bytes_max"] = static_cast<double>(*std::max_element(bytes.begin(), bytes.end()));
    state.counters["cell_bytes_median"] = static_cast<double>(Median(cellBytes));
    state.counters["worst_ratio"] = worstRatio;
    state.counters["key_to_last_byte_ms_min"] = *std::min_element(ms.begin(), ms.end());
    state.counters["key_to_last_byte_ms_median"] = Median(ms);
    state.counters["key_to_last_byte_ms_max"] = *std::max_element(ms.begin(), ms.end());
  }
}
BENCHMARK_CAPTURE(BM_BrowseStepOnAPty, xterm, "xterm-256color")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_BrowseStepOnAPty, tmux, "tmux-256color")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace corvane
