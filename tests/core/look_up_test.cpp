// The look-up on the scripted host: prefix matching with the typed blanks, the walk with Enter, the
// position left behind, and dialling from a shown card.
#include <gtest/gtest.h>

#include <ostream>

#include "core/card_screens.h"
#include "support/card_run_fixture.h"

namespace corvane::testing {
namespace {

class LookUpTest : public CardRunTest {
 protected:
  // Types search and Enter, then presses each key in turn, noting the last name on the screen each
  // time the look-up waits for a key. Returns whether the look-up ended by itself.
  bool Walk(int item, const std::string& search, const std::vector<char>& keys) {
    // The whole script is queued first because LookUp does not return until it has ended; the
    // script plays while it runs.
    host.Type(search).Enter();
    for (char key : keys) {
      // Checking before each key ties the name to the card that key answers. With no keys nothing
      // is ever noted, so a search without a match is proved by the look-up ending by itself.
      host.Check([this](const Frame&) { shown.push_back(Trimmed(FrameRow(Now(), 4).substr(36, 20))); });
      host.Key(key);
    }
    return Do([&] { LookUp(run, item); });
  }
  static std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The marker keeps a missing current card apart from a card with a blank last name, which would
  // trim to an empty string.
  std::string CurrentName() {
    const auto card = Current();
    return card ? Trimmed((*card)[HEADING1]) : "(none)";
  }

