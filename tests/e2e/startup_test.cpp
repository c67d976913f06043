// The start-up on a real terminal: the first start in an empty folder, the second start on the
// cards of the first, a key typed during the splash, and a card file that cannot be used.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "store/card_store.h"
#include "store/card_store_process.h"
#include "platform/table_store.h"
#include "support/temp_folder.h"
#include "support/tmux_session.h"

namespace corvane::testing {
namespace {



std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TmuxOptions CorvaneIn(const TempFolder& folder) {
  return {.command = ShellQuote(std::string(CORVANE_BINARY_DIR) + "/corvane"), .workDir = folder.path().string()};
}

bool Shows(TmuxSession& s, std::string_view text) { return s.Screen().find(text) != std::string::npos; }

// Quits through the menu and waits for the program to end.
void Quit(TmuxSession& s) {
  s.SendKeys({"Left"});
  ASSERT_TRUE(s.WaitFor("Return to DOS")) << s.Screen();
  s.SendKeys({"Enter"});
  EXPECT_TRUE(s.WaitUntil([&] { return !s.Alive(); })) << s.Screen();
  if (const auto status = s.WaitExit(std::chrono::milliseconds(500))) {
    EXPECT_EQ(*status, 0);
  }
}

// The last names of the cards in the file, in last-name order.
std::vector<std::string> LastNames(const std::string& file) {
  TableStore table;
  CardStore store(table);
  std::vector<std::string> names;
  if (OpenCardFile(store, nullptr, file) != StoreResult::Ok || store.SetIndex("Names") != StoreResult::Ok) return names;
  CardRecord card;
  for (store.MoveFirst(); !store.AtEnd(); store.MoveNext())
    if (store.Retrieve(card) == StoreResult::Ok) names.push_back(card[HEADING1].substr(0, card[HEADING1].find(' ')));
  return names;
}

TEST(StartupEndToEnd, FirstStartInAnEmptyFolderMakesTheCardFile) {
  TempFolder folder;
  TmuxSession s(CorvaneIn(folder));
  ASSERT_TRUE(s.Started());
  ASSERT_TRUE(s.WaitFor("Thank You for your kind support!")) << s.Screen();
  EXPECT_TRUE(Shows(s, "Corvane 2.00")) << s.Screen();
  EXPECT_TRUE(Shows(s, "ISAM  ISAM")) << s.Screen();
  ASSERT_TRUE(s.WaitFor("  Loading index files... Please wait... ")) << s.Screen();
  // The prompt blinks: on, off, on again.
  // At row 24, column 60.
  ASSERT_TRUE(s.WaitUntil([&] {
    const auto rows = s.Capture();
    return rows.size() >= 24 && rows[23].find(" Press any Key. ") == 59;
  })) << s.Screen();
  ASSERT_TRUE(s.WaitUntil([&] { return !Shows(s, "Press any Key."); })) << s.Screen();
  ASSERT_TRUE(s.WaitFor("Press any Key.")) << s.Screen();
  EXPECT_FALSE(s.Cursor().visible);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.File(kCardFileName)));

  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitFor(" There are  0  records in data-base.")) << s.Screen();
  EXPECT_FALSE(Shows(s, "Thank You"));
  Quit(s);

  // At rest the store is one file, and the sqlite3 tool sees the table and its nine indexes, and
  // the triggers that give each card its UID in the table beside it.
  EXPECT_FALSE(std::filesystem::exists(folder.File(kCardFileName) + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(folder.File(kCardFileName) + "-journal"));
  if (std::system("command -v sqlite3 >/dev/null 2>&1") == 0) {
    std::string out = folder.path().string() + "/schema.txt";
    std::string command = "sqlite3 " + ShellQuote(folder.File(kCardFileName)) +
                          " \"SELECT name FROM sqlite_schema WHERE tbl_name = 'Name' ORDER BY name; SELECT count(*) FROM Name; "
                          "SELECT count(*) FROM NameUid;\" > " +
                          ShellQuote(out);
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(FileBytes(out), "Area\nName\nNameUidDelete\nNameUidInsert\nNameUidUpdate\nNames\nNames2\nNotes\nPh1\nPh2\nStreet\nTown\nZipcode\n0\n0\n");
  }
}

