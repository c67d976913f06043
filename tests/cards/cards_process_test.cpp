// The built corvane-cards as scripts run it: through pipes, beside another program that has the
// card file open, and killed in the middle of an import.
#include <signal.h>
#include <sqlite3.h>

#include <random>
#include <thread>

#include "cards_test_support.h"
#include "store/card_store_process.h"

namespace corvane::testing {
namespace {

// Runs the built command through /bin/sh; its standard output and exit status.
std::pair<int, std::string> Shell(const std::string& command) {
  Child child({"/bin/sh", "-c", command});
  child.CloseInput();
  std::string out;
  while (auto line = child.ReadLine()) out += *line + "\n";
  return {child.Wait(), out};
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::string ManyCards(int n) {
  std::string csv = "HEADING1,HEADING2,CITY,PHONE1\r\n";
  for (int i = 0; i < n; ++i) csv += "CARD" + std::to_string(i) + ",FIRST,TOWN" + std::to_string(i % 97) + ",555-" + std::to_string(i) + "\r\n";
  return csv;
}

TEST(CardsProcess, ExportPipedIntoImportAndFindByIndexWithTheirStatuses) {
  TempFolder from, to;
  const std::string cards = CardsProgram();
  WriteFile(from.File("in.csv"), ManyCards(300));
  auto [imported, importOut] = Shell(cards + " --file " + Quote(from.File(kCardFileName)) + " import " + Quote(from.File("in.csv")) + " 2>/dev/null");
  EXPECT_EQ(imported, kExitOk);
  auto [piped, pipeOut] = Shell(cards + " -f " + Quote(from.File(kCardFileName)) + " export --format vcard | " + cards + " -f " +
                                Quote(to.File(kCardFileName)) + " import - 2>&1");
  EXPECT_EQ(piped, kExitOk);
  EXPECT_EQ(pipeOut, "corvane-cards: imported 300 cards from (standard input)\n");
  auto [found, findOut] = Shell(cards + " -f " + Quote(to.File(kCardFileName)) + " find Town town96 --format csv");
  EXPECT_EQ(found, kExitOk);
  EXPECT_EQ(findOut,
            "HEADING1,HEADING2,ADDRESS,CITY,STATE,ZIP,COMMENTS,PHONE1,PHONE2\r\n"
            "CARD193,FIRST,,TOWN96,,,,555-193,\r\nCARD290,FIRST,,TOWN96,,,,555-290,\r\nCARD96,FIRST,,TOWN96,,,,555-96,\r\n");
  EXPECT_EQ(Shell(cards + " -f " + Quote(to.File(kCardFileName)) + " find Town nowhere").first, kExitNoMatch);
  EXPECT_EQ(Shell(cards + " -f " + Quote(to.File(kCardFileName)) + " find Nowhere x 2>/dev/null").first, kExitUsage);
  // Delete from a script needs --yes; without it nothing goes, whatever its standard input holds.
  EXPECT_EQ(Shell("echo yes | " + cards + " -f " + Quote(to.File(kCardFileName)) + " delete town town96 >/dev/null 2>&1").first,
            kExitNotConfirmed);
  EXPECT_EQ(Shell(cards + " -f " + Quote(to.File(kCardFileName)) + " delete town town96 --yes >/dev/null 2>&1").first, kExitOk);
  EXPECT_EQ(StoredCards(to.File(kCardFileName)).size(), 297u);
}

// The full-screen program keeps its store open from start to quit; the command's writes must wait
// for its writes, not break them, and each must see the other's cards.
TEST(CardsProcess, ImportAndDeleteRunWhileAnotherProgramHasTheCardFileOpen) {
  TempFolder folder;
  OpenedStore corvane;
  ASSERT_EQ(OpenCardFile(corvane.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  ASSERT_EQ(corvane.store.Insert(Card({"TYPED", "BEFORE"})), StoreResult::Ok);
  ASSERT_EQ(corvane.store.SetIndex("Names"), StoreResult::Ok);
  corvane.store.MoveFirst();

  WriteFile(folder.File("in.csv"), ManyCards(2000));
  std::atomic<bool> importing{true};
  std::thread typist([&] {
    // Cards typed into the open program while the import runs: each waits for the import's lock at
    // most the busy wait, and every one is written.
    for (int i = 0; importing; ++i) {
      EXPECT_EQ(corvane.store.Insert(Card({"TYPED" + std::to_string(i)})), StoreResult::Ok);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const auto [status, out] = Shell(CardsProgram() + " -f " + Quote(folder.File(kCardFileName)) + " import " +
                                   Quote(folder.File("in.csv")) + " 2>&1");
  importing = false;
  typist.join();
  EXPECT_EQ(status, kExitOk) << out;
  const auto typed = corvane.store.CardCount() - 2000;
  EXPECT_GE(typed, 2);
  EXPECT_EQ(StoredCards(folder.File(kCardFileName)).size(), static_cast<std::size_t>(corvane.store.CardCount()));

  const auto [deleted, deleteOut] = Shell(CardsProgram() + " -f " + Quote(folder.File(kCardFileName)) + " delete last card1 --yes 2>&1 >/dev/null");
  EXPECT_EQ(deleted, kExitOk) << deleteOut;
  EXPECT_EQ(deleteOut, "corvane-cards: deleted 1111 cards\n");  // CARD1, CARD10.., CARD100.., CARD1000..
  EXPECT_EQ(corvane.store.CardCount(), 2000 - 1111 + typed);
  // The open program's walk goes on over the cards that are left.
  CardRecord card;
  corvane.store.SeekAtLeast("CARD1");
  ASSERT_EQ(corvane.store.Retrieve(card), StoreResult::Ok);
  EXPECT_EQ(card[HEADING1], Padded("CARD2", 20));
  EXPECT_EQ(corvane.table.IntegrityCheck(), "ok");
}

TEST(CardsProcess, AnotherProgramsWriteLockPastTheWaitEndsTheImportWithBusyAndNothingStored) {
  TempFolder folder;
  {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  }
  WriteFile(folder.File("in.csv"), ManyCards(10));
  Child locker({HelperPath("store_locker"), folder.File(kCardFileName), "immediate"});
  ASSERT_EQ(locker.ReadLine(), "locked");
  const auto [status, out] = Shell(CardsProgram() + " -f " + Quote(folder.File(kCardFileName)) + " import " +
                                   Quote(folder.File("in.csv")) + " 2>&1");
  EXPECT_EQ(status, kExitBusy);
  EXPECT_EQ(out, "corvane-cards: nothing imported: another program held " + folder.File(kCardFileName) +
                     " past the wait; nothing was changed, try again\n");
  locker.CloseInput();
  EXPECT_EQ(locker.Wait(), 0);
  EXPECT_TRUE(StoredCards(folder.File(kCardFileName)).empty());
}

// The indexes of a card file's table of cards as the engine keeps them: name and definition, in
// order of name.
std::vector<std::pair<std::string, std::string>> IndexesOf(const std::string& file) {
  std::vector<std::pair<std::string, std::string>> indexes;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'Name' ORDER BY name",
                       -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
      auto text = [s](int i) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        return std::string(t ? t : "");
      };
      indexes.emplace_back(text(0), text(1));
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return indexes;
}

// An import killed at any moment, from its start to its end, stores all of its cards or none. Into
// an empty file its nine indexes are set aside while the cards go in and made after them: killed
// in either part, the file has its nine indexes whole afterwards, as a new file has them, and each
// finds its cards.
TEST(CardsProcess, AnImportKilledAtAnyMomentStoresAllItsCardsOrNone) {
  constexpr int kCards = 40000;
  TempFolder inputs;
  WriteFile(inputs.File("in.csv"), ManyCards(kCards));
  // How long a whole import takes here, so the kills fall all over it.
  auto started = std::chrono::steady_clock::now();
  {
    TempFolder folder;
    Child import({CardsProgram(), "--file", folder.File(kCardFileName), "import", inputs.File("in.csv")});
    ASSERT_EQ(import.Wait(), kExitOk);
  }
  const auto wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::vector<std::pair<std::string, std::string>> nine;  // as a new card file has them
  {
    TempFolder fresh;
    {
      OpenedStore s;
      ASSERT_EQ(OpenCardFile(s.store, nullptr, fresh.File(kCardFileName)), StoreResult::Ok);
    }
    nine = IndexesOf(fresh.File(kCardFileName));
    ASSERT_EQ(nine.size(), 9u);
  }
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<long> delayMs(0, wholeMs.count() * 6 / 5);
  int killedBefore = 0;
  for (int round = 0; round < 16; ++round) {
    TempFolder folder;
    Child import({CardsProgram(), "--file", folder.File(kCardFileName), "import", inputs.File("in.csv")});
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    import.Kill();
    const int status = import.Wait();
    ASSERT_TRUE(status == 128 + SIGKILL || status == kExitOk) << status;
    if (!std::filesystem::exists(folder.File(kCardFileName))) continue;  // killed before it made the file
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok) << "round " << round;
    ASSERT_EQ(s.table.IntegrityCheck(), "ok") << "round " << round;
    const int count = s.store.CardCount();
    ASSERT_TRUE(count == 0 || count == kCards) << "round " << round << ": " << count << " cards";
    if (count == 0) ++killedBefore;
    ASSERT_EQ(IndexesOf(folder.File(kCardFileName)), nine) << "round " << round;
    for (const CardField& f : kCardFields) {
      ASSERT_EQ(s.store.SetIndex(f.index), StoreResult::Ok);
      s.store.MoveFirst();
      EXPECT_EQ(s.store.AtEnd(), count == 0) << f.index << ", round " << round;
    }
  }
  EXPECT_GT(killedBefore, 0);  // some kills did fall inside the import
}

}  // namespace
}  // namespace corvane::testing
