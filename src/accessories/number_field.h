// The calculator's number entry field: 13 cells on one screen row, digits and the decimal point
// typed in overwrite or insert mode, left by an operator key, F7, Enter or Esc.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

struct Services;

// The key codes NumberField leaves with.
namespace number_key {
constexpr int kPlus = 1, kMinus = 2, kTimes = 3, kDivide = 4, kEquals = 5, kPrinter = 7, kEnter = 13,
              kEsc = 27;
}  // namespace number_key

constexpr int kNumberFieldWidth = 13;
// The largest number the field lets out; a larger one plays the error tune and keeps the field open.
constexpr double kLargestEntry = 10000000000.0;
// The error tune of the calculator.
constexpr std::string_view kErrorTune = "L16N40N36";

// Runs the field at (row, col) with attribute attr until it is left; keyCode gets the key's code,
// text the field's 13 characters as they stand on the screen, col the column the cursor was left on.
// Keys are read through the keyboard, so the hot keys stay live while the field waits.
void NumberField(Services& sv, int attr, int& keyCode, std::string& text, int& row, int& col);

// A field's text as a number: blanks anywhere are ignored, the number ends at the first character
// that cannot continue it (a second decimal point, say), and a text without digits gives 0.
double TextToNumber(std::string_view text);

}  // namespace corvane
