// Card files that cannot be used as they are: not a database, damaged, a folder, unreadable,
// read-only, locked by another program. Each is met with a clear reason or a read-only store, and
// the file is left byte for byte as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <thread>

#include "store/card_store_process.h"
#include "store/card_store_test_support.h"

namespace corvane::testing {
namespace {

// A real card file with some cards, closed.
void MakeStore(const std::string& file, int cards) {
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, file), StoreResult::Ok);
  for (int i = 0; i < cards; ++i)
    ASSERT_EQ(s.store.Insert(Card({"NAME" + std::to_string(i % 97), "FIRST" + std::to_string(i)})), StoreResult::Ok);
  s.store.CloseStore();
}

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(n, '\0');
  for (char& b : bytes) b = static_cast<char>(rng() & 0xFF);
  return bytes;
}

struct BadFile {
  const char* name;
  std::string (*make)(const std::string& file);  // writes the file, gives the reason expected
};

const BadFile kBadFiles[] = {
    {"RandomBytes",
     [](const std::string& file) {
       WriteFile(file, RandomBytes(8192, 1));
       return std::string("not a database");
     }},
    {"TextFile",
     [](const std::string& file) {
       WriteFile(file, "SMITH, JOHN, 1 MAIN ST\r\nJONES, MARY\r\n");
       return std::string("not a database");
     }},
    {"ShortHeader",
     [](const std::string& file) {
       WriteFile(file, std::string("SQLite format 3\0", 16) + std::string(30, 'x'));
       return std::string("not a database");
     }},
    {"TruncatedStore",
     [](const std::string& file) {
       MakeStore(file, 1500);
       std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
       return std::string("damaged");
     }},
    {"GarbledSchemaPage",
     [](const std::string& file) {
       MakeStore(file, 300);
       std::string bytes = FileBytes(file);
       std::string junk = RandomBytes(3000, 2);
       bytes.replace(200, junk.size(), junk);  // page 1 past the header: the schema
       WriteFile(file, bytes);
       return std::string("damaged");
     }},
};

class UnusableFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(UnusableFileTest, IsRefusedWithTheReasonAndLeftAsItWas) {
  TempFolder folder;
  std::string expectedReason = GetParam().make(folder.File(kCardFileName));
  std::string before = FileBytes(folder.File(kCardFileName));
  OpenedStore s;
  std::string error;
  EXPECT_NE(OpenCardFile(s.store, &error, folder.File(kCardFileName)), StoreResult::Ok);
  EXPECT_FALSE(s.store.IsOpen());
  EXPECT_NE(error.find("cannot open " + folder.File(kCardFileName) + ": "), std::string::npos) << error;
  EXPECT_NE(error.find(expectedReason), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_TRUE(FileBytes(folder.File(kCardFileName)) == before) << "the file changed";
  EXPECT_FALSE(std::filesystem::exists(folder.File(kCardFileName) + "-journal"));
  // Every later operation fails the same way, without harm.
  EXPECT_EQ(s.store.Insert(Card({"X"})), StoreResult::NotOpen);
  EXPECT_TRUE(FileBytes(folder.File(kCardFileName)) == before) << "the file changed";
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(CardStoreFaults, AFolderOfThatNameIsRefused) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File(kCardFileName));
  OpenedStore s;
  std::string error;
  EXPECT_NE(OpenCardFile(s.store, &error, folder.File(kCardFileName)), StoreResult::Ok);
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_directory(folder.File(kCardFileName)));
  EXPECT_TRUE(std::filesystem::is_empty(folder.File(kCardFileName)));
}

TEST(CardStoreFaults, ATableOfThatNameWithOtherColumnsIsRefused) {
  TempFolder folder;
  {
    TableStore table;
    std::vector<TableColumn> other = {{"WHO", 10}, {"WHAT", 10}};
    ASSERT_EQ(table.Open(folder.File(kCardFileName), "Name", other), TableResult::Ok);
    ASSERT_EQ(table.Insert(std::vector<std::string>{"A", "B"}), TableResult::Ok);
  }
  std::string before = FileBytes(folder.File(kCardFileName));
  OpenedStore s;
  std::string error;
  EXPECT_NE(OpenCardFile(s.store, &error, folder.File(kCardFileName)), StoreResult::Ok);
  EXPECT_NE(error.find("card fields"), std::string::npos) << error;
  EXPECT_TRUE(FileBytes(folder.File(kCardFileName)) == before) << "the file changed";
}

