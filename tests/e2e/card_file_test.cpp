// Card files that are not what they should be, on a real terminal: names made of a terminal's
// control sequences reach the terminal of neither program raw; a damaged index page is told at the
// look-up that meets it and nothing is written after; a session that only reads leaves the file
// byte for byte as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/table_store.h"
#include "store/card_store.h"
#include "store/card_store_test_support.h"
#include "support/corvane_session.h"
#include "support/hostile_files.h"

namespace corvane::testing {
namespace {

std::string CardsProgram() { return std::string(CORVANE_BINARY_DIR) + "/corvane-cards"; }

void MakeCards(const std::string& file, int count) {
  OpenedStore s;
  ASSERT_EQ(OpenCardFile(s.store, nullptr, file), StoreResult::Ok);
  ASSERT_EQ(s.store.BeginTransaction(), StoreResult::Ok);
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "NAME%04d", i);
    ASSERT_EQ(s.store.Insert(Card({name, "ANN", "1 MAIN ST", "SALEM"})), StoreResult::Ok);
  }
  ASSERT_EQ(s.store.Commit(), StoreResult::Ok);
}

// What the terminal was sent holds none of the sequence: no title set, nothing cleared by it.
void ExpectNothingHostileSent(const TmuxSession& s) {
  const std::string raw = s.Raw();
  EXPECT_EQ(raw.find("\x1b]0;pwned"), std::string::npos) << "the terminal's title was set";
  EXPECT_EQ(raw.find("pwned\x07"), std::string::npos);
}

class Session : public CorvaneSession {
 public:
  explicit Session(const TempFolder& dir) : CorvaneSession(dir, {.noModem = true, .exitLine = "ended"}), s(session()) {}

  bool Menu(int rights, std::string_view item, char letter) {
    for (int i = 0; i < rights; ++i) s.SendKeys({"Right"});
    if (!s.WaitFor(item)) return false;
    s.SendLiteral(std::string(1, letter));
    return true;
  }
  bool BackAtMenu() { return s.WaitFor("records in data-base."); }
  void Quit() {
    s.SendKeys({"Left"});
    ASSERT_TRUE(s.WaitFor("Return to DOS")) << s.Screen();
    s.SendLiteral("R");
    EXPECT_TRUE(s.WaitFor("ended status=0")) << s.Screen();
  }

  TmuxSession& s;
};

// The full-screen program: a view over a table that is gone, named with the sequence, refuses the
// file at the open (the message quotes the name, escaped); a trigger's RAISE text and a constraint's
// name refuse a new card (the box says so in the program's own words).
TEST(CardFileOnATerminal, HostileNamesReachTheTerminalOfTheProgramEscaped) {
  for (const Hostile kind : {Hostile::View, Hostile::Trigger, Hostile::Constraint}) {
    SCOPED_TRACE(HostileKindName(kind));
    TempFolder dir("corvane-e2e-file");
    ASSERT_TRUE(MakeHostileCardFile(dir.File(kCardFileName), kind));
    Session c(dir);
    if (kind == Hostile::View) {
      ASSERT_TRUE(c.s.WaitFor("ended status=1")) << c.s.Screen();
      EXPECT_NE(c.s.Raw().find(std::string("corvane: cannot open Listings.dat: no such table: main.") +
                               std::string(kHostileNameShown)),
                std::string::npos)
          << c.s.Screen();
    } else {
      ASSERT_TRUE(c.Start()) << c.s.Screen();
      ASSERT_TRUE(c.Menu(1, "Write new record", 'W')) << c.s.Screen();
      ASSERT_TRUE(c.s.WaitFor("Last Name:")) << c.s.Screen();
      c.s.SendLiteral("smith");
      for (int i = 0; i < 9; ++i) c.s.SendKeys({"Enter"});
      ASSERT_TRUE(c.s.WaitFor("The card was NOT saved")) << c.s.Screen();
      c.s.SendKeys({"Space"});
      ASSERT_TRUE(c.BackAtMenu()) << c.s.Screen();
      c.Quit();
    }
    ExpectNothingHostileSent(c.s);
  }
}

