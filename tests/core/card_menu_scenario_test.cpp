// The card commands reached through the main menu, as a user reaches them: the bar opens on the
// first title, Right moves along it, a hot letter chooses an item.
#include <gtest/gtest.h>

#include "support/card_run_fixture.h"

namespace corvane::testing {
namespace {

TEST_F(CardMenuTest, CreateLookUpEditAndBrowseThroughTheMenu) {
  Menu(1, 'W').Answers({"jones", "ann", "1 main st", "springfield", "il", "62704", "", "555-0101", ""});
  Menu(1, 'W').Answers({"adams", "", "9 oak ave", "salem", "or", "97301"});
  std::string found;
  Menu(2, 'L');
  host.Type("jon").Enter();
  host.Check([&](const Frame&) { found = Text(4, 37, 20); });
  host.Esc();
  Menu(4, 'E').Answers({"", "beth"});
  host.After(1500);
  std::vector<std::string> browsed;
  Menu(3, 'B');
  for (int i = 0; i < 2; ++i) {
    host.Check([&](const Frame&) { browsed.push_back(Text(4, 37, 5) + "/" + Text(5, 37, 4)); });
    host.Key(' ');
  }
  Quit();
  ASSERT_TRUE(Main());
  EXPECT_EQ(found, Padded("JONES", 20));
  EXPECT_EQ(browsed, (std::vector<std::string>{"ADAMS/    ", "JONES/BETH"}));
  EXPECT_TRUE(ScreenHas("Program Terminated by user."));
  EXPECT_EQ(CardsAfterQuit(),
            (std::vector<CardRecord>{MakeCard({"ADAMS", "", "9 OAK AVE", "SALEM", "OR", "97301"}),
                                     MakeCard({"JONES", "BETH", "1 MAIN ST", "SPRINGFIELD", "IL", "62704", "", "555-0101"})}));
}

// The edit after a browse that ran to the end has no card to work on: it says so and the menu
// comes back; nothing is written.
TEST_F(CardMenuTest, EditAfterABrowseToTheEndTellsTheUser) {
  Add({"ADAMS"});
  Menu(3, 'B');
  host.Key(' ');
  bool told = false;
  Menu(4, 'E');
  host.Check([&](const Frame&) { told = ScreenHas("There is no current card to edit."); });
  host.After(100).Key(' ');
  Quit();
  ASSERT_TRUE(Main());
  EXPECT_TRUE(told);
  EXPECT_EQ(CardsAfterQuit(), std::vector<CardRecord>{MakeCard({"ADAMS"})});
}

// F9 typed into the look-up's question is a "*" in the answer; F9 on a shown card dials.
TEST_F(CardMenuTest, F9TypesAStarIntoTheQuestionAndDialsFromACard) {
  Add({"*STAR", "", "", "", "", "", "", "555-0100"});
  std::string found;
  Menu(2, 'L');
  host.Extended(scan::kF9).Enter();
  host.Check([&](const Frame&) { found = Text(4, 37, 5); });
  host.Extended(scan::kF9);
  host.After(7500).Key('h');
  host.After(1500).Esc();
  Quit();
  ASSERT_TRUE(Main());
  EXPECT_EQ(found, "*STAR");
  EXPECT_EQ(host.SerialBytes(0), "atdt555-0100      \r\r\n+++\r\nATH\r\r\n");
}

// F1 in the middle of dialling abandons the look-up for the help screen; the port is closed on the
// way out and the menu comes back.
TEST_F(CardMenuTest, HelpKeyDuringADialClosesThePort) {
  Add({"SMITH", "", "", "", "", "", "", "555-0100"});
  bool openDuringDial = false;
  Menu(2, 'L');
  host.Type("smith").Enter();
  host.Extended(scan::kF9);
  host.After(1000).Check([&](const Frame&) { openDuringDial = host.SerialIsOpen(0); });
  host.Extended(scan::kF1);
  host.After(500).Key(' ');  // leaves the help screen
  host.After(500);
  Quit();
  ASSERT_TRUE(Main());
  EXPECT_TRUE(openDuringDial);
  EXPECT_FALSE(host.SerialIsOpen(0));
  EXPECT_EQ(host.SerialBytes(0), "atdt555-0100      \r\r\n");
}

// F1 while a label run is paused abandons it for the help screen; the print job still ends, so
// the labels sent so far go out as one job.
TEST_F(CardMenuTest, HelpKeyDuringALabelRunEndsThePrintJob) {
  for (int i = 0; i < 60; ++i) Add({"CARD" + std::to_string(100 + i), "", "", "TOWN"});
  Menu(5, 'M');
  host.Key(' ');
  host.After(150).Key('p');
  std::size_t sentBeforeHelp = 0;
  host.After(500).Check([&](const Frame&) { sentBeforeHelp = host.PrinterBytes(0).size(); });
  host.Extended(scan::kF1);
  host.After(500).Key(' ');
  host.After(500);
  Quit();
  ASSERT_TRUE(Main());
  EXPECT_GT(sentBeforeHelp, 0u);
  EXPECT_EQ(host.PrinterBytes(0).size(), sentBeforeHelp);
  EXPECT_EQ(host.PrinterJobsEnded(0), 1);
}

}  // namespace
}  // namespace corvane::testing
