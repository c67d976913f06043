// The main screen's status area as the main menu keeps it while it waits: the title line, the card
// count, the date and the running clock.
#include "core/main_status.h"

#include <gtest/gtest.h>

#include "core/main_loop.h"
#include "services/services.h"
#include "support/test_run.h"

namespace corvane {
namespace {

using testing::TestRun;

TEST(MainStatus, TheMenusWaitRewritesTheStatusLinesAndTheClockRuns) {
  TestRun t;
  Services sv(t.pc);
  t.host.SetLocal({.year = 2026, .month = 3, .day = 9, .hour = 12, .minute = 0, .second = 0});
  const MainMenuTables tables;
  PullDownMenuState state;
  t.Advance(1500).Check([](const Frame& f) {
    EXPECT_EQ(testing::FrameRow(f, 20).substr(68, 10), " 12:00:01 ");
  });
  t.Advance(1000).Check([](const Frame& f) {
    EXPECT_EQ(testing::FrameRow(f, 20).substr(68, 10), " 12:00:02 ");
  });
  t.RunUntilEnd([&] {
    PullDownMenu(sv, state, [&sv] { WriteMenuStatus(sv, 1234); }, tables.MenuText, tables.MenuKeys, 2, 0);
  });
  EXPECT_EQ(t.ScreenText(13, 12, 13), " Corvane 2.0 ");
  EXPECT_EQ(t.ScreenAttr(13, 12), 0x25);  // 5 on 2
  EXPECT_EQ(t.ScreenText(15, 23, 40), " There are  1234  records in data-base. ");
  EXPECT_EQ(t.ScreenAttr(15, 23), 0x17);  // 7 on 1
  EXPECT_EQ(t.ScreenText(20, 3, 12), " 03-09-2026 ");
  EXPECT_EQ(t.ScreenAttr(20, 3), 0x47);   // 7 on 4
  EXPECT_EQ(t.ScreenAttr(20, 69), 0x47);
  EXPECT_EQ(t.pc.console.Attr(), 0x09);
}

}  // namespace
}  // namespace corvane
