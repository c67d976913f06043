// The pop-up month calendar. Show 1 draws it and keeps the screen it covers; show 0 puts that
// screen back.
#pragma once

#include <vector>

#include "platform/types.h"

namespace corvane {

struct Services;

// What the calendar keeps between its show and its hide: the screen it covers.
struct CalendarState {
  std::vector<Cell> saved;
  int top = 0, left = 0, bottom = 0, right = 0;
};

void Calendar(Services& sv, CalendarState& state, int month, int day, int year, int top, int left,
              int frameAttr, int textAttr, int show);

}  // namespace corvane
