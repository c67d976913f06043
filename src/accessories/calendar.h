// The pop-up month calendar. Show 1 draws it and keeps the screen it covers; show 0 puts that
// screen back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace corvane {

struct Services;

// What the calendar keeps between its show and its hide: the screen it covers, and how the cursor
// looked before the sheet appeared.
struct CalendarState {
  std::vector<Cell> saved;
  int top = 0, left = 0, bottom = 0, right = 0;
  bool open = false;
  bool cursorVisible = false;
};

// The sheet's size.
constexpr int kCalendarRows = 12;
constexpr int kCalendarColumns = 24;

void Calendar(Services& sv, CalendarState& state, int month, int day, int year, int top, int left,
              int frameAttr, int textAttr, int show);

// The month's day number: days counted so that consecutive months differ by the length of the
// earlier one and the remainder by 7 gives the weekday of the month's first day.
long DayNumber(int month, int year);
// The weekday column of the month's first day: 0 Sunday ... 6 Saturday.
int FirstWeekday(int month, int year);
int MonthLength(int month, int year);

}  // namespace corvane
