// The main screen's status area: the title line, the number of cards, the date and the running
// clock. The main loop draws it before the menu opens, and the menu's wait hook writes it again on
// every pass, so the count and the clock stay current while the user chooses.
#pragma once

#include <cstdint>

#include "corvane/version.h"

namespace corvane {

struct Services;

// The version line of the status area (row 13, column 12).
inline constexpr char kTitleLine[] = " Corvane " CORVANE_SHORT_VERSION " ";

// The card-count line at row 15 (at countCol, in 7 on 1) and the date and clock on row 20 (in 7 on
// 4), as ordinary text output, each ending its line. Leaves the colours as they were last set.
void WriteStatusLines(Services& sv, std::int32_t cardCount, int countCol);

// What the menu's wait hook writes: the title line (in 5 on 2), then the status lines with the
// count at column 23.
void WriteMenuStatus(Services& sv, std::int32_t cardCount);

}  // namespace corvane
