// The help screen: one framed page telling what Corvane is for and how the menu and the hot keys
// work. It waits for one key, and then the main menu starts afresh.
#pragma once

#include <array>
#include <string_view>

#include "corvane/version.h"

namespace corvane {

struct Services;

// The page's text lines, rows 6 to 14 from column 6, inside a frame over rows 5 to 15 and columns 5
// to 75.
inline constexpr std::array<std::string_view, 9> kHelpLines = {
    "                           Corvane " CORVANE_SHORT_VERSION,
    "Corvane is a card file designed for fast storage and retrieval of   ",
    "names, addresses, phone #'s, and comments. ",
    "TO START THE MENU> Press space bar to leave this screen. Then press",
    "left or right cursor key to highlight main-menu option. Then press",
    "the <Enter> key to select. Or simply point and click the mouse.",
    "There is also a pop-up calender which shows the current month,",
    "reached from the UTILITIES menu or at any time with the F6 key.",
    "The calculator on F5 can print its tape; F8 opens the memo pad.",
};

// Whether the page is on the screen, and whether the help key was pressed while it was: the page is
// then shown once more after the key that closes it.
struct HelpState {
  bool showing = false;
  bool again = false;
};

// Shows the page (brown screen, cyan double frame, green text), waits for a key and takes it, and
// clears the screen; again while state.again was set meanwhile. The caller then starts a new pass
// of the main loop.
void HelpScreen(Services& sv, HelpState& state);

}  // namespace corvane
