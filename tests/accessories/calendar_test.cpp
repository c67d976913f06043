// The month calendar: the sheet's layout and colours, the day arithmetic over the centuries, the
// highlighted day, and the screen and cursor put back when it closes.
#include "accessories/calendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/services_fixture.h"
#include "support/screen_picture.h"

namespace corvane {
namespace {

using testing::ServicesRun;

constexpr int kTop = 3, kLeft = 20, kFrameAttr = 4, kTextAttr = 63, kTodayAttr = 115;

class CalendarTest : public ::testing::Test {
 protected:
  CalendarTest() {
    // A screen to cover: every cell different, so a restore that is off by one shows.
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) {
        run.Put(r, c, MakeCell(static_cast<std::uint8_t>('A' + (r + c) % 26), static_cast<std::uint8_t>(r * 7 + c)));
      }
    }
    run.pc.console.Locate(17, 42, true);
  }

  void Open(int month, int day, int year) {
    Calendar(run.services, state, month, day, year, kTop, kLeft, kFrameAttr, kTextAttr, 1);
  }
  void Close(int month, int day, int year) {
    Calendar(run.services, state, month, day, year, kTop, kLeft, kFrameAttr, kTextAttr, 0);
  }
  std::vector<Cell> Page() const {
    const auto& cells = run.pc.video.PageCells(0);
    return {cells.begin(), cells.end()};
  }
  // The week row w (1-6) of the sheet, its 21 cells from column left + 1.
  std::string Week(int w) const { return run.Text(kTop + 4 + w, kLeft + 1, kLeft + 21); }
  // The cell column of weekday k (0 Sunday) in a week row: the day's two digits are there and after.
  static int DayColumn(int weekday) { return kLeft + 2 + 3 * weekday; }

  ServicesRun run;
  CalendarState state;
};

TEST_F(CalendarTest, January1993SheetAsDrawn) {
  Open(1, 22, 1993);
  static_assert(kCalendarRows == 12);
  EXPECT_TRUE(testing::ShowsPicture(run.pc.video.PageCells(0), kTop, kLeft, {
      "╔══════════════════════╗",
      "║   January    1993    ║",
      "╠══════════════════════╣",
      "║ Su Mo Tu We Th Fr Sa ║",
      "╠══════════════════════╣",
      "║                 1  2 ║",
      "║  3  4  5  6  7  8  9 ║",
      "║ 10 11 12 13 14 15 16 ║",
      "║ 17 18 19 20 21 22 23 ║",
      "║ 24 25 26 27 28 29 30 ║",
      "║ 31                   ║",
      "╚══════════════════════╝",
  }));
  // Frame, fifteen blanks before the Friday and the empty cells: frame attribute.
  for (int c = kLeft; c <= kLeft + 23; ++c) EXPECT_EQ(run.AttrAt(kTop, c), kFrameAttr);
  for (int c = kLeft + 1; c <= kLeft + 15; ++c) EXPECT_EQ(run.AttrAt(kTop + 5, c), kFrameAttr) << c;
  EXPECT_EQ(run.AttrAt(kTop + 10, kLeft + 4), kFrameAttr);
  EXPECT_EQ(run.AttrAt(kTop + 1, kLeft + 1), kFrameAttr);
  // Month line (20 cells from left + 3), weekday names, days: text attribute.
  for (int c = kLeft + 3; c <= kLeft + 22; ++c) EXPECT_EQ(run.AttrAt(kTop + 1, c), kTextAttr) << c;
  for (int c = kLeft + 1; c <= kLeft + 21; ++c) EXPECT_EQ(run.AttrAt(kTop + 3, c), kTextAttr) << c;
  EXPECT_EQ(run.AttrAt(kTop + 5, kLeft + 16), kTextAttr);
  // The 22nd (a Friday in the fourth week) in the swapped colours, the blank before it not.
  const int col22 = DayColumn(5);
  EXPECT_EQ(run.Text(kTop + 8, col22, col22 + 1), "22");
  EXPECT_EQ(run.AttrAt(kTop + 8, col22), kTodayAttr);
  EXPECT_EQ(run.AttrAt(kTop + 8, col22 + 1), kTodayAttr);
  EXPECT_EQ(run.AttrAt(kTop + 8, col22 - 1), kTextAttr);
  EXPECT_EQ(run.AttrAt(kTop + 8, DayColumn(4)), kTextAttr);
}

