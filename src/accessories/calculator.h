// The pop-up adding-machine calculator with its tape on screen and on the printer.
#pragma once

namespace corvane {

struct Services;

void Calculator(Services& sv, int top, int left, int fg, int bg);

}  // namespace corvane
