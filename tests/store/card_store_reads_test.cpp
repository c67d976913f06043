// A read changes nothing: a card file opened, read and closed (as the full-screen program opens it,
// or as the companion command's reads do) is left byte for byte as it was; only a write puts it
// into write-ahead logging, and its close puts it back. A read never makes a table or an index in
// someone else's file, and an index name that is taken by another table is refused with the reason.
#include "store/card_store_test_support.h"

namespace corvane::testing {
namespace {

// The file's header says which journal it is in: bytes 18 and 19 are 2 under write-ahead logging, 1
// under the rollback journal.
int JournalVersion(const std::string& file) {
  const std::string bytes = FileBytes(file);
  return bytes.size() > 19 ? bytes[18] : -1;
}

void MakeCards(const std::string& file) {
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, file), StoreResult::Ok);
  for (const char* name : {"SMITH", "JONES", "ADAMS"}) ASSERT_EQ(s.store.Insert(Card({name, "ANN"})), StoreResult::Ok);
}

TableOpenOptions ReadOpen() {
  TableOpenOptions options;
  options.create = false;
  options.countAtOpen = false;
  return options;
}

TEST(CardStoreReads, AnOpenWithReadsAndACloseLeaveTheFileByteIdentical) {
  TempFolder folder;
  const std::string file = folder.File(kCardFileName);
  MakeCards(file);
  const std::string before = FileBytes(file);
  ASSERT_EQ(JournalVersion(file), 1) << "at rest the file is in the rollback journal";
  for (const bool asTheCommandReads : {false, true}) {
    OpenedStore s;
    ASSERT_EQ(asTheCommandReads ? OpenCardFile(s.store, nullptr, file, ReadOpen()) : OpenCardFile(s.store, nullptr, file),
              StoreResult::Ok);
    EXPECT_EQ(s.store.CardCount(), 3);
    ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
    s.store.SeekAtLeast("J");
    CardRecord card;
    ASSERT_EQ(s.store.Retrieve(card), StoreResult::Ok);
    for (s.store.MoveFirst(); !s.store.AtEnd(); s.store.MoveNext()) s.store.Retrieve(card);
    EXPECT_EQ(s.store.WalkCards("Names2", "", [](CardId, const CardRecord&) { return true; }), StoreResult::Ok);
    s.store.CloseStore();
    EXPECT_TRUE(FileBytes(file) == before) << (asTheCommandReads ? "a read open" : "the program's open") << " changed the file";
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
  }
}

TEST(CardStoreReads, TheFirstWritePutsTheFileIntoTheLogAndTheCloseTakesItBack) {
  TempFolder folder;
  const std::string file = folder.File(kCardFileName);
  MakeCards(file);
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, file), StoreResult::Ok);
  EXPECT_EQ(JournalVersion(file), 1);
  ASSERT_EQ(s.store.Insert(Card({"BAKER"})), StoreResult::Ok);
  EXPECT_EQ(JournalVersion(file), 2);
  EXPECT_TRUE(std::filesystem::exists(file + "-wal"));
  s.store.CloseStore();
  EXPECT_EQ(JournalVersion(file), 1);
  EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
  OpenedStore again;
  ASSERT_EQ(OpenCardFile(again.store, nullptr, file), StoreResult::Ok);
  EXPECT_EQ(again.store.CardCount(), 4);
}

// Someone else's database by that name: a read refuses it and makes nothing in it.
TEST(CardStoreReads, AReadOpenOfAFileWithoutTheCardTableRefusesItAndMakesNothing) {
  TempFolder folder;
  const std::string file = folder.File(kCardFileName);
  {
    TableStore other;
    const std::vector<TableColumn> columns = {{"TITLE", 30}};
    ASSERT_EQ(other.Open(file, "Songs", columns), TableResult::Ok);
    ASSERT_EQ(other.Insert(std::vector<std::string>{"A SONG"}), TableResult::Ok);
  }
  const std::string before = FileBytes(file);
  OpenedStore s;
  std::string error;
  EXPECT_NE(OpenCardFile(s.store, &error, file, ReadOpen()), StoreResult::Ok);
  EXPECT_EQ(error, "cannot open " + file + ": it holds no table Name");
  EXPECT_TRUE(FileBytes(file) == before) << "a table or an index was made";
}

// A card table made by another tool, without our indexes: a read makes none of them, and a walk
// by a missing one says why it cannot go.
TEST(CardStoreReads, AReadMakesNoIndexAndAMissingOneIsNamed) {
  TempFolder folder;
  const std::string file = folder.File(kCardFileName);
  {
    OpenedStore bare;
    ASSERT_EQ(bare.store.OpenStore(file, kCardTableName), StoreResult::Ok);  // the table, no index
    ASSERT_EQ(bare.store.Insert(Card({"SMITH"})), StoreResult::Ok);
  }
  const std::string before = FileBytes(file);
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, file, ReadOpen()), StoreResult::Ok);
  EXPECT_EQ(s.store.WalkCards("Names", "", [](CardId, const CardRecord&) { return true; }), StoreResult::Failed);
  EXPECT_EQ(s.table.LastError(), "there is no index Names on its table Name");
  s.store.CloseStore();
  EXPECT_TRUE(FileBytes(file) == before) << "an index was made";
}

// An index named like one of ours on another table: the program's open refuses the file with the
// reason (a look-up by that field could not work) before it makes any index, and a read's walk by
// that name gives the same reason, never an empty one.
TEST(CardStoreReads, AnIndexNamedLikeOursOnAnotherTableIsRefusedWithTheReason) {
  TempFolder folder;
  const std::string file = folder.File(kCardFileName);
  {
    OpenedStore cards;
    ASSERT_EQ(cards.store.OpenStore(file, kCardTableName), StoreResult::Ok);
    TableStore other;
    const std::vector<TableColumn> columns = {{"TITLE", 30}};
    ASSERT_EQ(other.Open(file, "Songs", columns), TableResult::Ok);
    ASSERT_EQ(other.CreateIndex("Ph2", "TITLE", false), TableResult::Ok);
  }
  const std::string before = FileBytes(file);
  {
    OpenedStore s;
    std::string error;
    EXPECT_EQ(OpenCardFile(s.store, &error, file), StoreResult::Failed);
    EXPECT_EQ(error, "cannot open " + file + ": its index Ph2 belongs to another table, not to Name");
    EXPECT_FALSE(s.store.IsOpen());
  }
  EXPECT_TRUE(FileBytes(file) == before) << "the open made indexes before it refused the file";
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, file, ReadOpen()), StoreResult::Ok);
  EXPECT_EQ(s.store.WalkCards("Ph2", "", [](CardId, const CardRecord&) { return true; }), StoreResult::Failed);
  EXPECT_EQ(s.table.LastError(), "its index Ph2 belongs to another table, not to Name");
}

}  // namespace
}  // namespace corvane::testing
