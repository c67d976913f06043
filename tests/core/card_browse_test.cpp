// The browse on the scripted host.
#include <gtest/gtest.h>

#include "core/card_screens.h"
#include "support/card_run_fixture.h"

namespace corvane::testing {
namespace {

class BrowseTest : public CardRunTest {
 protected:
  // Presses each key in turn, noting the last name on the screen each time the browse waits.
  bool Keys(const std::string& keys) {
    for (char key : keys) {
      host.Check([this](const Frame&) { shown.push_back(FrameRow(Now(), 4).substr(36, 5)); });
      host.Key(key);
    }
    return Do([&] { Browse(run); });
  }
  std::vector<std::string> shown;
};

TEST_F(BrowseTest, ShowsEveryCardInLastNameOrderWhateverIndexWasCurrent) {
  Add({"BAKER", "", "", "", "", "", "", "1"});
  Add({"ADAMS", "", "", "", "", "", "", "3"});
  Add({"COLE", "", "", "", "", "", "", "2"});
  run.store.SetIndex("Ph1");
  run.store.MoveFirst();
  ASSERT_TRUE(Keys("abc"));  // the third key ends it: there is no fourth card
  EXPECT_EQ(shown, (std::vector<std::string>{"ADAMS", "BAKER", "COLE "}));
  EXPECT_EQ(run.store.CurrentIndex(), "Names");
  EXPECT_TRUE(run.store.AtEnd());
  EXPECT_EQ(run.CardBuffer[HEADING1], Padded("COLE", 20));
}

TEST_F(BrowseTest, EscOnTheFirstCardLeavesItCurrent) {
  Add({"BAKER"});
  Add({"ADAMS"});
  ASSERT_TRUE(Keys("\x1b"));
  EXPECT_EQ(shown, std::vector<std::string>{"ADAMS"});
  EXPECT_EQ(Current().value()[HEADING1], Padded("ADAMS", 20));
  EXPECT_EQ(run.CardBuffer[HEADING1], Padded("ADAMS", 20));
}

TEST_F(BrowseTest, EscOnALaterCardLeavesThatOneCurrent) {
  for (const char* name : {"ADAMS", "BAKER", "COLE"}) Add({name});
  ASSERT_TRUE(Keys(" \x1b"));
  EXPECT_EQ(shown, (std::vector<std::string>{"ADAMS", "BAKER"}));
  EXPECT_EQ(Current().value()[HEADING1], Padded("BAKER", 20));
}

TEST_F(BrowseTest, TheCardViewCarriesThePromptLine) {
  Add({"ADAMS", ""});
  Frame seen{};
  host.Check([&](const Frame&) { seen = Now(); });
  host.Esc();
  ASSERT_TRUE(Do([&] { Browse(run); }));
  EXPECT_EQ(FrameRow(seen, 14).substr(17, 46), " Press any key to continue or <Esc> for menu. ");
  EXPECT_EQ(CellAttr(seen.cells[13 * 80 + 17]), 0x74);
  EXPECT_EQ(FrameRow(seen, 5).substr(36, 20), std::string(20, ' '));  // the empty first name
  EXPECT_EQ(CellAttr(seen.cells[4 * 80 + 36]), 0x1F);
}

// The card left in the buffer is not in the file (here: one that failed to be written) and must not
// be shown as if it were.
TEST_F(BrowseTest, EmptyFileShowsABlankCardForOneKey) {
  run.CardBuffer = MakeCard({"UNSAVED", "CARD"});
  std::string lastName;
  host.Check([&](const Frame&) { lastName = FrameRow(Now(), 4).substr(36, 20); });
  host.Key(' ');
  ASSERT_TRUE(Do([&] { Browse(run); }));
  EXPECT_EQ(lastName, std::string(20, ' '));
  EXPECT_EQ(run.CardBuffer, MakeCard({"UNSAVED", "CARD"}));
}

// A browse that steps into a damaged page of the last-name index ends there: it never shows the
// same card again and again as if the step had gone on, and the file is left as the damage left it.
TEST_F(BrowseTest, AStepIntoADamagedPageEndsTheBrowse) {
  AddNames(600);
  const std::string damaged = DamageTheFileAt("NAME0300");
  for (int i = 0; i < 600; ++i) {
    host.Check([this](const Frame&) { shown.push_back(FrameRow(Now(), 4).substr(36, 8)); });
    host.Key(' ');
  }
  ASSERT_TRUE(Do([&] { Browse(run); }));
  EXPECT_TRUE(run.store.Damaged());
  ASSERT_GT(shown.size(), 1u);
  EXPECT_LT(shown.size(), 301u);
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << "card " << i << " shown twice";
  run.store.CloseStore();
  EXPECT_TRUE(FileBytes(kCardFileName) == damaged);
}

}  // namespace
}  // namespace corvane::testing
