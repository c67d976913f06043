// The pop-up month calendar.
//
// Layout (offsets from the sheet's top-left cell): a double frame of 12 rows by 24 columns with
// dividers under row 1 (the month line) and row 3 (the weekday names); the weeks stand in rows 5 to
// 10, three cells a day from column 1, Sunday first. The frame, the empty cells and the blanks
// before the first day carry the frame attribute; the month line, the weekday names and the days the
// text attribute; the highlighted day's number the today attribute (the text attribute's colours
// swapped, without blink).
//
// Day numbers: N(m, y) = floor(365.25 y') + floor(30.6 m') - 693975 with (m', y') = (m + 13, y - 1)
// for January and February, else (m + 1, y), corrected by the Gregorian century rule. The correction
// is 0 from March 1900 to February 2100, where the plain formula is already right; outside it keeps
// century years that are not divisible by 400 out of the leap years.
#include "accessories/calendar.h"

#include <array>
#include <string>
#include <string_view>

#include "services/services.h"

namespace corvane {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kWeekdays = " Su Mo Tu We Th Fr Sa";
constexpr std::size_t kMonthNameWidth = 10;
constexpr std::size_t kMonthLineWidth = 20;
constexpr int kInside = kCalendarColumns - 2;

// Division rounding down, for years before the common era too.
long FloorDiv(long a, long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

std::string FrameRow(char left, char fill, char right) {
  return std::string(1, left) + std::string(kInside, fill) + std::string(1, right);
}

// The sheet's twelve rows as the frame attribute shows them.
std::array<std::string, kCalendarRows> SheetFrame() {
  std::array<std::string, kCalendarRows> rows;
  const std::string inside = FrameRow('\xBA', ' ', '\xBA');
  const std::string divider = FrameRow('\xCC', '\xCD', '\xB9');
  rows.fill(inside);
  rows[0] = FrameRow('\xC9', '\xCD', '\xBB');
  rows[2] = divider;
  rows[4] = divider;
  rows[11] = FrameRow('\xC8', '\xCD', '\xBC');
  return rows;
}

// A blank, the name in 10 columns, the year with a blank in front, four blanks: 20 characters for a
// four-digit year, and never more, so that the right frame stays whole.
std::string MonthLine(int month, int year) {
  std::string name(kMonthNames[static_cast<std::size_t>(month - 1)]);
  name.resize(kMonthNameWidth, ' ');
  std::string line = " " + name;
  if (year >= 0) line += ' ';
  line += std::to_string(year);
  line += "    ";
  line.resize(kMonthLineWidth, ' ');
  return line;
}

int TodayAttr(int textAttr) { return (((textAttr & 112) / 16) + (textAttr & 15) * 16) & 127; }

std::string DayText(int day) {
  std::string text(day < 10 ? 1 : 0, ' ');
  text += std::to_string(day);
  return text;
}

void DrawSheet(Services& sv, int month, int day, int year, int top, int left, int frameAttr, int textAttr) {
  Screen& screen = sv.screen;
  const auto frame = SheetFrame();
  for (int r = 0; r < kCalendarRows; ++r) screen.PrintAt(frame[static_cast<std::size_t>(r)], top + r, left, frameAttr);
  screen.PrintAt(MonthLine(month, year), top + 1, left + 3, textAttr);
  screen.PrintAt(kWeekdays, top + 3, left + 1, textAttr);

  int column = FirstWeekday(month, year);
  int row = top + 5;
  screen.PrintAt(std::string(static_cast<std::size_t>(3 * column), ' '), row, left + 1, frameAttr);
  const int length = MonthLength(month, year);
  for (int d = 1; d <= length; ++d) {
    const int col = left + 1 + 3 * column;
    screen.PrintAt(" ", row, col, textAttr);
    screen.PrintAt(DayText(d), row, col + 1, d == day ? TodayAttr(textAttr) : textAttr);
    if (++column == 7) {
      column = 0;
      ++row;
    }
  }
}

}  // namespace

long DayNumber(int month, int year) {
  const long m = month <= 2 ? month + 13 : month + 1;
  const long y = month <= 2 ? static_cast<long>(year) - 1 : year;
  // floor(365.25 y) and floor(30.6 m) in whole numbers: 30.6 m is never a whole number but for m a
  // multiple of 5, where it is exactly 153 m / 5.
  const long plain = FloorDiv(1461 * y, 4) + (153 * m) / 5 - 693975;
  return plain - FloorDiv(y, 100) + FloorDiv(y, 400) + 15;
}

int FirstWeekday(int month, int year) {
  const long n = DayNumber(month, year);
  const long w = n - FloorDiv(n, 7) * 7 + 1;  // 1 Monday ... 7 Sunday
  return w == 7 ? 0 : static_cast<int>(w);
}

int MonthLength(int month, int year) {
  const long next = month == 12 ? DayNumber(1, year + 1) : DayNumber(month + 1, year);
  return static_cast<int>(next - DayNumber(month, year));
}

void Calendar(Services& sv, CalendarState& state, int month, int day, int year, int top, int left,
              int frameAttr, int textAttr, int show) {
  Console& console = sv.pc.console;
  const int row = console.Row();
  const int col = console.Col();
  if (show != 0) {
    if (month < 1 || month > 12) return;
    state.cursorVisible = sv.pc.video.CursorVisible();
    state.top = top;
    state.left = left;
    state.bottom = top + kCalendarRows - 1;
    state.right = left + kCalendarColumns - 1;
    state.saved.assign(static_cast<std::size_t>(kCalendarRows * kCalendarColumns), 0);
    sv.screen.SaveArea(state.top, state.left, state.bottom, state.right, state.saved);
    state.open = true;
    DrawSheet(sv, month, day, year, top, left, frameAttr, textAttr);
    console.Locate(row, col, false);
    return;
  }
  if (!state.open) return;
  sv.screen.RestoreArea(state.top, state.left, state.bottom, state.right, state.saved);
  state.saved.clear();
  state.saved.shrink_to_fit();
  state.open = false;
  console.Locate(row, col, state.cursorVisible);
}

}  // namespace corvane