// Appends a complaint when a condition does not hold; the checks below run in a child process.
struct Complaints {
  std::string text;
  void Expect(bool ok, const std::string& what) {
    if (!ok) text += what + "; ";
  }
};

// The folder must be open to the ordinary user for the checks that run as that user.
void OpenFolderToAll(const TempFolder& folder, std::filesystem::perms perms) {
  std::filesystem::permissions(folder.path(), perms);
}

// A folder the ordinary user can list and read in, but not write to.
constexpr std::filesystem::perms kReadOnlyFolder =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec | std::filesystem::perms::others_read |
    std::filesystem::perms::others_exec;

using StoreChecks = std::function<void(CardStore& store, Complaints& c)>;

// Opens the card file as the ordinary user, in a child process, and checks that it opens read-only
// and that every write says so; then runs more checks. Gives the complaints, empty when all held.
std::string OpenedReadOnlyAsOrdinaryUser(const std::string& file, const StoreChecks& more) {
  return RunAsOrdinaryUser([&] {
    Complaints c;
    OpenedStore s;
    std::string error;
    c.Expect(OpenCardFile(s.store, &error, file) == StoreResult::Ok, "open: " + error);
    c.Expect(s.store.ReadOnly(), "not read-only");
    const std::int32_t count = s.store.CardCount();
    more(s.store, c);
    c.Expect(s.store.Insert(Card({"NEW"})) == StoreResult::ReadOnly, "insert");
    c.Expect(s.store.CardCount() == count, "count after the insert");
    return c.text;
  });
}

// Opens the card file as the ordinary user, in a child process, and checks that it is refused with
// the reason. Gives the complaints, empty when all held.
std::string RefusedAsOrdinaryUser(const std::string& file, const std::string& reason) {
  return RunAsOrdinaryUser([&] {
    Complaints c;
    OpenedStore s;
    std::string error;
    c.Expect(OpenCardFile(s.store, &error, file) != StoreResult::Ok, "opened");
    c.Expect(error == "cannot open " + file + ": " + reason, "reason: " + error);
    return c.text;
  });
}

TEST(CardStoreFaults, AReadOnlyFileOpensReadOnlyAndEveryWriteSaysSo) {
  TempFolder folder;
  MakeStore(folder.File(kCardFileName), 20);
  OpenFolderToAll(folder, std::filesystem::perms::all);
  std::filesystem::permissions(folder.File(kCardFileName), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::others_read);
  std::string before = FileBytes(folder.File(kCardFileName));
  auto browseAndUpdate = [](CardStore& store, Complaints& c) {
    c.Expect(store.CardCount() == 20, "count");
    c.Expect(store.CreateIndex("Names", "Heading1", false) == StoreResult::Exists, "existing index");
    c.Expect(store.CreateIndex("Extra", "City", false) == StoreResult::ReadOnly, "new index");
    c.Expect(store.SetIndex("Names2") == StoreResult::Ok, "set index");
    int seen = 0;
    CardRecord card;
    for (store.MoveFirst(); !store.AtEnd(); store.MoveNext()) seen += store.Retrieve(card) == StoreResult::Ok;
    c.Expect(seen == 20, "browse saw " + std::to_string(seen));
    store.SeekAtLeast("FIRST1");
    c.Expect(store.Update(Card({"CHANGED"})) == StoreResult::ReadOnly, "update");
  };
  EXPECT_EQ(OpenedReadOnlyAsOrdinaryUser(folder.File(kCardFileName), browseAndUpdate), "");
  EXPECT_TRUE(FileBytes(folder.File(kCardFileName)) == before) << "the file changed";
}

TEST(CardStoreFaults, AFileInAReadOnlyFolderOpensReadOnly) {
  TempFolder folder;
  MakeStore(folder.File(kCardFileName), 3);
  // The file is the user's to write; the folder, where the journal would go, is not.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.File(kCardFileName).c_str(), kOrdinaryUser, kOrdinaryUser), 0);
  }
  OpenFolderToAll(folder, kReadOnlyFolder);
  std::string before = FileBytes(folder.File(kCardFileName));
  auto count = [](CardStore& store, Complaints& c) { c.Expect(store.CardCount() == 3, "count"); };
  EXPECT_EQ(OpenedReadOnlyAsOrdinaryUser(folder.File(kCardFileName), count), "");
  EXPECT_TRUE(FileBytes(folder.File(kCardFileName)) == before) << "the file changed";
}

