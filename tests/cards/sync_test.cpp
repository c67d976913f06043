// corvane-cards sync between a card file and a vdir in a temporary folder: what goes each way, the
// first sync of two sides that hold the same people, conflicts, the refusals that keep a wrong
// folder from deleting cards, files that cannot be read, a dry run, and the cheap run when nothing
// changed.
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "cards/field_text.h"
#include "cards/sync_vcard.h"
#include "cards_test_support.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kPhoneContact =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "N:Doe;John;;;\r\n"
    "FN:John Doe\r\n"
    "EMAIL;TYPE=INTERNET:john@example.org\r\n"
    "TEL;TYPE=CELL:+1 555 0111\r\n"
    "TEL;TYPE=HOME:555-0122\r\n"
    "TEL;TYPE=WORK:555-0133\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkK\r\n"
    " DA4MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/yQALCAABAAEBAREA/8wABgAQEAX/2gAIAQEAAD8A0s8g/9k=\r\n"
    "UID:phone-0001\r\n"
    "END:VCARD\r\n";

class SyncTest : public CardsTest {
 protected:
  std::string Dir() const { return folder.File("contacts"); }
  CommandResult Sync(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"sync", Dir()};
    args.insert(args.end(), more.begin(), more.end());
    return Cards(args);
  }
  // The folder's vCard files: name to bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    if (!fs::exists(Dir())) return files;
    for (const auto& e : fs::directory_iterator(Dir())) files[e.path().filename().string()] = FileBytes(e.path().string());
    return files;
  }
  // Each file's card, as the import reads it.
  std::multiset<std::string> FileCards() const {
    std::multiset<std::string> cards;
    for (const auto& [name, bytes] : Files())
      if (auto card = MapCard(bytes)) cards.insert(Joined(*card));
    return cards;
  }
  std::multiset<std::string> StoredCards() const {
    std::multiset<std::string> cards;
    for (const CardRecord& c : Stored()) cards.insert(Joined(c));
    return cards;
  }
  static std::string Joined(const CardRecord& card) {
    std::string all;
    for (const std::string& f : card.fields) all += std::string(Unpadded(f)) + "|";
    return all;
  }
  // Everything the card file holds, as the sqlite3 tool writes it out.
  std::string Dump() const {
    const std::string out = folder.File("dump.sql");
    EXPECT_EQ(std::system(("sqlite3 '" + File() + "' .dump > '" + out + "'").c_str()), 0);
    return FileBytes(out);
  }
  static VCardDocument Parsed(const std::string& bytes) {
    VCardDocument d;
    EXPECT_TRUE(d.Parse(bytes, nullptr));
    return d;
  }
  // The card file's UIDs.
  std::map<std::string, std::string> Uids() {
    OpenedStore s;
    std::map<std::string, std::string> uids;
    EXPECT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
    s.store.WalkCardsWithUids("", "", [&](CardId, std::string_view uid, const CardRecord& card) {
      uids[std::string(uid)] = Joined(card);
      return true;
    });
    return uids;
  }
  void Put(const std::string& name, const std::string& bytes) {
    fs::create_directories(Dir());
    WriteFile(Dir() + "/" + name, bytes);
  }
  std::string Named(const std::string& last) const {
    for (const auto& [name, bytes] : Files())
      if (auto card = MapCard(bytes); card && Unpadded((*card)[HEADING1]) == last) return name;
    return "";
  }
  void Change(const std::string& last, int field, const std::string& value) {
    OpenedStore s;
    ASSERT_EQ(OpenCardFile(s.store, nullptr, File()), StoreResult::Ok);
    s.store.SetIndex("Names");
    s.store.SeekAtLeast(last);
    CardRecord card;
    ASSERT_EQ(s.store.Retrieve(card), StoreResult::Ok);
    card.Set(field, value);
    ASSERT_EQ(s.store.Update(card), StoreResult::Ok);
  }
};

const std::vector<CardRecord> kTwo = {Card({"SMITH", "JANE", "12 ELM ST", "SPRINGFIELD", "IL", "62704", "", "555-0101"}),
                                      Card({"JONES", "ANN", "", "", "", "", "MET AT THE FAIR", "555-0202", "555-0203"})};