TEST(StartupEndToEnd, SecondStartFindsTheCardsOfTheFirst) {
  TempFolder folder;
  {
    TableStore table;
    CardStore store(table);
    ASSERT_EQ(OpenCardFile(store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
    for (const char* name : {"WALKER", "ADAMS"}) {
      CardRecord card;
      card.Set(HEADING1, name);
      ASSERT_EQ(store.Insert(card), StoreResult::Ok);
    }
  }
  TmuxSession s(CorvaneIn(folder));
  ASSERT_TRUE(s.WaitFor("Press any Key.")) << s.Screen();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitFor(" There are  2  records in data-base.")) << s.Screen();
  Quit(s);
  EXPECT_EQ(LastNames(folder.File(kCardFileName)), (std::vector<std::string>{"ADAMS", "WALKER"}));
}

TEST(StartupEndToEnd, AKeyTypedDuringTheSplashEndsThePromptAfterOneBlink) {
  TempFolder folder;
  TmuxSession s(CorvaneIn(folder));
  ASSERT_TRUE(s.WaitFor("ISAM")) << s.Screen();
  s.SendKeys({"x"});
  ASSERT_TRUE(s.WaitFor(" There are  0  records in data-base.")) << s.Screen();
  Quit(s);
}

// Another program holds the card file while the program opens it: for as long as it waits, the
// splash stands whole on the screen, the title and the loading line with it, as it does when the
// key prompt begins.
TEST(StartupEndToEnd, TheSplashIsWholeWhileAnotherProgramHoldsTheCardFile) {
  TempFolder folder;
  {
    TableStore table;
    CardStore store(table);
    ASSERT_EQ(OpenCardFile(store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  }
  Child locker({HelperPath("store_locker"), folder.File(kCardFileName), "exclusive"});
  ASSERT_EQ(locker.ReadLine(), "locked");
  TmuxSession s(CorvaneIn(folder));
  ASSERT_TRUE(s.WaitFor("  Loading index files... Please wait... ")) << s.Screen();
  // What the terminal settles on while the open waits.
  std::vector<std::string> waiting;
  ASSERT_TRUE(s.WaitUntil([&] {
    std::vector<std::string> now = s.Capture();
    return std::exchange(waiting, now) == now;
  })) << s.Screen();
  EXPECT_TRUE(Shows(s, "Corvane 2.00")) << s.Screen();
  EXPECT_TRUE(Shows(s, "Thank You for your kind support!")) << s.Screen();
  EXPECT_FALSE(Shows(s, "Press any Key.")) << s.Screen();
  locker.CloseInput();
  EXPECT_EQ(locker.Wait(), 0);

  ASSERT_TRUE(s.WaitFor("Press any Key.")) << s.Screen();
  std::vector<std::string> prompted = s.Capture();
  ASSERT_EQ(prompted.size(), waiting.size());
  for (std::size_t row = 0; row < prompted.size(); ++row) {
    if (row == 23) continue;  // row 24 holds the prompt
    EXPECT_EQ(waiting[row], prompted[row]) << "row " << row + 1;
  }
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitFor(" There are  0  records in data-base.")) << s.Screen();
  Quit(s);
}

TEST(StartupEndToEnd, ACardFileThatCannotBeUsedIsNamedWithTheReason) {
  TempFolder folder;
  {
    std::ofstream out(folder.File(kCardFileName), std::ios::binary);
    out << "SMITH, JOHN, 1 MAIN ST, SPRINGFIELD\n";
  }
  const std::string before = FileBytes(folder.File(kCardFileName));
  // The shell shows the exit status: tmux does not always learn it from a program that ends soon.
  TmuxOptions options = CorvaneIn(folder);
  options.command += "; echo \"status $?\"";
  TmuxSession s(options);
  ASSERT_TRUE(s.WaitFor("status 1")) << s.Screen();
  // The one line comes after the terminal is restored (the alternate screen left), so it stays.
  const std::string raw = s.Raw();
  const auto message = raw.rfind("corvane: cannot open Listings.dat: not a database\r\n");
  ASSERT_NE(message, std::string::npos) << s.Screen();
  const auto leftScreen = raw.rfind("\x1b[?1049l");
  if (leftScreen != std::string::npos) {
    EXPECT_LT(leftScreen, message);
  }
  EXPECT_EQ(raw.find("Press any Key."), std::string::npos);  // no prompt: it stopped at the store
  EXPECT_TRUE(FileBytes(folder.File(kCardFileName)) == before) << "the file changed";
}

}  // namespace
}  // namespace corvane::testing