TEST(CardStoreFaults, AWriteAheadFileInAReadOnlyFolderOpensReadOnly) {
  TempFolder folder;
  MakeStore(folder.File(kCardFileName), 4);
  Child other({HelperPath("store_locker"), folder.File(kCardFileName), "wal"});
  ASSERT_EQ(other.Wait(), 0);
  OpenFolderToAll(folder, kReadOnlyFolder);
  std::string before = FileBytes(folder.File(kCardFileName));
  auto seek = [](CardStore& store, Complaints& c) {
    c.Expect(store.CardCount() == 4, "count");
    c.Expect(store.SetIndex("Names") == StoreResult::Ok, "set index");
    store.SeekAtLeast("NAME2");
    CardRecord card;
    c.Expect(store.Retrieve(card) == StoreResult::Ok && card[HEADING1] == Padded("NAME2", 20), "seek");
  };
  EXPECT_EQ(OpenedReadOnlyAsOrdinaryUser(folder.File(kCardFileName), seek), "");
  EXPECT_TRUE(FileBytes(folder.File(kCardFileName)) == before) << "the file changed";
}

TEST(CardStoreFaults, AnUnreadableFileIsRefused) {
  TempFolder folder;
  MakeStore(folder.File(kCardFileName), 3);
  OpenFolderToAll(folder, std::filesystem::perms::all);
  std::filesystem::permissions(folder.File(kCardFileName), std::filesystem::perms::owner_write);
  EXPECT_EQ(RefusedAsOrdinaryUser(folder.File(kCardFileName), "Permission denied"), "");
}

TEST(CardStoreFaults, NoFileIsMadeInAFolderThatCannotBeWritten) {
  TempFolder folder;
  OpenFolderToAll(folder, kReadOnlyFolder);
  EXPECT_EQ(RefusedAsOrdinaryUser(folder.File(kCardFileName), "cannot create the file: Permission denied"), "");
  EXPECT_FALSE(std::filesystem::exists(folder.File(kCardFileName)));
}

// Another program was stopped while it wrote a large change under the rollback journal: the hot
// journal beside the file holds the pages as they were. Stopped after the first page (whose header
// gives the new, larger size) and before the pages past the old end, the file is shorter than its
// header says. That is not damage: the journal makes it whole, and the file opens with its cards.
TEST(CardStoreFaults, AFileStoppedInTheMiddleOfAWriteIsMadeWholeByItsJournal) {
  TempFolder folder;
  MakeStore(folder.File(kCardFileName), 50);
  const auto size = std::filesystem::file_size(folder.File(kCardFileName));
  {
    Child writer({HelperPath("store_locker"), folder.File(kCardFileName), "growing"});
    ASSERT_EQ(writer.ReadLine(), "locked");
    writer.Kill();
    writer.Wait();
  }
  ASSERT_GT(std::filesystem::file_size(folder.File(kCardFileName) + "-journal"), 0u);
  std::string bytes = FileBytes(folder.File(kCardFileName));
  const auto pageSize = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[16]) << 8 |
                                                   static_cast<unsigned char>(bytes[17]));
  const std::uint32_t pages = static_cast<std::uint32_t>(size) / pageSize + 40;
  for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>(pages >> (24 - 8 * i));
  bytes.resize(size);
  WriteFile(folder.File(kCardFileName), bytes);

  OpenedStore s;
  std::string error;
  ASSERT_EQ(OpenCardFile(s.store, &error, folder.File(kCardFileName)), StoreResult::Ok) << error;
  EXPECT_EQ(s.store.CardCount(), 50);
  EXPECT_EQ(s.table.IntegrityCheck(), "ok");
}

TEST(CardStoreFaults, AFileLockedPastTheWaitIsRefusedAndLeftAsItWas) {
  TempFolder folder;
  MakeStore(folder.File(kCardFileName), 5);
  std::string before = FileBytes(folder.File(kCardFileName));
  Child locker({HelperPath("store_locker"), folder.File(kCardFileName), "exclusive"});
  ASSERT_EQ(locker.ReadLine(), "locked");
  OpenedStore s;
  s.table.SetBusyTimeout(200);
  std::string error;
  EXPECT_NE(OpenCardFile(s.store, &error, folder.File(kCardFileName)), StoreResult::Ok);
  EXPECT_NE(error.find("locked"), std::string::npos) << error;
  locker.CloseInput();
  EXPECT_EQ(locker.Wait(), 0);
  EXPECT_TRUE(FileBytes(folder.File(kCardFileName)) == before) << "the file changed";
}

