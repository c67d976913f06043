// Failures on a real terminal are seen: a key pressed while a write waits for another program, or
// spaces typed ahead of a label run that fails, never take the box that reports it away; and the
// card that another program kept off the disk is offered again at the next Create.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "store/card_store.h"
#include "store/card_store_process.h"
#include "platform/table_store.h"
#include "support/corvane_session.h"

namespace corvane::testing {
namespace {

using std::chrono::milliseconds;

// The cards in the folder's card file, last name and city of each, in last-name order.
std::vector<std::string> Stored(const TempFolder& dir) {
  TableStore table;
  CardStore store(table);
  std::vector<std::string> cards;
  if (OpenCardFile(store, nullptr, dir.File(kCardFileName)) != StoreResult::Ok) return cards;
  store.SetIndex("Names");
  CardRecord card;
  for (store.MoveFirst(); !store.AtEnd() && store.Retrieve(card) == StoreResult::Ok; store.MoveNext()) {
    std::string last = card[HEADING1], city = card[CITY];
    cards.push_back(last.erase(last.find_last_not_of(' ') + 1) + " " + city.erase(city.find_last_not_of(' ') + 1));
  }
  return cards;
}

// The box stays for a second after it appeared, with no key pressed: no key typed before it took it.
bool StaysUp(CorvaneSession& c, std::string_view text) {
  return c.Shows(text) && !c.session().WaitUntil([&] { return !c.Shows(text); }, milliseconds(1000));
}

TEST(FailureNoticeOnATerminal, AKeyPressedWhileTheWriteWaitsLeavesTheBoxAndTheCardIsOfferedAgain) {
  TempFolder dir("corvane-e2e-notice");
  CorvaneSession c(dir, {.noModem = true});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  auto locker = std::make_unique<Child>(std::vector<std::string>{HelperPath("store_locker"), dir.File(kCardFileName), "immediate"});
  ASSERT_EQ(locker->ReadLine(), "locked");

  s.SendKeys({"Right"});
  ASSERT_TRUE(s.WaitFor("Write new record")) << s.Screen();
  s.SendLiteral("W");
  ASSERT_TRUE(s.WaitFor("Last Name:")) << s.Screen();
  for (const char* answer : {"smith", "ann", "1 main st", "springfield", "il", "62704", "friend", "555-0101"}) {
    s.SendLiteral(answer);
    s.SendKeys({"Enter"});
  }
  s.SendLiteral("555-0102");
  s.SendKeys({"Enter"});
  // The form stands whole on the screen while the write waits for the other program; Enter again.
  ASSERT_TRUE(s.WaitFor("Phone #2 555-0102")) << s.Screen();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor("The card was NOT saved: another program", milliseconds(15000))) << s.Screen();
  EXPECT_TRUE(c.Shows("choose Create again")) << s.Screen();
  EXPECT_TRUE(StaysUp(c, "The card was NOT saved")) << s.Screen();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitFor(" There are  0  records in data-base.")) << s.Screen();

  // The other program lets go; Create again shows the card as typed, and Enter nine times saves it.
  locker.reset();
  s.SendKeys({"Right"});
  ASSERT_TRUE(s.WaitFor("Write new record")) << s.Screen();
  s.SendLiteral("W");
  ASSERT_TRUE(s.WaitFor("The card that was NOT saved, as you typed it")) << s.Screen();
  EXPECT_TRUE(c.Shows("City:  SPRINGFIELD")) << s.Screen();
  EXPECT_TRUE(c.Shows("Telephone #2:  555-0102")) << s.Screen();
  for (int i = 0; i < 9; ++i) s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitFor(" There are  1  records in data-base.")) << s.Screen();
  c.Quit();
  EXPECT_EQ(Stored(dir), std::vector<std::string>{"SMITH SPRINGFIELD"});
}

// Three quick spaces at the label screen: the first starts the run on a printer that is not there,
// the others were typed before the notice showed and leave it up.
TEST(FailureNoticeOnATerminal, SpacesTypedAheadOfAFailedLabelRunLeaveTheNoticeUp) {
  TempFolder dir("corvane-e2e-notice");
  {
    TableStore table;
    CardStore store(table);
    ASSERT_EQ(OpenCardFile(store, nullptr, dir.File(kCardFileName)), StoreResult::Ok);
    CardRecord card;
    card.Set(HEADING1, "ADAMS");
    card.Set(CITY, "SALEM");
    ASSERT_EQ(store.Insert(card), StoreResult::Ok);
  }
  CorvaneSession c(dir, {.printer = dir.path() / "no-such-folder" / "labels.txt", .noModem = true});
  TmuxSession& s = c.session();
  ASSERT_TRUE(c.Start()) << s.Screen();
  for (int i = 0; i < 5; ++i) s.SendKeys({"Right"});
  ASSERT_TRUE(s.WaitFor("Mailing Labels")) << s.Screen();
  s.SendLiteral("M");
  ASSERT_TRUE(s.WaitFor("Be sure printer is on-line")) << s.Screen();
  s.SendKeys({"Space", "Space", "Space"});
  ASSERT_TRUE(s.WaitFor("The printer is not ready or has stopped.")) << s.Screen();
  EXPECT_TRUE(StaysUp(c, "The printer is not ready")) << s.Screen();
  s.SendKeys({"Space"});
  ASSERT_TRUE(s.WaitFor("records in data-base.")) << s.Screen();
  EXPECT_FALSE(c.Shows("not ready"));
  c.Quit();
}

}  // namespace
}  // namespace corvane::testing
