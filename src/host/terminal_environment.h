// The environment variables the terminal host reads before it sets the terminal up, and the checks
// on their values, free of ncurses.
#pragma once

#include <string>
#include <vector>

namespace corvane {

// "1": the terminal is sent UTF-8 whatever the locale says, for a terminal that decodes it anyway.
// Any other value (set, empty, "yes", "0") is ignored, as the help and the manual page say.
constexpr const char* kForceUtf8Variable = "CORVANE_UTF8";
bool ForcesUtf8(const char* value);

// LINES and COLUMNS override the size the terminal reports. Only a size a terminal can have is
// taken: a whole number of at most kMaxTerminalSide (a 4K screen in a tiny font has some 800
// columns). Any other value is ignored and the size comes from the terminal, so that a value such
// as 32767 cannot make the screen's copies grow to gigabytes.
constexpr int kMaxTerminalSide = 1000;
bool UsableSizeVariable(const char* value);

// The request the terminal shows while it is smaller than 80 x 25, its sentences each broken at the
// words into lines of at most `columns` characters (a word longer than that is cut).
std::vector<std::string> TooSmallNotice(int columns);

}  // namespace corvane