// The full-screen program shows its screen before a call that may wait: the hook runs before the
// open and the writes, and again when a call meets another program's lock, before that wait;
// reads that meet none run it not at all.
TEST(CardStoreFaults, TheHookRunsBeforeEveryWaitAndNeverForAPlainRead) {
  TempFolder folder;
  MakeStore(folder.File(kCardFileName), 5);
  int hooks = 0;
  {
    Child locker({HelperPath("store_locker"), folder.File(kCardFileName), "exclusive"});
    ASSERT_EQ(locker.ReadLine(), "locked");
    OpenedStore s;
    s.table.SetBusyTimeout(200);
    s.table.SetBeforeBlocking([&] { ++hooks; });
    EXPECT_NE(OpenCardFile(s.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
    EXPECT_EQ(hooks, 2);  // before the open, and when it met the lock
  }
  OpenedStore s;
  s.table.SetBusyTimeout(200);
  s.table.SetBeforeBlocking([&] { ++hooks; });
  hooks = 0;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  EXPECT_EQ(hooks, 1);
  ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
  s.store.SeekAtLeast("NAME");
  CardRecord card;
  EXPECT_EQ(s.store.Retrieve(card), StoreResult::Ok);
  EXPECT_EQ(s.store.CardCount(), 5);
  EXPECT_EQ(hooks, 1);
  EXPECT_EQ(s.store.Update(card), StoreResult::Ok);
  EXPECT_EQ(hooks, 2);
  Child locker({HelperPath("store_locker"), folder.File(kCardFileName), "immediate"});
  ASSERT_EQ(locker.ReadLine(), "locked");
  EXPECT_EQ(s.store.Insert(card), StoreResult::Busy);
  EXPECT_EQ(hooks, 4);  // before the write, and when it met the lock
}

TEST(CardStoreFaults, AWriteLockOfAnotherProgramIsWaitedForThenReported) {
  TempFolder folder;
  MakeStore(folder.File(kCardFileName), 5);
  OpenedStore s;
  s.table.SetBusyTimeout(200);
  std::string error;
  ASSERT_EQ(OpenCardFile(s.store, &error, folder.File(kCardFileName)), StoreResult::Ok) << error;
  {
    Child locker({HelperPath("store_locker"), folder.File(kCardFileName), "immediate"});
    ASSERT_EQ(locker.ReadLine(), "locked");
    // Reading goes on while the other program holds its write lock; writing waits, then fails.
    ASSERT_EQ(s.store.SetIndex("Names"), StoreResult::Ok);
    s.store.MoveFirst();
    CardRecord card;
    EXPECT_EQ(s.store.Retrieve(card), StoreResult::Ok);
    EXPECT_EQ(s.store.Insert(Card({"WAITING"})), StoreResult::Busy);
    EXPECT_EQ(s.store.Update(Card({"WAITING"})), StoreResult::Busy);
    EXPECT_EQ(s.store.CardCount(), 5);
    locker.CloseInput();
    EXPECT_EQ(locker.Wait(), 0);
  }
  EXPECT_EQ(s.store.Insert(Card({"AFTER"})), StoreResult::Ok);
  EXPECT_EQ(s.store.CardCount(), 6);
  // A lock released within the wait is simply waited for.
  {
    Child locker({HelperPath("store_locker"), folder.File(kCardFileName), "immediate"});
    ASSERT_EQ(locker.ReadLine(), "locked");
    s.table.Close();
    s.table.SetBusyTimeout(5000);
    ASSERT_EQ(OpenCardFile(s.store, &error, folder.File(kCardFileName)), StoreResult::Ok) << error;
    std::thread release([&] {
      usleep(100 * 1000);
      locker.CloseInput();
    });
    EXPECT_EQ(s.store.Insert(Card({"PATIENT"})), StoreResult::Ok);
    release.join();
    EXPECT_EQ(locker.Wait(), 0);
  }
  EXPECT_EQ(s.store.CardCount(), 7);
  EXPECT_EQ(s.table.IntegrityCheck(), "ok");
}

}  // namespace
}  // namespace corvane::testing
