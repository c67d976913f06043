// The store operations only the companion command uses: a transaction around many writes, the
// removal of a card by its id, the look for an equal card, the walk from a key, and the open that
// neither makes a file nor counts. The full-screen program calls none of them.
#include <map>

#include "store/card_store_process.h"
#include "store/card_store_test_support.h"

namespace corvane::testing {
namespace {

class CompanionStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(OpenCardFile(s.store, &error, folder.File(kCardFileName)), StoreResult::Ok) << error;
  }
  // The cards of the walk under an index from a key, as "LAST|FIRST" texts.
  std::vector<std::string> Walked(CardStore& store, const char* index, std::string_view key,
                                  std::size_t stopAfter = 1000) {
    std::vector<std::string> seen;
    EXPECT_EQ(store.WalkCards(index, key,
                              [&](CardId, const CardRecord& card) {
                                seen.push_back(Trim(card[HEADING1]) + "|" + Trim(card[HEADING2]));
                                return seen.size() < stopAfter;
                              }),
              StoreResult::Ok);
    return seen;
  }
  static std::string Trim(std::string v) {
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
  }
  // The ids of the cards, by last name.
  std::map<std::string, CardId> Ids() {
    std::map<std::string, CardId> ids;
    s.store.WalkCards("Names", "", [&](CardId id, const CardRecord& card) {
      ids[Trim(card[HEADING1])] = id;
      return true;
    });
    return ids;
  }

  TempFolder folder;
  OpenedStore s;
};

