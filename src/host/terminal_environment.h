// The environment variables the terminal host reads before it sets the terminal up, and the checks
// on their values, free of ncurses.
#pragma once

namespace corvane {

// Set (to anything but "" or "0"): the terminal is sent UTF-8 whatever the locale says, for a
// terminal that decodes it anyway.
constexpr const char* kForceUtf8Variable = "CORVANE_UTF8";
bool ForcesUtf8(const char* value);

// LINES and COLUMNS override the size the terminal reports. Only a size a terminal can have is
// taken: a whole number of at most kMaxTerminalSide (a 4K screen in a tiny font has some 800
// columns). Any other value is ignored and the size comes from the terminal, so that a value such
// as 32767 cannot make the screen's copies grow to gigabytes.
constexpr int kMaxTerminalSide = 1000;
bool UsableSizeVariable(const char* value);

}  // namespace corvane