  // Grows across calls to Walk, so a test that walks twice clears it in between.
  std::vector<std::string> shown;
};

struct WalkCase {
  const char* name;
  std::string search;
  // Walk notes one name per key, so this must equal the number of names in shown.
  int enters;  // Enter presses after the search
  std::vector<std::string> shown;
  std::string currentAfter;  // "(none)": no current card
  friend void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }
};

class LookUpWalkTest : public LookUpTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(LookUpWalkTest, ShowsTheMatchesInIndexOrderAndLeavesTheStoreOnTheRightCard) {
  const WalkCase& c = GetParam();
  // Added out of order, so that a walk in order of entry could not pass for one in index order.
  for (const char* name : {"SNOW", "SMITHE", "ADAMS", "SMITH"}) Add({name});
  const bool ended = Walk(1, c.search, std::vector<char>(static_cast<std::size_t>(c.enters), '\r'));
  EXPECT_TRUE(ended) << "the look-up should end after the last match without another key";
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(CurrentName(), c.currentAfter);
  EXPECT_EQ(run.store.CurrentIndex(), "Names");
}

// The index order is ADAMS, SMITH, SMITHE, SNOW, and the look-up ends one card before the first
// card that does not match. For "smi" the second Enter reaches SNOW and steps back to SMITHE.
// "SN0" sorts before SNOW because '0' comes before 'O', so it also leaves SMITHE. "SMITH " matches
// SMITH through the field's padding but not SMITHE. Before ADAMS there is nothing to step back to,
// hence "(none)".
INSTANTIATE_TEST_SUITE_P(
    Searches, LookUpWalkTest,
    ::testing::Values(
        WalkCase{"PrefixInAnyCase", "smi", 2, {"SMITH", "SMITHE"}, "SMITHE"},
        WalkCase{"WholeNameMatchesWithinTheBlanks", "SMITH", 2, {"SMITH", "SMITHE"}, "SMITHE"},
        WalkCase{"TrailingBlankCounts", "smith ", 1, {"SMITH"}, "SMITH"},
        WalkCase{"EmptySearchWalksEveryCard", "", 4, {"ADAMS", "SMITH", "SMITHE", "SNOW"}, "SNOW"},
        WalkCase{"LongerThanTheFieldNeverMatches", "smith                 x", 0, {}, "SMITH"},
        WalkCase{"NoMatchLeavesTheCardBefore", "sn0", 0, {}, "SMITHE"},
        WalkCase{"PastEveryCardLeavesTheLast", "zz", 0, {}, "SNOW"},
        WalkCase{"BeforeEveryCardLeavesNoCurrentCard", "aa", 0, {}, "(none)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LookUpTest, BeforeEveryCardKeepsTheFirstCardInTheBuffer) {
  Add({"BAKER"});
  Add({"ADAMS"});
  ASSERT_TRUE(Walk(1, "aa", {}));
  EXPECT_TRUE(shown.empty());
  // No card is current after stepping back off the front of the index, yet the buffer still holds
  // ADAMS. A filled buffer is therefore no sign of a current card.
  EXPECT_EQ(run.CardBuffer[HEADING1], Padded("ADAMS", 20));
}

TEST_F(LookUpTest, EscLeavesTheShownCardCurrentAndTheNextLookUpStartsAfresh) {
  for (const char* name : {"ADAMS", "BAKER", "COLE"}) Add({name});
  ASSERT_TRUE(Walk(1, "b", {'\x1b'}));
  EXPECT_EQ(shown, std::vector<std::string>{"BAKER"});
  EXPECT_EQ(CurrentName(), "BAKER");
  shown.clear();
  // BZ sorts between BAKER and COLE, so stepping back from COLE gives BAKER again.
  ASSERT_TRUE(Walk(1, "bz", {}));  // finds nothing: steps back as any unmatched look-up does
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(CurrentName(), "BAKER");
}

TEST_F(LookUpTest, EnterOnTheLastCardOfTheTableLeavesItCurrent) {
  for (const char* name : {"ADAMS", "ZORN"}) Add({name});
  // Here Enter runs off the end of the table instead of onto a card that does not match, and the
  // step back must still work from there.
  ASSERT_TRUE(Walk(1, "z", {'\r'}));
  EXPECT_EQ(shown, std::vector<std::string>{"ZORN"});
  EXPECT_EQ(CurrentName(), "ZORN");
}

TEST_F(LookUpTest, OtherKeysKeepTheCardAndItsHelpLines) {
  Add({"ADAMS"});
  // The empty search matches ADAMS. 'x' and the space must neither move nor leave, so the same
  // name is noted three times before Enter ends the walk.
  ASSERT_TRUE(Walk(1, "", {'x', ' ', '\r'}));
  EXPECT_EQ(shown, (std::vector<std::string>{"ADAMS", "ADAMS", "ADAMS"}));
}

TEST_F(LookUpTest, AsksForTheChosenFieldAndComparesIt) {
  Add({"JONES", "ANN", "1 MAIN", "SPRINGFIELD", "IL"});
  Add({"ADAMS", "", "9 OAK", "SALEM", "OR"});
  Add({"BAKER", "", "2 ELM", "SPRINGDALE", "AR"});
  std::string question;
  std::vector<std::string> cities;
  host.Check([&](const Frame&) { question = FrameRow(Now(), 12).substr(27, 12); });
  host.Type("spring ").Enter();  // the blank counts: neither SPRINGDALE nor SPRINGFIELD matches
  ASSERT_TRUE(Do([&] { LookUp(run, 4); }));
  EXPECT_EQ(question, "Which City? ");
  EXPECT_EQ(run.store.CurrentIndex(), "Town");
  // With no current card, value() throws and fails the test here instead of reading an empty
  // optional.
  EXPECT_EQ(Current().value()[CITY], Padded("SALEM", 20));  // the card before where it would sort

  host.Type("spring").Enter();
  // The first Enter moves from SPRINGDALE to SPRINGFIELD; the second passes the last match and
  // ends the look-up.
  for (int i = 0; i < 2; ++i) {
    host.Check([&](const Frame&) { cities.push_back(FrameRow(Now(), 7).substr(36, 20)); });
    host.Enter();
  }
  ASSERT_TRUE(Do([&] { LookUp(run, 4); }));
  EXPECT_EQ(cities, (std::vector<std::string>{Padded("SPRINGDALE", 20), Padded("SPRINGFIELD", 20)}));
}

TEST_F(LookUpTest, ScreenShowsTheQuestionTheCardAndTheHelpLines) {
  Add({"SMITH", "JOHN", "", "", "", "", "", "555-0100"});
  // The frames are kept by the checks and compared after the run, one taken before the search is
  // typed and one with the card up.
  Frame atQuestion{}, atCard{};
  host.Check([&](const Frame&) { atQuestion = Now(); });
  host.Type("smith").Enter();
  host.Check([&](const Frame&) { atCard = Now(); });
  host.Esc();
  ASSERT_TRUE(Do([&] { LookUp(run, 1); }));
  EXPECT_EQ(FrameRow(atQuestion, 12).substr(27, 17), "Which Last Name? ");
  EXPECT_EQ(CellAttr(atQuestion.cells[11 * 80 + 27]), 0x1F);
  // The 37 characters are the 15-character label, two blanks and the 20-character name field.
  EXPECT_EQ(FrameRow(atCard, 4).substr(19, 37), "     Last Name:  SMITH               ");
  const std::string help1 = "   Press <Enter> for next match - <Esc> to Exit.  ";
  const std::string help2 = " Press F9 to dial Phone# 1 / F10 to dial Phone# 2 ";
  EXPECT_EQ(FrameRow(atCard, 22).substr(17, help1.size()), help1);
  EXPECT_EQ(FrameRow(atCard, 23).substr(17, help2.size()), help2);
  EXPECT_EQ(CellAttr(atCard.cells[21 * 80 + 17]), 0x1F);
}

TEST_F(LookUpTest, F9DialsTheFirstNumberWithItsBlanksAndF10TheSecond) {
  Add({"SMITH", "", "", "", "", "", "", "555-0100", "555-0199"});
  std::string dialling;
  host.Type("smith").Enter();
  host.Extended(scan::kF9);
  host.Check([&](const Frame&) { dialling = FrameRow(Now(), 6); });
  // 7500 ms outlasts the 7-second dial wait, so 'h' answers the handset prompt and does not cut
  // the wait short. The 1500 ms after it outlast the 1-second pause before the hang-up, so the
  // next key reaches the look-up.
  host.After(7500).Key('h');
  host.After(1500).Extended(scan::kF10);
  host.After(7500).Key('h');
  host.After(1500).Esc();
  ASSERT_TRUE(Do([&] { LookUp(run, 1); }));
  EXPECT_NE(dialling.find("DIALING 555-0100      ...Please Wait..."), std::string::npos) << dialling;
  // Both calls use the same port, and its bytes add up across the close and reopen. Each number is
  // sent as the full 14-character field, blanks included.
  EXPECT_EQ(host.SerialBytes(0),
            "atdt555-0100      \r\r\n+++\r\nATH\r\r\n"
            "atdt555-0199      \r\r\n+++\r\nATH\r\r\n");
  EXPECT_EQ(CurrentName(), "SMITH");
}

TEST_F(LookUpTest, F9OnABlankNumberStillDials) {
  Add({"SMITH"});
  host.Type("smith").Enter();
  host.Extended(scan::kF9);
  host.After(7500).Key('h');
  host.After(1500).Esc();
  ASSERT_TRUE(Do([&] { LookUp(run, 1); }));
  // The blank field is sent as its 14 blanks, with the same hang-up sequence after it.
  EXPECT_EQ(host.SerialBytes(0), "atdt" + std::string(14, ' ') + "\r\r\n+++\r\nATH\r\r\n");
}

TEST_F(LookUpTest, EmptyFileFindsNothingEvenWithAnEmptySearch) {
  // An empty search matches whatever it is compared with, so the look-up has to notice that the
  // store gave it no card before it compares the buffer.
  run.CardBuffer = MakeCard({"GHOST"});  // never written: it must not pass for a match
  ASSERT_TRUE(Walk(1, "", {}));
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(Current().has_value());
}

}  // namespace
}  // namespace corvane::testing
