// The companion command on card files that are not what they should be: names in them that hold
// a terminal's control sequences, a damaged page, someone else's database, an index name that
// another table has taken. Every message shows control characters escaped, damage is said with its
// own status, and the reads leave every file byte for byte as it was.
#include <cstdio>

#include "cards_test_support.h"
#include "support/hostile_files.h"

namespace corvane::testing {
namespace {

class CardFileFaultsTest : public CardsTest {
 protected:
  void WriteInput(const std::string& csv) { WriteFile(folder.File("in.csv"), csv); }
  CommandResult Import() { return Cards({"import", folder.File("in.csv")}); }
};

// What the engine says about the file quotes its names: a view over a table that is gone (met at
// the open), a trigger's RAISE text and a constraint's name (met by the import's insert).
TEST_F(CardFileFaultsTest, EngineMessagesQuotingTheFilesNamesAreEscaped) {
  for (const Hostile kind : {Hostile::View, Hostile::Trigger, Hostile::Constraint}) {
    SCOPED_TRACE(HostileKindName(kind));
    std::filesystem::remove(File());
    ASSERT_TRUE(MakeHostileCardFile(File(), kind));
    WriteInput("HEADING1,HEADING2\r\nSMITH,ANN\r\n");
    const std::string before = FileBytes(File());
    const CommandResult r = Import();
    EXPECT_EQ(r.status, kExitCardFile) << r.err;
    EXPECT_FALSE(HoldsControls(r.err)) << r.err;
    EXPECT_NE(r.err.find(kHostileNameShown), std::string::npos) << r.err;
    if (kind == Hostile::View) {
      EXPECT_TRUE(FileBytes(File()) == before) << "a file refused at the open was written to";
    } else {
      EXPECT_TRUE(StoredCards(File()).empty()) << "a card was imported";
    }
  }
}

// Names from the command line and from the input's name are messages too.
TEST_F(CardFileFaultsTest, ArgumentsInMessagesAreEscaped) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"find", std::string(kHostileName), "x"}, {"export", "--format", std::string(kHostileName)},
        {"import", folder.File(std::string(kHostileName))}, {"--" + std::string(kHostileName)}}) {
    const CommandResult r = Cards(args);
    EXPECT_NE(r.status, kExitOk);
    EXPECT_FALSE(HoldsControls(r.err)) << r.err;
  }
}

// A find and an export change nothing, whatever the file's journal was at rest; nor does a dups
// or a check.
TEST_F(CardFileFaultsTest, TheReadsLeaveTheFileByteIdentical) {
  Store({Card({"SMITH", "ANN"}), Card({"JONES", "BOB"})});
  const std::string before = FileBytes(File());
  for (const std::vector<std::string>& args : {std::vector<std::string>{"find", "last", "sm"},
                                               {"export"},
                                               {"export", "--format", "vcard", "--order", "first"},
                                               {"dups"},
                                               {"check"}}) {
    const CommandResult r = Cards(args);
    EXPECT_TRUE(r.status == kExitOk || r.status == kExitNoMatch) << args[0] << ": " << r.err;
    EXPECT_TRUE(FileBytes(File()) == before) << args[0] << " changed the file";
    EXPECT_FALSE(std::filesystem::exists(File() + "-wal")) << args[0];
  }
}

// Someone else's database called Listings.dat: the reads refuse it and add nothing to it.
TEST_F(CardFileFaultsTest, AReadOfADatabaseWithNoCardTableRefusesItAndAddsNothing) {
  {
    TableStore other;
    const std::vector<TableColumn> columns = {{"TITLE", 30}};
    ASSERT_EQ(other.Open(File(), "Songs", columns), TableResult::Ok);
  }
  const std::string before = FileBytes(File());
  for (const std::vector<std::string>& args : {std::vector<std::string>{"find", "last", ""}, {"export"}, {"dups"}, {"check"}}) {
    const CommandResult r = Cards(args);
    EXPECT_EQ(r.status, kExitCardFile) << args[0];
    EXPECT_EQ(r.err, "corvane-cards: cannot open " + File() + ": it holds no table Name\n") << args[0];
    EXPECT_TRUE(FileBytes(File()) == before) << args[0] << " changed the file";
  }
}