TEST_F(CalendarTest, TodayAttributeSwapsColoursAndDropsBlink) {
  // 0xCE, blinking yellow on red: red on brown (yellow without its bright bit), no blink.
  Calendar(run.services, state, 1, 1, 1993, kTop, kLeft, kFrameAttr, 0xCE, 1);
  const int col = DayColumn(5);
  EXPECT_EQ(run.Text(kTop + 5, col, col + 1), " 1");
  EXPECT_EQ(run.AttrAt(kTop + 5, col), 0x64);  // red on brown
}

struct MonthCase {
  int month, year;
  int firstWeekday;  // 0 Sunday
  int length;
};

class CalendarMonths : public ::testing::TestWithParam<MonthCase> {};

TEST_P(CalendarMonths, FirstWeekdayAndLength) {
  const MonthCase c = GetParam();
  EXPECT_EQ(FirstWeekday(c.month, c.year), c.firstWeekday) << c.month << "/" << c.year;
  EXPECT_EQ(MonthLength(c.month, c.year), c.length) << c.month << "/" << c.year;
}

INSTANTIATE_TEST_SUITE_P(
    Gregorian, CalendarMonths,
    ::testing::Values(MonthCase{1, 1993, 5, 31}, MonthCase{2, 1992, 6, 29}, MonthCase{2, 1993, 1, 28},
                      MonthCase{2, 2000, 2, 29}, MonthCase{2, 1900, 4, 28}, MonthCase{2, 2100, 1, 28},
                      MonthCase{3, 1900, 4, 31}, MonthCase{1, 1900, 1, 31}, MonthCase{3, 2100, 1, 31},
                      MonthCase{12, 2099, 2, 31}, MonthCase{1, 2100, 5, 31}, MonthCase{8, 1993, 0, 31},
                      MonthCase{4, 1993, 4, 30}, MonthCase{12, 1993, 3, 31}, MonthCase{2, 2400, 2, 29},
                      MonthCase{2, 1800, 6, 28}, MonthCase{10, 1582, 5, 31}, MonthCase{1, 2026, 4, 31},
                      MonthCase{12, 2026, 2, 31}));

// Against a day count of its own: from a known Monday (1 January 1900), day by day, every month
// from 1800 to 2400 must begin on the weekday and last as long as the count says.
TEST(CalendarArithmetic, AgreesWithADayCountOverSixCenturies) {
  auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  auto length = [&](int m, int y) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
  };
  // Days from 1 January 1800 to 1 January 1900.
  long daysBefore1900 = 0;
  for (int y = 1800; y < 1900; ++y) daysBefore1900 += leap(y) ? 366 : 365;
  long day = -daysBefore1900;  // day 0 = 1 January 1900, a Monday
  for (int y = 1800; y <= 2400; ++y) {
    for (int m = 1; m <= 12; ++m) {
      const int weekday = static_cast<int>(((day % 7) + 7 + 1) % 7);  // 0 Sunday
      ASSERT_EQ(FirstWeekday(m, y), weekday) << m << "/" << y;
      ASSERT_EQ(MonthLength(m, y), length(m, y)) << m << "/" << y;
      day += length(m, y);
    }
  }
}

