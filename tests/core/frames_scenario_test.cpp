// Every frame the terminal would be sent during a user's session, checked for screens half drawn:
// twenty browse steps, a pull-down opened and closed, and a look-up, with the pauses of a person
// between the keys. Each frame must be one whole screen: the main screen with its status lines and
// at most one complete pull-down, the look-up's question, or a card view with all nine labels, one
// card's nine values and its prompt.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/card_run_fixture.h"
#include "support/test_run.h"

namespace corvane::testing {
namespace {

constexpr std::int64_t kThinkMs = 300;  // a user's pause between two keys

constexpr std::array<const char*, 9> kLabels = {
    "     Last Name:", "    First Name:", "Street Address:", "          City:", "         State:",
    "      Zip Code:", "      Comments:", "  Telephone #1:", "  Telephone #2:",
};
const std::vector<std::vector<std::string>> kPullDowns = {
    {"Write new record"},
    {"LAST NAME", "FIRST NAME", "STREET ADDRESS", "CITY", "STATE", "ZIP CODE", "COMMENTS", "PHONE 1", "PHONE 2"},
    {"Browse the Data-base"},
    {"Edit Current Record"},
    {"Mailing Labels"},
    {"Calculator  F5", "Calendar    F6", "MEMO PAD    F8"},
    {"Return to DOS"},
};

class FramesScenarioTest : public CardMenuTest {};

// What is wrong with a frame, or "" when it is one whole screen.
std::string Fault(const Frame& f, const std::vector<CardRecord>& cards) {
  int labels = 0;
  for (int i = 0; i < 9; ++i) labels += FrameRow(f, 4 + i).substr(19, 15) == kLabels[static_cast<std::size_t>(i)];
  if (labels > 0) {
    if (labels < 9) return "a card view with " + std::to_string(labels) + " of its 9 labels";
    bool oneCard = false;
    for (const CardRecord& card : cards) {
      bool all = true;
      for (int i = 0; i < 9; ++i) all = all && FrameRow(f, 4 + i).substr(36, card[i].size()) == card[i];
      oneCard = oneCard || all;
    }
    if (!oneCard) return "a card view whose values are not one card's";
    const bool browsePrompt = FrameRow(f, 14).find("Press any key to continue or <Esc> for menu.") != std::string::npos;
    const bool lookUpLines = FrameRow(f, 22).find("Press <Enter> for next match") != std::string::npos &&
                             FrameRow(f, 23).find("Press F9 to dial Phone# 1") != std::string::npos;
    return browsePrompt || lookUpLines ? "" : "a card view without its prompt";
  }
  if (FrameRow(f, 12).find("Which Last Name? ") != std::string::npos) return "";
  if (FrameHas(f, "Program Terminated by user.")) return "";
  if (FrameRow(f, 1).find(" Create ") == std::string::npos || FrameRow(f, 1).find(" Quit ") == std::string::npos) {
    return "neither the main screen, a card view nor the look-up's question";
  }
  if (FrameRow(f, 15).find("records in data-base.") == std::string::npos || FrameRow(f, 20).find(':') == std::string::npos) {
    return "the menu bar without the status lines";
  }
  int open = 0;
  for (const auto& items : kPullDowns) {
    int shown = 0;
    for (const std::string& item : items) shown += FrameHas(f, item);
    if (shown > 0 && shown < static_cast<int>(items.size())) return "a pull-down with " + std::to_string(shown) + " of its items";
    open += shown > 0;
  }
  return open <= 1 ? "" : "two pull-downs at once";
}

std::string Picture(const Frame& f) {
  std::string all;
  for (int r = 1; r <= kRows; ++r) all += FrameRow(f, r) + "\n";
  return all;
}

TEST_F(FramesScenarioTest, NoFrameShowsACardViewAMenuOrAListHalfDrawn) {
  std::vector<CardRecord> cards;
  const char* names[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOSTER", "GARCIA", "HUGHES", "IRWIN", "JONES",
                         "KELLY", "LOPEZ", "MILLER", "NASH", "OWENS", "PARKER", "QUINN", "REED", "SMITH", "TURNER",
                         "UPTON", "VANCE"};
  for (int i = 0; i < 22; ++i) {
    cards.push_back(Add({names[i], i % 2 ? "ANN" : "ROBERT", std::to_string(10 + 7 * i) + " MAIN ST",
                         i % 3 ? "SALEM" : "SPRINGFIELD", i % 2 ? "OR" : "IL", std::to_string(62700 + 13 * i),
                         i % 4 ? "" : "FRIEND", "555-01" + std::to_string(10 + i), i % 5 ? "" : "555-0299"}));
  }
  pc.Present();  // the start-up's screens come before the main loop
  host.RecordFrames();
  host.After(kThinkMs);
  Menu(3, 'B');  // Browse: the first card, then twenty steps
  for (int i = 0; i < 20; ++i) host.After(kThinkMs).Key(' ');
  host.After(kThinkMs).Esc();
  host.After(kThinkMs);
  for (int i = 0; i < 2; ++i) host.After(kThinkMs).Extended(scan::kRight);  // a pull-down opened ...
  host.After(kThinkMs).Esc();  // ... and closed
  host.After(kThinkMs);
  Menu(2, 'L');
  host.After(kThinkMs).Type("jon");
  host.After(kThinkMs).Enter();
  host.After(kThinkMs).Esc();
  host.After(kThinkMs);
  Quit();
  ASSERT_TRUE(Main());

  const std::vector<Frame>& frames = host.Frames();
  int cardViews = 0, browseViews = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string fault = Fault(frames[i], cards);
    ASSERT_EQ(fault, "") << "frame " << i << " of " << frames.size() << ":\n" << Picture(frames[i]);
    cardViews += FrameRow(frames[i], 4).substr(19, 15) == kLabels[0];
    browseViews += FrameHas(frames[i], "Press any key to continue");
  }
  // The session was seen: the browse's 21 cards and the look-up's card among the frames.
  EXPECT_GE(browseViews, 21);
  EXPECT_GT(cardViews, browseViews);
  EXPECT_TRUE(FrameHas(frames.back(), "Program Terminated by user."));
}

}  // namespace
}  // namespace corvane::testing
