#include "core/hot_keys.h"

#include <string>

#include "accessories/calculator.h"
#include "accessories/calendar.h"
#include "core/help_screen.h"
#include "core/run.h"
#include "editor/memo_pad.h"

namespace corvane {

namespace {

constexpr int kCalculatorTop = 5, kCalculatorLeft = 30, kCalculatorFg = 10, kCalculatorBg = 9;
constexpr int kCalendarTop = 3, kCalendarLeft = 20;
constexpr int kCalendarFrameAttr = 4;  // red on black
constexpr int kCalendarTextAttr = 63;  // bright white on cyan

// A number from some digits of the date text; 0 when they are not digits.
int DatePart(const std::string& date, std::size_t at, std::size_t length) {
  int value = 0;
  for (std::size_t i = at; i < at + length && i < date.size(); ++i) {
    if (date[i] < '0' || date[i] > '9') return 0;
    value = value * 10 + (date[i] - '0');
  }
  return value;
}

}  // namespace

HotKeys::~HotKeys() {
  Keyboard& keyboard = run_.pc.keyboard;
  for (std::uint8_t key : {scan::kF5, scan::kF6, scan::kF8, scan::kF1}) keyboard.Trap(key, {});
  keyboard.SetKeyText(scan::kF9, "");
  keyboard.SetKeyText(scan::kF10, "");
}

void HotKeys::Arm() {
  Keyboard& keyboard = run_.pc.keyboard;
  Run& run = run_;
  keyboard.Trap(scan::kF5, [&run] { CalculatorPopUp(run); });
  keyboard.Trap(scan::kF6, [&run] { CalendarUntilKey(run, false); });
  keyboard.Trap(scan::kF8, [&run] { MemoPad(run.sv, run.memoPad); });
  keyboard.Trap(scan::kF1, [this] { Help(); });
  keyboard.SetKeyText(scan::kF9, "*");
  keyboard.SetKeyText(scan::kF10, "@");
}

// Everything that was running is abandoned before the page is shown, so the page is never shown from
// inside a handler, and the help key pressed over it is always the one case below.
void HotKeys::Help() {
  if (help_.showing) {
    help_.again = true;
    return;
  }
  throw RestartMainLoop{};
}

void CalculatorPopUp(Run& run) {
  Calculator(run.sv, kCalculatorTop, kCalculatorLeft, kCalculatorFg, kCalculatorBg);
}

void CalendarUntilKey(Run& run, bool takeKey) {
  const std::string date = run.pc.console.DateText();  // mm-dd-yyyy
  const int month = DatePart(date, 0, 2), day = DatePart(date, 3, 2), year = DatePart(date, 6, 4);
  const auto calendar = [&](int show) {
    Calendar(run.sv, run.calendar, month, day, year, kCalendarTop, kCalendarLeft, kCalendarFrameAttr,
             kCalendarTextAttr, show);
  };
  calendar(1);
  if (takeKey) {
    run.pc.keyboard.Read();
  } else {
    run.pc.keyboard.WaitForKey();
  }
  calendar(0);
}

}  // namespace corvane