TEST_F(SyncTest, TheFirstSyncWritesAFileForEveryCardNamedFromItsUidAndTheNextReadsNothing) {
  Store(kTwo);
  CommandResult r = Sync();
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("to the folder 2 new, 0 changed, 0 deleted; to the cards 0 new, 0 changed, 0 deleted"), std::string::npos)
      << r.err;
  const auto uids = Uids();
  ASSERT_EQ(uids.size(), 2u);
  std::set<std::string> names;
  for (const auto& [uid, card] : uids) names.insert(uid + ".vcf");
  std::set<std::string> files;
  for (const auto& [name, bytes] : Files()) files.insert(name);
  EXPECT_EQ(files, names);
  EXPECT_EQ(FileCards(), StoredCards());
  for (const auto& [name, bytes] : Files()) EXPECT_EQ(Parsed(bytes).Uid() + ".vcf", name);

  // Nothing changed: no file is read or written, and nothing in the card file either.
  const std::string dump = Dump();
  std::map<std::string, fs::file_time_type> times;
  for (const auto& e : fs::directory_iterator(Dir())) times[e.path().string()] = e.last_write_time();
  r = Sync({"--verbose"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("2 cards in step; 0 files read"), std::string::npos) << r.err;
  EXPECT_EQ(Dump(), dump);
  std::map<std::string, fs::file_time_type> after;
  for (const auto& e : fs::directory_iterator(Dir())) after[e.path().string()] = e.last_write_time();
  EXPECT_EQ(after, times);
}

TEST_F(SyncTest, NewChangedAndDeletedGoEachWay) {
  Store(kTwo);
  ASSERT_EQ(Sync().status, kExitOk);
  // In Corvane: a card changed, one deleted, one made.
  Change("SMITH", PHONE1, "555-0999");
  ASSERT_EQ(Cards({"delete", "last", "jones", "--yes"}).status, kExitOk);
  Store({Card({"BAKER", "BOB"})});
  CommandResult r = Sync();
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("to the folder 1 new, 1 changed, 1 deleted"), std::string::npos) << r.err;
  EXPECT_EQ(FileCards(), StoredCards());
  EXPECT_EQ(Files().size(), 2u);

  // In the folder: a file changed, one removed, one new.
  const std::string smith = Dir() + "/" + Named("SMITH");
  std::string bytes = FileBytes(smith);
  bytes.replace(bytes.find("555-0999"), 8, "555-0777");
  WriteFile(smith, bytes);
  fs::remove(Dir() + "/" + Named("BAKER"));
  Put("phone.vcf", kPhoneContact);
  r = Sync();
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("to the cards 1 new, 1 changed, 1 deleted"), std::string::npos) << r.err;
  EXPECT_EQ(StoredCards(), (std::multiset<std::string>{"SMITH|JANE|12 ELM ST|SPRINGFIELD|IL|62704||555-0777||",
                                                         "DOE|JOHN||||||+1 555 0111|555-0122|"}));
  EXPECT_EQ(Uids().count("phone-0001"), 1u);
  r = Sync();
  EXPECT_NE(r.err.find("to the folder 0 new, 0 changed, 0 deleted; to the cards 0 new, 0 changed, 0 deleted; 2 cards in step"),
            std::string::npos)
      << r.err;
}

// A contact put in the folder as a phone writes it, edited in Corvane: only its number changes in
// the file, every other byte (e-mail, photo, the other numbers, the name as written) stays.
TEST_F(SyncTest, AContactFromAPhoneEditedHereKeepsEverythingElseItHolds) {
  Put("phone.vcf", kPhoneContact);
  ASSERT_EQ(Sync().status, kExitOk);
  EXPECT_EQ(StoredCards(), (std::multiset<std::string>{"DOE|JOHN||||||+1 555 0111|555-0122|"}));
  // Not changed in Corvane: never written back.
  ASSERT_EQ(Sync().status, kExitOk);
  EXPECT_EQ(FileBytes(Dir() + "/phone.vcf"), kPhoneContact);
  Change("DOE", PHONE2, "555-0144");
  const CommandResult r = Sync();
  ASSERT_EQ(r.status, kExitOk) << r.err;
  std::string expected = kPhoneContact;
  expected.replace(expected.find("TEL;TYPE=HOME:555-0122"), 22, "TEL;TYPE=HOME:555-0144");
  EXPECT_EQ(FileBytes(Dir() + "/phone.vcf"), expected);
}