// The companion command: the same names in what its import says, as the terminal receives it.
TEST(CardFileOnATerminal, HostileNamesReachTheTerminalOfTheCompanionCommandEscaped) {
  for (const Hostile kind : {Hostile::View, Hostile::Trigger, Hostile::Constraint}) {
    SCOPED_TRACE(HostileKindName(kind));
    TempFolder dir("corvane-e2e-file");
    ASSERT_TRUE(MakeHostileCardFile(dir.File(kCardFileName), kind));
    WriteFile(dir.File("in.csv"), "HEADING1,HEADING2\r\nSMITH,ANN\r\n");
    TmuxSession s({.command = ShellQuote(CardsProgram()) + " import in.csv; echo \"status=$?\"", .workDir = dir.path().string()});
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitFor("status=4")) << s.Screen();
    EXPECT_NE(s.Raw().find(std::string(kHostileNameShown)), std::string::npos) << s.Screen();
    EXPECT_FALSE(HoldsControls(s.Raw())) << "a control character reached the terminal";
    ExpectNothingHostileSent(s);
  }
}

// 600 cards, and the leaf page of the last-name index that holds NAME0300 overwritten: the start is
// as usual, the look-up that meets the damage is told, no card is taken after, and the file keeps
// the bytes the damage left.
TEST(CardFileOnATerminal, ADamagedIndexPageIsToldAtTheLookUpThatMeetsItAndNothingIsWrittenAfter) {
  TempFolder dir("corvane-e2e-file");
  const std::string file = dir.File(kCardFileName);
  MakeCards(file, 600);
  ASSERT_GT(DamageIndexPage(file, Padded("NAME0300", 20)), 1);
  const std::string damaged = FileBytes(file);
  Session c(dir);
  ASSERT_TRUE(c.Start()) << c.s.Screen();
  EXPECT_TRUE(c.Shows(" There are  600  records in data-base.")) << c.s.Screen();
  ASSERT_TRUE(c.Menu(2, "LAST NAME", 'L')) << c.s.Screen();
  ASSERT_TRUE(c.s.WaitFor("Which Last Name?")) << c.s.Screen();
  c.s.SendLiteral("name0300");
  c.s.SendKeys({"Enter"});
  ASSERT_TRUE(c.s.WaitFor("The card file Listings.dat is damaged.")) << c.s.Screen();
  EXPECT_TRUE(c.Shows("corvane-cards check says what is damaged.")) << c.s.Screen();
  c.s.SendKeys({"Space"});
  ASSERT_TRUE(c.BackAtMenu()) << c.s.Screen();
  ASSERT_TRUE(c.Menu(1, "Write new record", 'W')) << c.s.Screen();
  ASSERT_TRUE(c.s.WaitFor("No card can be saved: the card file is")) << c.s.Screen();
  c.s.SendKeys({"Space"});
  ASSERT_TRUE(c.BackAtMenu()) << c.s.Screen();
  c.Quit();
  EXPECT_TRUE(FileBytes(file) == damaged) << "the damaged file was written to";
  EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
}

// A session that looks cards up, browses them and quits changes nothing in the file.
TEST(CardFileOnATerminal, AnOpenThatOnlyReadsAndQuitsLeavesTheFileByteIdentical) {
  TempFolder dir("corvane-e2e-file");
  const std::string file = dir.File(kCardFileName);
  MakeCards(file, 3);
  const std::string before = FileBytes(file);
  Session c(dir);
  ASSERT_TRUE(c.Start()) << c.s.Screen();
  ASSERT_TRUE(c.Menu(2, "LAST NAME", 'L')) << c.s.Screen();
  ASSERT_TRUE(c.s.WaitFor("Which Last Name?")) << c.s.Screen();
  c.s.SendLiteral("name0001");
  c.s.SendKeys({"Enter"});
  ASSERT_TRUE(c.s.WaitFor("NAME0001")) << c.s.Screen();
  c.s.SendKeys({"Escape"});
  ASSERT_TRUE(c.BackAtMenu()) << c.s.Screen();
  ASSERT_TRUE(c.Menu(3, "Browse the Data-base", 'B')) << c.s.Screen();
  ASSERT_TRUE(c.s.WaitFor("NAME0000")) << c.s.Screen();
  c.s.SendKeys({"Escape"});
  ASSERT_TRUE(c.BackAtMenu()) << c.s.Screen();
  c.Quit();
  EXPECT_TRUE(FileBytes(file) == before) << "a session that only read changed the file";
  EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
}

}  // namespace
}  // namespace corvane::testing
