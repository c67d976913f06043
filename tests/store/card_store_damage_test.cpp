// A card file with a damaged page: the damage is found by the read or the write that meets it (or
// by the check before a connection's first write), the store says so from then on, and nothing more
// is written to the file, not even when it is closed.
#include <cstdio>

#include "store/card_store_test_support.h"

namespace corvane::testing {
namespace {

constexpr int kCards = 600;

std::string NameOf(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "NAME%04d", i);
  return name;
}

// 600 cards NAME0000 ... NAME0599, and the leaf page of the last-name index that holds NAME0300
// overwritten.
class DamagedIndexPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      OpenedStore s;
      ASSERT_EQ(OpenCardFile(s.store, nullptr, file), StoreResult::Ok);
      ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
      for (int i = 0; i < kCards; ++i) ASSERT_EQ(s.store.Insert(Card({NameOf(i), "F", "", "CITY"})), StoreResult::Ok);
      ASSERT_EQ(s.store.Commit(), StoreResult::Ok);
    }
    ASSERT_GT(DamageIndexPage(file, Padded(NameOf(300), 20)), 1);
    damaged = FileBytes(file);
  }
  // The file as the damage left it, and nothing beside it.
  void ExpectUntouched() {
    EXPECT_TRUE(FileBytes(file) == damaged) << "the damaged file was written to";
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
  }

  TempFolder folder;
  const std::string file = folder.File(kCardFileName);
  std::string damaged;
};

TEST_F(DamagedIndexPageTest, ALookUpThatMeetsTheDamageIsToldAndNothingIsWrittenAfter) {
  {
    OpenedStore s;
    int noticed = 0;
    s.table.OnDamage([&] { ++noticed; });
    std::string error;
    ASSERT_EQ(OpenCardFile(s.store, &error, file), StoreResult::Ok) << error;
    EXPECT_FALSE(s.store.Damaged()) << "nothing has met the damage yet";
    ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
    s.store.SeekAtLeast(NameOf(300));
    EXPECT_TRUE(s.store.Damaged());
    EXPECT_EQ(noticed, 1);
    CardRecord card;
    EXPECT_NE(s.store.Retrieve(card), StoreResult::Ok);
    // Reads elsewhere go on; every write is refused, and the moment is heard of once.
    s.store.SeekAtLeast(NameOf(1));
    EXPECT_EQ(s.store.Retrieve(card), StoreResult::Ok);
    EXPECT_EQ(card[HEADING1], Padded(NameOf(1), 20));
    EXPECT_EQ(s.store.Update(Card({"CHANGED"})), StoreResult::Damaged);
    EXPECT_EQ(s.store.Insert(Card({"NEW"})), StoreResult::Damaged);
    EXPECT_EQ(s.store.BeginTransaction(), StoreResult::Damaged);
    EXPECT_EQ(s.store.DeleteCard(1, card), StoreResult::Damaged);
    EXPECT_EQ(s.store.CreateIndex("Extra", "City", false), StoreResult::Damaged);
    EXPECT_EQ(noticed, 1);
  }
  ExpectUntouched();
}

// A write may touch pages that no read has met: the file is checked before a connection's first
// write, and a damaged one takes no card.
TEST_F(DamagedIndexPageTest, TheFirstWriteChecksTheFileAndADamagedOneTakesNoCard) {
  {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, file), StoreResult::Ok);
    ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
    s.store.SeekAtLeast(NameOf(1));
    CardRecord card;
    ASSERT_EQ(s.store.Retrieve(card), StoreResult::Ok);
    EXPECT_FALSE(s.store.Damaged());
    EXPECT_EQ(s.store.Insert(Card({"AARON"})), StoreResult::Damaged);
    EXPECT_TRUE(s.store.Damaged());
    EXPECT_EQ(s.store.CardCount(), kCards);
  }
  ExpectUntouched();
}

// A walk (the companion command's find and export) stops where the damage begins, says so, and
// has given only the cards before it.
TEST_F(DamagedIndexPageTest, AWalkStopsAtTheDamageAndSaysSo) {
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, file), StoreResult::Ok);
  int seen = 0;
  std::string last;
  EXPECT_EQ(s.store.WalkCards("Names", "",
                              [&](CardId, const CardRecord& card) {
                                ++seen;
                                last = card[HEADING1];
                                return true;
                              }),
            StoreResult::Damaged);
  EXPECT_GT(seen, 0);
  EXPECT_LT(seen, 300);
  EXPECT_LT(last, Padded(NameOf(300), 20));
  EXPECT_TRUE(s.store.Damaged());
  // Another index still walks whole.
  int byCity = 0;
  EXPECT_EQ(s.store.WalkCards("Town", "", [&](CardId, const CardRecord&) { return ++byCity > 0; }), StoreResult::Ok);
  EXPECT_EQ(byCity, kCards);
}

TEST_F(DamagedIndexPageTest, TheFullCheckNamesTheDamage) {
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, file), StoreResult::Ok);
  std::vector<std::string> complaints;
  EXPECT_EQ(s.table.CheckWhole(complaints, 100), TableResult::Damaged);
  ASSERT_FALSE(complaints.empty());
  for (const std::string& c : complaints) EXPECT_EQ(c.find('\n'), std::string::npos) << c;
  EXPECT_TRUE(s.store.Damaged());
}

// Damage that the open itself meets (the schema) refuses the file, says that it is damaged and
// what to do, and leaves it as it was.
TEST(CardStoreDamage, DamageMetAtTheOpenRefusesTheFileAndSaysWhatToDo) {
  TempFolder folder;
  const std::string file = folder.File(kCardFileName);
  {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, file), StoreResult::Ok);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(s.store.Insert(Card({NameOf(i)})), StoreResult::Ok);
  }
  std::string bytes = FileBytes(file);
  bytes.replace(200, 3000, std::string(3000, '\xAB'));  // page 1 past the header: the schema
  WriteFile(file, bytes);
  OpenedStore s;
  std::string error;
  EXPECT_EQ(OpenCardFile(s.store, &error, file), StoreResult::Damaged);
  EXPECT_NE(error.find("the file is damaged"), std::string::npos) << error;
  EXPECT_NE(error.find("keep a copy of it and put back your last backup"), std::string::npos) << error;
  EXPECT_TRUE(FileBytes(file) == bytes) << "the file changed";
}

TEST(CardStoreDamage, AWholeFilePassesTheFullCheck) {
  TempFolder folder;
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  ASSERT_EQ(s.store.Insert(Card({"SMITH"})), StoreResult::Ok);
  std::vector<std::string> complaints{"left from before"};
  EXPECT_EQ(s.table.CheckWhole(complaints, 100), TableResult::Ok);
  EXPECT_TRUE(complaints.empty());
  EXPECT_FALSE(s.store.Damaged());
}

}  // namespace
}  // namespace corvane::testing
