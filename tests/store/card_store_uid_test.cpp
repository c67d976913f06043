// Every card's UID, kept in the file beside it: given to each new card in the same transaction,
// whichever program writes the card (one that knows nothing of UIDs included), kept through edits,
// gone with the card; an older file gets them once and then opens as before; the table of cards
// stays the nine columns every build of the programs reads. And the sync records kept beside them.
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>

#include "store/card_store_process.h"
#include "store/card_store_test_support.h"

namespace corvane::testing {
namespace {

// What the sqlite3 tool prints for a query on the file (one row a line).
std::string Sql(const std::string& file, const std::string& query) {
  const std::string out = file + ".out";
  const std::string command = "sqlite3 '" + file + "' \"" + query + "\" > '" + out + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << query;
  return FileBytes(out);
}

// A card file as the programs made it before cards had UIDs: the table and its nine indexes only.
void MakeOlderFile(const std::string& file, const std::vector<CardRecord>& cards) {
  TableStore table;
  std::vector<TableColumn> columns;
  for (const CardField& f : kCardFields) columns.push_back({f.column, f.width});
  ASSERT_EQ(table.Open(file, kCardTableName, columns), TableResult::Ok);
  for (const CardField& f : kCardFields) ASSERT_EQ(table.CreateIndex(f.index, f.indexColumn, false), TableResult::Ok);
  for (const CardRecord& c : cards) ASSERT_EQ(table.Insert(c.fields), TableResult::Ok);
}

std::map<CardId, std::string> Uids(CardStore& store) {
  std::map<CardId, std::string> uids;
  EXPECT_EQ(store.WalkCardsWithUids("", "", [&](CardId id, std::string_view uid, const CardRecord&) {
    uids[id] = std::string(uid);
    return true;
  }), StoreResult::Ok);
  return uids;
}

bool IsUuid(const std::string& text) {
  static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(text, uuid);
}

class CardStoreUidTest : public ::testing::Test {
 protected:
  std::string File() const { return folder.File(kCardFileName); }
  TempFolder folder{"corvane-store-uid"};
};

TEST_F(CardStoreUidTest, ANewFileGivesEveryCardAUidThatOutlivesItsEditsAndGoesWithIt) {
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
  EXPECT_TRUE(s.store.HasUids());
  for (const char* name : {"SMITH", "SMITH", "JONES"}) ASSERT_EQ(s.store.Insert(Card({name})), StoreResult::Ok);
  auto uids = Uids(s.store);
  ASSERT_EQ(uids.size(), 3u);
  std::set<std::string> distinct;
  for (const auto& [id, uid] : uids) {
    EXPECT_TRUE(IsUuid(uid)) << uid;
    distinct.insert(uid);
  }
  EXPECT_EQ(distinct.size(), 3u);

  // The full-screen program's edit: Update of the current card.
  s.store.SetIndex("Names");
  s.store.SeekAtLeast("JONES");
  ASSERT_EQ(s.store.Update(Card({"JONES", "ANN"})), StoreResult::Ok);
  const CardId jones = s.table.CurrentRowid();
  EXPECT_EQ(Uids(s.store), uids);

  // The companion command's delete takes the UID with the card.
  ASSERT_EQ(s.store.DeleteCard(jones, Card({"JONES", "ANN"})), StoreResult::Ok);
  CardId holder = -1;
  ASSERT_EQ(s.store.CardOfUid(uids[jones], holder), StoreResult::Ok);
  EXPECT_EQ(holder, 0);
  uids.erase(jones);
  EXPECT_EQ(Uids(s.store), uids);
}

TEST_F(CardStoreUidTest, AnOlderFileOpensAsBeforeAndGetsUidsOnceThatEveryWriterThenKeeps) {
  MakeOlderFile(File(), {Card({"SMITH"}), Card({"JONES"})});
  {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
    EXPECT_FALSE(s.store.HasUids());
    EXPECT_EQ(s.store.CardCount(), 2);
    std::string uid = "x";
    ASSERT_EQ(s.store.CardUid(1, uid), StoreResult::Ok);
    EXPECT_EQ(uid, "");
    // A card the full-screen program writes meanwhile goes in as it always did.
    ASSERT_EQ(s.store.Insert(Card({"ADAMS"})), StoreResult::Ok);
    for (const auto& [id, u] : Uids(s.store)) EXPECT_EQ(u, "") << id;

    ASSERT_EQ(s.store.EnsureUids(), StoreResult::Ok);
    const auto uids = Uids(s.store);
    ASSERT_EQ(uids.size(), 3u);
    for (const auto& [id, u] : uids) EXPECT_TRUE(IsUuid(u)) << id;
    // Once every card has one, nothing is written.
    const auto stamps = [&] {
      std::vector<std::int64_t> t;
      for (const std::string& f : {File(), File() + "-wal"}) {
        struct stat st {};
        t.push_back(::stat(f.c_str(), &st) == 0 ? st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec : -1);
        t.push_back(st.st_size);
      }
      return t;
    };
    const auto before = stamps();
    ASSERT_EQ(s.store.EnsureUids(), StoreResult::Ok);
    EXPECT_EQ(Uids(s.store), uids);
    EXPECT_EQ(stamps(), before);
  }
  // A program that knows nothing of UIDs (here the sqlite3 tool) writes a card: it gets one all the
  // same, in the same statement; a card it edits keeps its own; one it deletes takes its UID along.
  Sql(File(), "INSERT INTO Name (HEADING1) VALUES ('BAKER')");
  Sql(File(), "UPDATE Name SET HEADING2 = 'ANN' WHERE rowid = 1");
  Sql(File(), "DELETE FROM Name WHERE rowid = 2");
  EXPECT_EQ(Sql(File(), "SELECT count(*) FROM NameUid WHERE ROW NOT IN (SELECT rowid FROM Name)"), "0\n");
  EXPECT_EQ(Sql(File(), "SELECT count(*) FROM Name WHERE rowid NOT IN (SELECT ROW FROM NameUid)"), "0\n");
  // The card table is the nine columns and nine indexes it always was.
  EXPECT_EQ(Sql(File(), "SELECT count(*) FROM pragma_table_info('Name')"), "9\n");
  EXPECT_EQ(Sql(File(), "SELECT count(*) FROM pragma_index_list('Name')"), "9\n");
  OpenedStore again;
  ASSERT_EQ(OpenCardFile(again.store, nullptr, File()), StoreResult::Ok);
  EXPECT_EQ(again.store.CardCount(), 3);
}

TEST_F(CardStoreUidTest, ACardGoesInWithTheUidItCameWithAndNoTwoCardsShareOne) {
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
  CardId smith = 0, other = 0;
  ASSERT_EQ(s.store.InsertCard(Card({"SMITH"}), "phone-1234", smith), StoreResult::Ok);
  EXPECT_GT(smith, 0);
  EXPECT_EQ(s.store.InsertCard(Card({"JONES"}), "phone-1234", other), StoreResult::Exists);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(s.store.CardCount(), 1);
  ASSERT_EQ(s.store.InsertCard(Card({"JONES"}), "", other), StoreResult::Ok);
  EXPECT_EQ(s.store.SetCardUid(other, "phone-1234"), StoreResult::Exists);
  ASSERT_EQ(s.store.SetCardUid(other, "phone-5678"), StoreResult::Ok);
  EXPECT_EQ(s.store.SetCardUid(other + 100, "phone-9"), StoreResult::NoCurrentCard);
  EXPECT_EQ(Uids(s.store), (std::map<CardId, std::string>{{smith, "phone-1234"}, {other, "phone-5678"}}));

  // An update finds the card only as it was read.
  EXPECT_EQ(s.store.UpdateCard(smith, Card({"SMYTHE"}), Card({"SMITH", "JANE"})), StoreResult::NoCurrentCard);
  ASSERT_EQ(s.store.UpdateCard(smith, Card({"SMITH"}), Card({"SMITH", "JANE"})), StoreResult::Ok);
  std::vector<std::string> order;
  ASSERT_EQ(s.store.WalkCardsWithUids("Names", "", [&](CardId, std::string_view uid, const CardRecord& card) {
    order.push_back(std::string(uid) + " " + card[HEADING2]);
    return true;
  }), StoreResult::Ok);
  EXPECT_EQ(order, (std::vector<std::string>{"phone-5678 " + Padded("", 20), "phone-1234 " + Padded("JANE", 20)}));

  // Rolled back, a card and its UID are gone together.
  ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
  CardId dropped = 0;
  ASSERT_EQ(s.store.InsertCard(Card({"BAKER"}), "phone-42", dropped), StoreResult::Ok);
  s.store.Rollback();
  CardId holder = -1;
  ASSERT_EQ(s.store.CardOfUid("phone-42", holder), StoreResult::Ok);
  EXPECT_EQ(holder, 0);
}

TEST_F(CardStoreUidTest, AFileThatCannotBeWrittenOrHoldsAForeignUidTableKeepsItsCardsAsTheyAre) {
  MakeOlderFile(File(), {Card({"SMITH"})});
  Sql(File(), "CREATE TABLE NameUid (x TEXT)");
  {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
    EXPECT_EQ(s.store.EnsureUids(), StoreResult::Failed);
    EXPECT_FALSE(s.store.HasUids());
    ASSERT_EQ(s.store.Insert(Card({"JONES"})), StoreResult::Ok);
    EXPECT_EQ(s.store.CardCount(), 2);
  }
  Sql(File(), "DROP TABLE NameUid");
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(File().c_str(), 0444), 0);
  const std::string before = FileBytes(File());
  EXPECT_EQ(RunAsOrdinaryUser([&]() -> std::string {
    OpenedStore s;
    if (OpenCardFile(s.store, nullptr, File()) != StoreResult::Ok) return "not opened";
    if (!s.store.ReadOnly()) return "not read-only";
    if (s.store.EnsureUids() != StoreResult::ReadOnly) return "EnsureUids did not say read-only";
    int cards = 0;
    s.store.WalkCardsWithUids("", "", [&](CardId, std::string_view uid, const CardRecord&) { return uid.empty() && ++cards; });
    return cards == 2 ? "" : "the cards were not walked without UIDs";
  }), "");
  EXPECT_TRUE(FileBytes(File()) == before);
}

TEST_F(CardStoreUidTest, SyncRecordsAreKeptByFolderAndGoWithARolledBackTransaction) {
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
  auto read = [&](const std::string& folder) {
    std::map<std::string, std::string> records;
    EXPECT_EQ(s.table.ReadSyncRecords(folder, [&](std::string_view uid, std::string_view state) {
      records[std::string(uid)] = std::string(state);
      return true;
    }), TableResult::Ok);
    return records;
  };
  EXPECT_TRUE(read("/a").empty());  // no table yet
  ASSERT_EQ(s.table.PutSyncRecord("/a", "u1", "one"), TableResult::Ok);
  ASSERT_EQ(s.table.PutSyncRecord("/a", "u2", "two"), TableResult::Ok);
  ASSERT_EQ(s.table.PutSyncRecord("/b", "u1", "other"), TableResult::Ok);
  ASSERT_EQ(s.table.PutSyncRecord("/a", "u1", "ONE"), TableResult::Ok);
  EXPECT_EQ(read("/a"), (std::map<std::string, std::string>{{"u1", "ONE"}, {"u2", "two"}}));
  ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
  ASSERT_EQ(s.table.DropSyncRecord("/a", "u1"), TableResult::Ok);
  ASSERT_EQ(s.table.PutSyncRecord("/a", "u3", "three"), TableResult::Ok);
  EXPECT_EQ(read("/a"), (std::map<std::string, std::string>{{"u2", "two"}, {"u3", "three"}}));
  s.store.Rollback();
  EXPECT_EQ(read("/a"), (std::map<std::string, std::string>{{"u1", "ONE"}, {"u2", "two"}}));
  EXPECT_EQ(read("/b"), (std::map<std::string, std::string>{{"u1", "other"}}));
}

}  // namespace
}  // namespace corvane::testing