TEST_F(CalendarTest, FebruaryLengthsOnTheSheet) {
  struct Case {
    int year;
    std::string lastDay;
  };
  for (const Case& c : {Case{1992, "29"}, Case{1993, "28"}, Case{2000, "29"}, Case{1900, "28"}, Case{2100, "28"}}) {
    Open(2, 0, c.year);
    std::string days;
    for (int w = 1; w <= 6; ++w) days += Week(w);
    const auto last = days.find_last_not_of(' ');
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(days.substr(last - 1, 2), c.lastDay) << c.year;
    EXPECT_EQ(days.find(c.lastDay == "28" ? "29" : "30"), std::string::npos) << c.year;
    EXPECT_EQ(run.Text(kTop + 1, kLeft + 3, kLeft + 22), " February   " + std::to_string(c.year) + "    ");
    Close(2, 0, c.year);
  }
}

TEST_F(CalendarTest, MonthBeginningOnSundayStartsInFirstColumn) {
  Open(8, 1, 1993);  // 1 August 1993 was a Sunday
  EXPECT_EQ(Week(1), "  1  2  3  4  5  6  7");
  EXPECT_EQ(Week(2), "  8  9 10 11 12 13 14");
  EXPECT_EQ(Week(5), " 29 30 31            ");
  EXPECT_EQ(run.AttrAt(kTop + 5, kLeft + 1), kTextAttr);  // no frame blanks before day 1
  EXPECT_EQ(Week(6), std::string(21, ' '));
}

TEST_F(CalendarTest, ThirtyOneDayMonthFromSaturdayUsesSixWeekRows) {
  Open(5, 0, 1993);  // 1 May 1993 was a Saturday
  EXPECT_EQ(Week(1), std::string(18, ' ') + "  1");
  EXPECT_EQ(Week(5), " 23 24 25 26 27 28 29");
  EXPECT_EQ(Week(6), " 30 31               ");
  // The frame below the sixth row is untouched.
  EXPECT_TRUE(testing::ShowsPicture(run.pc.video.PageCells(0), kTop + 11, kLeft, {"╚══════════════════════╝"}));
}

TEST_F(CalendarTest, DayOutsideTheMonthHighlightsNothing) {
  for (int day : {0, 32, -1}) {
    Open(1, day, 1993);
    for (int w = 1; w <= 6; ++w) {
      for (int c = kLeft + 1; c <= kLeft + 21; ++c) {
        EXPECT_NE(run.AttrAt(kTop + 4 + w, c), kTodayAttr) << "day " << day << " week " << w << " col " << c;
      }
    }
    Close(1, day, 1993);
  }
}

TEST_F(CalendarTest, ClosingRestoresScreenAndCursorExactly) {
  const std::vector<Cell> before = Page();
  Open(1, 22, 1993);
  EXPECT_NE(Page(), before);
  // Open: the cursor is back where it was, hidden.
  EXPECT_EQ(run.pc.console.Row(), 17);
  EXPECT_EQ(run.pc.console.Col(), 42);
  EXPECT_FALSE(run.pc.video.CursorVisible());
  Close(1, 22, 1993);
  EXPECT_EQ(Page(), before);
  EXPECT_EQ(run.pc.console.Row(), 17);
  EXPECT_EQ(run.pc.console.Col(), 42);
  EXPECT_TRUE(run.pc.video.CursorVisible());  // as it was before the sheet came
  EXPECT_TRUE(state.saved.empty());
}

TEST_F(CalendarTest, ClosingWithoutOpeningChangesNothing) {
  const std::vector<Cell> before = Page();
  Close(1, 22, 1993);
  EXPECT_EQ(Page(), before);
}

TEST_F(CalendarTest, MonthOutsideTheYearDrawsNothing) {
  const std::vector<Cell> before = Page();
  Open(13, 1, 1993);
  EXPECT_EQ(Page(), before);
  Close(13, 1, 1993);
  EXPECT_EQ(Page(), before);
  Open(0, 1, 1993);
  EXPECT_EQ(Page(), before);
}

}  // namespace
}  // namespace corvane