TEST_F(SyncTest, TheFirstSyncOfTwoSidesHoldingTheSamePeoplePairsThemInsteadOfDoublingBoth) {
  Store(kTwo);
  // The same two people in the folder, under UIDs of their own (another machine's export), and a
  // third the card file lacks.
  Put("a.vcf", NewCardFile(kTwo[0], "other-a"));
  Put("b.vcf", NewCardFile(kTwo[1], "other-b"));
  Put("c.vcf", NewCardFile(Card({"BAKER", "BOB"}), "other-c"));
  const CommandResult r = Sync();
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("2 cards paired with their files"), std::string::npos) << r.err;
  EXPECT_EQ(Files().size(), 3u);
  EXPECT_EQ(Stored().size(), 3u);
  auto uids = Uids();
  EXPECT_EQ(uids.size(), 3u);
  for (const char* uid : {"other-a", "other-b", "other-c"}) EXPECT_EQ(uids.count(uid), 1u) << uid;
  EXPECT_EQ(FileCards(), StoredCards());
}

TEST_F(SyncTest, ACardChangedOnBothSidesIsAConflictUntilOneSideIsPreferred) {
  Put("phone.vcf", kPhoneContact);
  ASSERT_EQ(Sync().status, kExitOk);
  Change("DOE", PHONE1, "555-0700");
  std::string theirs = kPhoneContact;
  theirs.replace(theirs.find("+1 555 0111"), 11, "555-0800");
  WriteFile(Dir() + "/phone.vcf", theirs);
  for (int run = 0; run < 2; ++run) {
    const CommandResult r = Sync();
    EXPECT_EQ(r.status, kExitConflicts) << r.err;
    EXPECT_NE(r.err.find("conflict: DOE JOHN (" + Dir() + "/phone.vcf)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  PHONE1: the card has \"555-0700\", the file \"555-0800\""), std::string::npos) << r.err;
    EXPECT_EQ(FileBytes(Dir() + "/phone.vcf"), theirs);
    EXPECT_EQ(StoredCards(), (std::multiset<std::string>{"DOE|JOHN||||||555-0700|555-0122|"}));
  }
  EXPECT_EQ(Sync({"--prefer", "sideways"}).status, kExitUsage);
  CommandResult r = Sync({"--prefer", "files"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(StoredCards(), (std::multiset<std::string>{"DOE|JOHN||||||555-0800|555-0122|"}));
  EXPECT_EQ(FileBytes(Dir() + "/phone.vcf"), theirs);

  Change("DOE", PHONE1, "555-0900");
  theirs.replace(theirs.find("555-0800"), 8, "555-0801");
  WriteFile(Dir() + "/phone.vcf", theirs);
  r = Sync({"--prefer", "cards"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(FileCards(), (std::multiset<std::string>{"DOE|JOHN||||||555-0900|555-0122|"}));
  EXPECT_NE(FileBytes(Dir() + "/phone.vcf").find("PHOTO;ENCODING=b"), std::string::npos);
}

TEST_F(SyncTest, AChangeWinsOverADeletionOnTheOtherSide) {
  Store(kTwo);
  ASSERT_EQ(Sync().status, kExitOk);
  // Deleted in Corvane, changed in the folder: the card comes back with the change.
  const std::string smith = Dir() + "/" + Named("SMITH");
  std::string bytes = FileBytes(smith);
  bytes.replace(bytes.find("555-0101"), 8, "555-0111");
  WriteFile(smith, bytes);
  ASSERT_EQ(Cards({"delete", "last", "smith", "--yes"}).status, kExitOk);
  // Changed in Corvane, removed from the folder: the file comes back.
  Change("JONES", COMMENTS, "MOVED");
  fs::remove(Dir() + "/" + Named("JONES"));
  const CommandResult r = Sync();
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("the card comes back"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("it is written again"), std::string::npos) << r.err;
  EXPECT_EQ(StoredCards(), (std::multiset<std::string>{"SMITH|JANE|12 ELM ST|SPRINGFIELD|IL|62704||555-0111||",
                                                         "JONES|ANN|||||MOVED|555-0202|555-0203|"}));
  EXPECT_EQ(FileCards(), StoredCards());
}

// A folder emptied by hand, or a disk not mounted where it was: no card is deleted for it without
// --force-delete; nor is any file for a card file that holds no card.
TEST_F(SyncTest, ASideThatHoldsNothingButHeldCardsDeletesNothingWithoutForceDelete) {
  Store(kTwo);
  ASSERT_EQ(Sync().status, kExitOk);
  const auto files = Files();
  for (const auto& [name, bytes] : files) fs::remove(Dir() + "/" + name);
  CommandResult r = Sync();
  EXPECT_EQ(r.status, kExitSyncRefused) << r.err;
  EXPECT_NE(r.err.find("holds no vCard, but 2 cards were synced with it last time"), std::string::npos) << r.err;
  EXPECT_EQ(Stored().size(), 2u);
  fs::remove(Dir());
  r = Sync();
  EXPECT_EQ(r.status, kExitFolder) << r.err;
  EXPECT_NE(r.err.find("is not there, but 2 cards were synced with it"), std::string::npos) << r.err;
  EXPECT_EQ(Stored().size(), 2u);
  EXPECT_FALSE(fs::exists(Dir()));

  // Back in place, nothing was lost.
  for (const auto& [name, bytes] : files) Put(name, bytes);
  ASSERT_EQ(Sync().status, kExitOk);
  // Every card deleted in Corvane: refused the same way, until forced.
  ASSERT_EQ(Cards({"delete", "last", "", "--yes"}).status, kExitOk);
  r = Sync();
  EXPECT_EQ(r.status, kExitSyncRefused) << r.err;
  EXPECT_EQ(Files().size(), 2u);
  r = Sync({"--force-delete"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_TRUE(Files().empty());
}

TEST_F(SyncTest, AFileThatCannotBeReadIsToldAndLeftAloneAndItsCardStays) {
  Store(kTwo);
  ASSERT_EQ(Sync().status, kExitOk);
  const std::string smith = Named("SMITH");
  WriteFile(Dir() + "/" + smith, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Jane\r\n");  // cut short by a writer
  Put("junk.vcf", "not a vcard at all\n");
  Put("twin.vcf", FileBytes(Dir() + "/" + Named("JONES")));
  const CommandResult r = Sync();
  EXPECT_EQ(r.status, kExitFilesLeft) << r.err;
  EXPECT_NE(r.err.find(smith + " cannot be read as a vCard (the file ends inside the card (no END:VCARD)); left alone"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("junk.vcf cannot be read as a vCard (text before BEGIN:VCARD); left alone"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("hold the same UID"), std::string::npos) << r.err;
  EXPECT_EQ(Stored().size(), 2u);
  EXPECT_EQ(FileBytes(Dir() + "/junk.vcf"), "not a vcard at all\n");
}

TEST_F(SyncTest, ADryRunTellsWhatItWouldDoAndChangesNothing) {
  Store(kTwo);
  Put("phone.vcf", kPhoneContact);
  const std::string before = Dump();
  const CommandResult r = Sync({"--dry-run"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("would write a new file for the card SMITH JANE"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("would make the card DOE JOHN, from " + Dir() + "/phone.vcf"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("would sync"), std::string::npos);
  EXPECT_NE(r.err.find("nothing was changed (dry run)"), std::string::npos);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(Files().size(), 1u);
  EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(SyncTest, AFileWithoutAUidIsKnownByItsNameAndGetsItWhenWritten) {
  std::string bytes = kPhoneContact;
  bytes.erase(bytes.find("UID:phone-0001\r\n"), 16);
  Put("no-uid.vcf", bytes);
  Put(".corvane-sync-999999-1.tmp", "left by a sync that was killed");
  ASSERT_EQ(Sync().status, kExitOk);
  EXPECT_EQ(Uids().count("no-uid"), 1u);
  EXPECT_FALSE(fs::exists(Dir() + "/.corvane-sync-999999-1.tmp"));
  Change("DOE", HEADING2, "JACK");
  ASSERT_EQ(Sync().status, kExitOk);
  const std::string now = FileBytes(Dir() + "/no-uid.vcf");
  EXPECT_NE(now.find("UID:no-uid\r\n"), std::string::npos) << now;
  EXPECT_NE(now.find("N:Doe;Jack;;;\r\nFN:Jack Doe\r\n"), std::string::npos) << now;
}


// The UID a card has is the one every export gives it; a file made before UIDs existed gets them at
// its first export; an import keeps a vCard's own, unless another card has it.
TEST_F(SyncTest, EveryExportGivesACardTheSameUidAndAnImportKeepsAVCardsOwn) {
  {
    TableStore table;
    std::vector<TableColumn> columns;
    for (const CardField& f : kCardFields) columns.push_back({f.column, f.width});
    // As older builds made it: the table and its nine indexes.
    ASSERT_EQ(table.Open(File(), kCardTableName, columns), TableResult::Ok);
    for (const CardField& f : kCardFields) ASSERT_EQ(table.CreateIndex(f.index, f.indexColumn, false), TableResult::Ok);
    for (const CardRecord& c : kTwo) ASSERT_EQ(table.Insert(c.fields), TableResult::Ok);
  }
  const CommandResult first = Cards({"export", "--format", "vcard"});
  ASSERT_EQ(first.status, kExitOk) << first.err;
  const auto uids = Uids();
  ASSERT_EQ(uids.size(), 2u);
  for (const auto& [uid, card] : uids) {
    EXPECT_EQ(uid.size(), 36u) << uid;
    EXPECT_NE(first.out.find("UID:" + uid + "\r\n"), std::string::npos) << first.out;
  }
  EXPECT_EQ(Cards({"export", "--format", "vcard3"}).out.find("UID:" + uids.begin()->first) != std::string::npos, true);
  EXPECT_EQ(Cards({"export", "--format", "vcard"}).out, first.out);
  EXPECT_NE(Cards({"find", "last", "smi", "--format", "vcard"}).out.find("UID:"), std::string::npos);

  WriteFile(folder.File("in.vcf"), kPhoneContact + NewCardFile(Card({"TWIN"}), "phone-0001"));
  const CommandResult r = Cards({"import", folder.File("in.vcf")});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.err.find("its UID \"phone-0001\" is another card's; it gets a UID of its own"), std::string::npos) << r.err;
  const auto after = Uids();
  EXPECT_EQ(after.size(), 4u);
  EXPECT_EQ(after.at("phone-0001"), "DOE|JOHN||||||+1 555 0111|555-0122|");
}


// A card file made by a build whose reading of vCards gave a field otherwise than this one does
// (its record says COMMENTS "OLD READING", the file's NOTE says "Met at the fair"): a change made
// here to another field writes that field alone, the file keeps its NOTE, and the card takes the
// file's reading of it.
TEST_F(SyncTest, OnlyTheFieldsChangedHereAreWrittenWhateverTheRecordSaysOfTheOthers) {
  std::string contact = kPhoneContact;
  contact.insert(contact.find("UID:"), "NOTE:Met at the fair\r\n");
  Put("phone.vcf", contact);
  ASSERT_EQ(Sync().status, kExitOk);
  auto sql = [&](const std::string& query) {
    ASSERT_EQ(std::system(("sqlite3 '" + File() + "' \"" + query + "\"").c_str()), 0) << query;
  };
  sql("UPDATE NameSync SET STATE = replace(STATE, 'MET AT THE FAIR', 'OLD READING    ')");
  sql("UPDATE Name SET COMMENTS = 'OLD READING         '");
  Change("DOE", PHONE2, "555-0144");
  const CommandResult r = Sync();
  ASSERT_EQ(r.status, kExitOk) << r.err;
  std::string expected = contact;
  expected.replace(expected.find("TEL;TYPE=HOME:555-0122"), 22, "TEL;TYPE=HOME:555-0144");
  EXPECT_EQ(FileBytes(Dir() + "/phone.vcf"), expected);
  EXPECT_EQ(StoredCards(), (std::multiset<std::string>{"DOE|JOHN|||||MET AT THE FAIR|+1 555 0111|555-0144|"}));
}

}  // namespace
}  // namespace corvane::testing
