// The help screen on its own: its page, its colours, the key it takes, and showing it once more.
#include "core/help_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "services/services.h"
#include "support/test_run.h"
#include "support/screen_picture.h"

namespace corvane {
namespace {

using testing::TestRun;

// The background takes the high four bits and the foreground the low four: 6 * 16 + 10 = 0x6A.
constexpr int kBrownGreen = 0x6A;  // 10 on 6

class HelpScreenTest : public ::testing::Test {
 protected:
  HelpScreenTest() : sv(t.pc) {}
  bool Show() {
    return t.RunUntilEnd([this] { HelpScreen(sv, state); });
  }
  // Must stay declared before sv: members are built in declaration order, and sv is constructed
  // from t.pc.
  TestRun t;
  Services sv;
  HelpState state;
};

TEST(HelpLinesTest, FitInsideTheFrameAndNameTheHotKeys) {
  std::string all;
  for (std::string_view line : kHelpLines) {
    EXPECT_LE(line.size(), 69u) << line;  // columns 6 to 74
    all += std::string(line) + '\n';
  }
  EXPECT_NE(kHelpLines[0].find("Corvane 2.0"), std::string::npos);
  EXPECT_NE(kHelpLines[7].find("F6"), std::string::npos);
  EXPECT_NE(kHelpLines[7].find("UTILITIES"), std::string::npos);
  EXPECT_NE(kHelpLines[8].find("F5"), std::string::npos);
  EXPECT_NE(kHelpLines[8].find("F8"), std::string::npos);
  EXPECT_NE(kHelpLines[8].find("print"), std::string::npos);
}

TEST_F(HelpScreenTest, PageIsFramedTextOnABrownScreen) {
  // Queued before Show(), this check runs while the page is up. FrameRow counts rows from 1 but
  // its string counts from 0, so [4] and [74] are the frame's sides in columns 5 and 75.
  t.Check([](const Frame& f) {
    EXPECT_TRUE(testing::ShowsPicture(f.cells, 5, 5, {"╔═════════════════════════════════════════════════════════════════════╗"}));
    EXPECT_TRUE(testing::ShowsPicture(f.cells, 15, 5, {"╚═════════════════════════════════════════════════════════════════════╝"}));
    for (int r = 6; r <= 14; ++r) {
      EXPECT_EQ(testing::FrameRow(f, r)[4], '\xBA');
      EXPECT_EQ(testing::FrameRow(f, r)[74], '\xBA');
      const std::string_view line = kHelpLines[static_cast<std::size_t>(r - 6)];
      EXPECT_EQ(testing::FrameRow(f, r).substr(5, line.size()), line) << "row " << r;
    }
    EXPECT_EQ(testing::FrameRow(f, 7).substr(5, 68), "Corvane is a card file designed for fast storage and retrieval of   ");
    EXPECT_EQ(testing::FrameRow(f, 12).substr(5, 62), "There is also a pop-up calender which shows the current month,");
    // The cell index is (row - 1) * kColumns + (column - 1), so this is row 5, column 5, the
    // frame's top left corner.
    EXPECT_EQ(CellAttr(f.cells[4 * kColumns + 4]), 0x3F);        // the frame
    EXPECT_EQ(CellAttr(f.cells[6 * kColumns + 5]), kBrownGreen);  // the text
    EXPECT_EQ(CellAttr(f.cells[0]), kBrownGreen);                 // the rest of the screen
    EXPECT_EQ(CellAttr(f.cells[24 * kColumns + 79]), kBrownGreen);
  });
  // The space leaves the page; the 'z' is there to prove that only one key is consumed.
  t.Key(' ').Key('z');
  EXPECT_FALSE(Show());
  // After the key the screen is cleared in the same colours, and the key is taken.
  EXPECT_EQ(t.ScreenText(7), std::string(80, ' '));
  EXPECT_EQ(t.ScreenAttr(7, 6), kBrownGreen);
  const auto next = t.pc.keyboard.Peek();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->ch, 'z') << "one key was taken";
  EXPECT_FALSE(state.showing);
}

TEST_F(HelpScreenTest, AskedForAgainWhileShownItIsShownOnceMore) {
  int shown = 0;
  // The trap runs while HelpScreen waits, so it only leaves a request in the shared state. The
  // page then takes two ordinary keys, 'a' for the first showing and 'b' for the repeat.
  t.pc.keyboard.Trap(scan::kF1, [this] {
    EXPECT_TRUE(state.showing);
    state.again = true;
  });
  t.Check([&](const Frame& f) { shown += testing::FrameRow(f, 7).find("card file") != std::string::npos; });
  t.Press(scan::kF1).Key('a');
  t.Advance(100).Check([&](const Frame& f) {
    EXPECT_NE(testing::FrameRow(f, 7).find("card file"), std::string::npos) << "the page is back";
    ++shown;
  });
  t.Key('b');
  EXPECT_FALSE(Show());
  // The first check adds 1 only if it sees the page; the second adds 1 whenever it runs.
  EXPECT_EQ(shown, 2);
  // The request has to be used up by the repeat, or the page would come back after every key.
  EXPECT_FALSE(state.again);
}

TEST_F(HelpScreenTest, UnwindingPastThePageClearsItsShowingMark) {
  struct Abandon {};
  // Throwing from the trap leaves HelpScreen without reaching the code after its key wait, so the
  // mark has to be cleared by the unwinding itself.
  t.pc.keyboard.Trap(scan::kF2, [] { throw Abandon{}; });
  t.Press(scan::kF2);
  EXPECT_THROW(Show(), Abandon);
  EXPECT_FALSE(state.showing);
  // An empty handler replaces the throwing one, so no later F2 in this test can raise an Abandon
  // that nothing catches.
  t.pc.keyboard.Trap(scan::kF2, {});
}

}  // namespace
}  // namespace corvane
