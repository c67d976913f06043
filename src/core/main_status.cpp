/*
 * Writes the status texts over the old ones at set positions, from the caller's count and the
 * console's date and time, keeping nothing between calls.
 */
#include "core/main_status.h"

#include <string>

#include "platform/pc.h"
#include "services/services.h"

namespace corvane {

void WriteStatusLines(Services& sv, std::int32_t cardCount, int countCol) {
  Console& console = sv.pc.console;
  console.Color(7, 1);
  console.Locate(15, countCol);
  console.Print(" There are ");
  console.PrintNumber(cardCount);
  console.Print(" records in data-base. ");
  console.EndLine();
  console.Color(7, 4);
  console.Locate(20, 3);
  console.Print(' ' + console.DateText() + ' ');
  console.EndLine();
  // Row 20 is located again because EndLine has ended the line the date was on.
  console.Locate(20, 69);
  console.Print(' ' + console.TimeText() + ' ');
  console.EndLine();
}

void WriteMenuStatus(Services& sv, std::int32_t cardCount) {
  Console& console = sv.pc.console;
  console.Color(5, 2);
  console.Locate(13, 12);
  console.Print(kTitleLine);
  console.EndLine();
  // Coming last, this leaves 7 on 4 in force, not the title's 5 on 2.
  WriteStatusLines(sv, cardCount, 23);
}

}  // namespace corvane
