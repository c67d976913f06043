#include "accessories/calendar.h"

namespace corvane {

void Calendar(Services&, CalendarState&, int, int, int, int, int, int, int, int) {}

}  // namespace corvane