TEST_F(CompanionStoreTest, ATransactionIsSeenByItsOwnReadsAndByNoOtherConnectionUntilItCommits) {
  ASSERT_EQ(s.store.Insert(Card({"BEFORE"})), StoreResult::Ok);
  OpenedStore other;
  ASSERT_EQ(OpenCardFile(other.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);

  ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
  ASSERT_EQ(s.store.Insert(Card({"ONE"})), StoreResult::Ok);
  ASSERT_EQ(s.store.Insert(Card({"TWO"})), StoreResult::Ok);
  bool found = false;
  ASSERT_EQ(s.store.Contains(Card({"TWO"}), found), StoreResult::Ok);
  EXPECT_TRUE(found);
  EXPECT_EQ(s.store.CardCount(), 3);
  EXPECT_EQ(Walked(s.store, "Names", ""), (std::vector<std::string>{"BEFORE|", "ONE|", "TWO|"}));
  EXPECT_EQ(other.store.CardCount(), 1);
  EXPECT_EQ(Walked(other.store, "Names", ""), std::vector<std::string>{"BEFORE|"});

  ASSERT_EQ(s.store.Commit(), StoreResult::Ok);
  EXPECT_EQ(other.store.CardCount(), 3);
  EXPECT_EQ(Walked(other.store, "Names", ""), (std::vector<std::string>{"BEFORE|", "ONE|", "TWO|"}));
  EXPECT_EQ(s.table.IntegrityCheck(), "ok");
}

TEST_F(CompanionStoreTest, ARollbackOrACloseBeforeTheCommitLeavesTheFileAsItWas) {
  ASSERT_EQ(s.store.Insert(Card({"KEPT"})), StoreResult::Ok);
  ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
  ASSERT_EQ(s.store.Insert(Card({"UNDONE"})), StoreResult::Ok);
  const auto ids = Ids();
  ASSERT_EQ(s.store.DeleteCard(ids.at("KEPT"), Card({"KEPT"})), StoreResult::Ok);
  s.store.Rollback();
  EXPECT_EQ(s.store.CardCount(), 1);  // counted again
  EXPECT_EQ(Walked(s.store, "Names", ""), std::vector<std::string>{"KEPT|"});
  CardRecord card;
  EXPECT_EQ(s.store.Retrieve(card), StoreResult::NoCurrentCard);  // the new card it stood on is gone

  ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
  ASSERT_EQ(s.store.Insert(Card({"NEVER"})), StoreResult::Ok);
  s.store.CloseStore();
  OpenedStore again;
  ASSERT_EQ(OpenCardFile(again.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  EXPECT_EQ(Walked(again.store, "Names", ""), std::vector<std::string>{"KEPT|"});
  EXPECT_EQ(again.store.CardCount(), 1);
}

TEST_F(CompanionStoreTest, DeleteRemovesACardOnlyWhileItHoldsTheFieldsThatWereShown) {
  for (const char* name : {"ADAMS", "BAKER", "CLARK"}) ASSERT_EQ(s.store.Insert(Card({name, "ANN"})), StoreResult::Ok);
  const auto ids = Ids();
  // Changed by someone else since it was read: not removed.
  EXPECT_EQ(s.store.DeleteCard(ids.at("BAKER"), Card({"BAKER", "BOB"})), StoreResult::NoCurrentCard);
  EXPECT_EQ(s.store.DeleteCard(ids.at("BAKER"), Card({"BAKER", "ANN"})), StoreResult::Ok);
  EXPECT_EQ(s.store.DeleteCard(ids.at("BAKER"), Card({"BAKER", "ANN"})), StoreResult::NoCurrentCard);  // gone
  EXPECT_EQ(s.store.CardCount(), 2);
  EXPECT_EQ(Walked(s.store, "Names", ""), (std::vector<std::string>{"ADAMS|ANN", "CLARK|ANN"}));
  // The current card removed: the position is before the first card, and a move goes on from there.
  ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
  s.store.SeekAtLeast("CLARK");
  ASSERT_EQ(s.store.DeleteCard(ids.at("CLARK"), Card({"CLARK", "ANN"})), StoreResult::Ok);
  CardRecord card;
  EXPECT_EQ(s.store.Retrieve(card), StoreResult::NoCurrentCard);
  s.store.MoveNext();
  ASSERT_EQ(s.store.Retrieve(card), StoreResult::Ok);
  EXPECT_EQ(card[HEADING1], Padded("ADAMS", 20));
  // Another connection counts again after the change.
  OpenedStore other;
  ASSERT_EQ(OpenCardFile(other.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  EXPECT_EQ(other.store.CardCount(), 1);
}

TEST_F(CompanionStoreTest, ContainsComparesAllNineFieldsAsTheyAreStored) {
  const CardRecord stored = Card({"SMITH", "JOHN", "1 MAIN ST", "SPRINGFIELD", "IL", "62701", "FRIEND", "555-1234", "555-9876"});
  ASSERT_EQ(s.store.Insert(stored), StoreResult::Ok);
  ASSERT_EQ(s.store.Insert(Card({"SMITH", "JOHN"})), StoreResult::Ok);
  struct Case {
    CardRecord card;
    bool found;
  } cases[] = {
      {stored, true},
      {Card({"SMITH", "JOHN"}), true},
      {Card({"SMITH", "JOHN", "1 MAIN ST", "SPRINGFIELD", "IL", "62701", "FRIEND", "555-1234", "555-9877"}), false},
      {Card({"SMITH", "JOHN", "1 MAIN ST", "SPRINGFIELD", "IL", "62701", "FRIEND", "555-1234"}), false},
      {Card({"SMITH"}), false},
      {Card({"SMITHE", "JOHN"}), false},
  };
  for (const Case& c : cases) {
    bool found = !c.found;
    ASSERT_EQ(s.store.Contains(c.card, found), StoreResult::Ok);
    EXPECT_EQ(found, c.found) << ::testing::PrintToString(c.card);
  }
}

TEST_F(CompanionStoreTest, AWalkGoesInIndexOrderFromTheKeyAndStopsWhenTold) {
  for (const auto& [last, first] : std::vector<std::pair<std::string, std::string>>{
           {"SNOW", "ANN"}, {"SMITH", "BOB"}, {"SMITHE", "CY"}, {"SMITH", "AL"}, {"ADAMS", "DI"}})
    ASSERT_EQ(s.store.Insert(Card({last, first})), StoreResult::Ok);
  // Equal keys in the order they were written, as the moves have them.
  EXPECT_EQ(Walked(s.store, "Names", "SMI"), (std::vector<std::string>{"SMITH|BOB", "SMITH|AL", "SMITHE|CY", "SNOW|ANN"}));
  EXPECT_EQ(Walked(s.store, "Names", "SMITH "), (std::vector<std::string>{"SMITH|BOB", "SMITH|AL", "SMITHE|CY", "SNOW|ANN"}));
  EXPECT_EQ(Walked(s.store, "Names", "SMITHA"), (std::vector<std::string>{"SMITHE|CY", "SNOW|ANN"}));
  EXPECT_EQ(Walked(s.store, "Names2", ""), (std::vector<std::string>{"SMITH|AL", "SNOW|ANN", "SMITH|BOB", "SMITHE|CY", "ADAMS|DI"}));
  EXPECT_EQ(Walked(s.store, "Names", "", 2), (std::vector<std::string>{"ADAMS|DI", "SMITH|BOB"}));
  EXPECT_TRUE(Walked(s.store, "Names", "T").empty());
  // Only the nine indexes; the position stays where it was.
  ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
  s.store.SeekAtLeast("SNOW");
  EXPECT_EQ(s.store.WalkCards("Name", "", [](CardId, const CardRecord&) { return true; }), StoreResult::Failed);
  CardRecord card;
  ASSERT_EQ(s.store.Retrieve(card), StoreResult::Ok);
  EXPECT_EQ(card[HEADING1], Padded("SNOW", 20));
}

// A walk of a whole file too large for the cache reads the table in its own order into sorted runs
// and merges them: the same cards in the same order as the index's (equal names in the order they
// were written), each as it is stored, and the cards that go in and out of the empty file's path
// of the import (indexes set aside, made again) the same as well.
TEST_F(CompanionStoreTest, AWalkOfAFileLargerThanTheCacheGivesTheIndexsOrder) {
  ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
  ASSERT_EQ(s.store.SetAsideIndexes(), StoreResult::Ok);
  constexpr int kCards = 150000;  // about 50 MB with the indexes, past the 32 MiB cache
  for (int i = 0; i < kCards; ++i) {
    const unsigned h = static_cast<unsigned>(i) * 2654435761U;
    const std::string last = h % 10 == 0 ? "SMITH" : "NAME" + std::to_string(h % 257) + (h % 3 ? "\x81" : "");
    ASSERT_EQ(s.store.Insert(Card({last, "FIRST" + std::to_string(i), "STREET " + std::to_string(h % 1000), "TOWN",
                                   "IL", "62701", "", "555-" + std::to_string(i)})),
              StoreResult::Ok);
  }
  ASSERT_EQ(s.store.Commit(), StoreResult::Ok);  // makes the indexes again
  EXPECT_EQ(s.table.IntegrityCheck(), "ok");
  std::vector<std::pair<CardId, CardRecord>> walked;
  ASSERT_EQ(s.store.WalkCards("Names", "", [&](CardId id, const CardRecord& card) {
    walked.emplace_back(id, card);
    return true;
  }), StoreResult::Ok);
  ASSERT_EQ(walked.size(), static_cast<std::size_t>(kCards));
  ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
  s.store.MoveFirst();
  CardRecord card;
  for (std::size_t i = 0; i < walked.size(); ++i, s.store.MoveNext()) {
    ASSERT_EQ(s.store.Retrieve(card), StoreResult::Ok) << i;
    ASSERT_EQ(card, walked[i].second) << i;
  }
  EXPECT_TRUE(s.store.AtEnd());
}

TEST_F(CompanionStoreTest, AWalkSeesTheFileAsItWasWhenItBegan) {
  for (int i = 0; i < 50; ++i) ASSERT_EQ(s.store.Insert(Card({"CARD" + std::to_string(100 + i)})), StoreResult::Ok);
  OpenedStore writer;
  ASSERT_EQ(OpenCardFile(writer.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  int seen = 0;
  ASSERT_EQ(s.store.WalkCards("Names", "",
                              [&](CardId, const CardRecord&) {
                                // Another program writes while the walk goes on: the walk's snapshot
                                // holds up no writer, and shows none of its cards.
                                if (seen++ == 10) {
                                  EXPECT_EQ(writer.store.Insert(Card({"CARD999"})), StoreResult::Ok);
                                }
                                return true;
                              }),
            StoreResult::Ok);
  EXPECT_EQ(seen, 50);
  EXPECT_EQ(Walked(s.store, "Names", "CARD999"), std::vector<std::string>{"CARD999|"});
}

TEST(CompanionStoreOpen, WithoutCreateAMissingFileIsRefusedAndNotMade) {
  TempFolder folder;
  OpenedStore s;
  TableOpenOptions options;
  options.create = false;
  std::string error;
  EXPECT_EQ(OpenCardFile(s.store, &error, folder.File(kCardFileName), options), StoreResult::Failed);
  EXPECT_EQ(error, "cannot open " + folder.File(kCardFileName) + ": there is no such file");
  EXPECT_FALSE(std::filesystem::exists(folder.File(kCardFileName)));
}

TEST(CompanionStoreOpen, CountedAtTheFirstCountWhenNotAtOpen) {
  TempFolder folder;
  {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
    for (int i = 0; i < 7; ++i) {
      std::string name = "C";
      name += std::to_string(i);
      ASSERT_EQ(s.store.Insert(Card({name})), StoreResult::Ok);
    }
  }
  OpenedStore s;
  TableOpenOptions options;
  options.countAtOpen = false;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, folder.File(kCardFileName), options), StoreResult::Ok);
  ASSERT_EQ(s.store.Insert(Card({"EIGHT"})), StoreResult::Ok);
  EXPECT_EQ(s.store.CardCount(), 8);
}

TEST(CompanionStoreOpen, ATransactionWaitsForAnotherProgramsWriteLockThenSaysItWasBusy) {
  TempFolder folder;
  OpenedStore s;
  s.table.SetBusyTimeout(200);
  ASSERT_EQ(OpenCardFile(s.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  {
    Child locker({HelperPath("store_locker"), folder.File(kCardFileName), "immediate"});
    ASSERT_EQ(locker.ReadLine(), "locked");
    EXPECT_EQ(s.store.BeginTransaction(), StoreResult::Busy);
    locker.CloseInput();
    EXPECT_EQ(locker.Wait(), 0);
  }
  ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
  ASSERT_EQ(s.store.Insert(Card({"AFTER"})), StoreResult::Ok);
  ASSERT_EQ(s.store.Commit(), StoreResult::Ok);
  EXPECT_EQ(s.store.CardCount(), 1);
}

}  // namespace
}  // namespace corvane::testing
