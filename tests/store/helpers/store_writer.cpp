// Adds cards to a card file one at a time and says so on standard output after each insert has
// returned Ok, i.e. after the card is on disk. The crash test kills it at random moments.
//
//   store_writer FILE FIRST [PAUSE_MS]   inserts CARD<FIRST>, CARD<FIRST+1>, ... until killed, with
//                                         a pause between two inserts when given
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "store/card_store.h"
#include "platform/table_store.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const auto pause = std::chrono::milliseconds(argc == 4 ? std::atol(argv[3]) : 0);
  corvane::TableStore table;
  corvane::CardStore store(table);
  std::string error;
  if (corvane::OpenCardFile(store, &error, argv[1]) != corvane::StoreResult::Ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  for (long n = std::atol(argv[2]);; ++n) {
    corvane::CardRecord card;
    card.Set(corvane::HEADING1, "CARD" + std::to_string(n));
    card.Set(corvane::COMMENTS, "WRITTEN BY THE TEST");
    if (store.Insert(card) != corvane::StoreResult::Ok) return 3;
    std::string line = std::to_string(n) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 4;
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }
}