// An index named like one of ours that another table has: the find says why it cannot go.
TEST_F(CardFileFaultsTest, AnIndexNamedLikeOursOnAnotherTableGivesTheReason) {
  Store({Card({"SMITH"})});
  {
    TableStore other;
    const std::vector<TableColumn> columns = {{"TITLE", 30}};
    ASSERT_EQ(other.Open(File(), "Songs", columns), TableResult::Ok);
  }
  // The card file's own Ph2 goes, and a song index takes its name (as another program could).
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP INDEX Ph2; CREATE INDEX Ph2 ON Songs(TITLE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  const CommandResult r = Cards({"find", "phone2", ""});
  EXPECT_EQ(r.status, kExitCardFile);
  EXPECT_NE(r.err.find("its index Ph2 belongs to another table, not to Name"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("()"), std::string::npos) << r.err;
}

// 300 cards with the leaf page of the last names that holds CARD0150 overwritten.
class DamagedCardFileTest : public CardFileFaultsTest {
 protected:
  void SetUp() override {
    std::string csv = "HEADING1,CITY\r\n";
    for (int i = 0; i < 300; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "CARD%04d,TOWN\r\n", i);
      csv += line;
    }
    WriteInput(csv);
    ASSERT_EQ(Import().status, kExitOk);
    ASSERT_GT(DamageIndexPage(File(), Padded("CARD0150", 20)), 1);
    damaged = FileBytes(File());
  }
  std::string damaged;
};

// The walk stops where the damage begins: the cards before it are out, and the message and the
// status say that the file is damaged and what to do, so no script takes the cards for all.
TEST_F(DamagedCardFileTest, FindAndExportSayTheFileIsDamagedWithTheirStatus) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"find", "last", ""}, {"export"}, {"dups"}}) {
    const CommandResult r = Cards(args);
    EXPECT_EQ(r.status, kExitDamaged) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("the cards could not all be read: " + File() + " is damaged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("keep a copy of it and put back your last backup"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("CARD0299"), std::string::npos) << args[0];
    EXPECT_TRUE(FileBytes(File()) == damaged) << args[0] << " wrote to the damaged file";
  }
  // By another index the cards all come out.
  const CommandResult byCity = Cards({"export", "--order", "city"});
  EXPECT_EQ(byCity.status, kExitOk) << byCity.err;
  EXPECT_NE(byCity.out.find("CARD0299"), std::string::npos);
}

TEST_F(DamagedCardFileTest, AnImportOrADeleteWritesNothingIntoIt) {
  WriteInput("HEADING1\r\nAARON\r\n");
  const CommandResult imported = Import();
  EXPECT_EQ(imported.status, kExitDamaged) << imported.err;
  EXPECT_NE(imported.err.find("nothing imported: " + File() + " is damaged"), std::string::npos) << imported.err;
  const CommandResult deleted = Cards({"delete", "city", "town", "--yes"});
  EXPECT_EQ(deleted.status, kExitDamaged) << deleted.err;
  EXPECT_TRUE(FileBytes(File()) == damaged) << "a write went into the damaged file";
}

TEST_F(DamagedCardFileTest, CheckRunsTheFullCheckAndSaysWhatItFound) {
  const CommandResult r = Cards({"check"});
  EXPECT_EQ(r.status, kExitDamaged);
  EXPECT_NE(r.out.find(File() + ": "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("no damage found"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find(File() + " is damaged ("), std::string::npos) << r.err;
  EXPECT_FALSE(HoldsControls(r.out));
  EXPECT_TRUE(FileBytes(File()) == damaged);
}

TEST_F(CardFileFaultsTest, CheckOfAWholeFileSaysSo) {
  Store({Card({"SMITH"})});
  const CommandResult r = Cards({"check"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, File() + ": no damage found\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace corvane::testing
