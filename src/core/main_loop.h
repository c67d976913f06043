// The main menu loop: arms the hot keys, draws the main screen, runs the pull-down menu and
// dispatches the choice, until Quit.
#pragma once

#include "core/hot_keys.h"  // RestartMainLoop
#include "widgets/pull_down_menu.h"

namespace corvane {

struct Run;

// The main menu's tables: rows 0 to 9, columns 0 to 7, every MenuKeys cell 0 (each hot letter the
// first character, no extra spacing, every item available).
struct MainMenuTables {
  MainMenuTables();
  MenuTextTable MenuText{9, 7};
  MenuKeysTable MenuKeys{9, 7};
};

// The menu titles, by column.
enum MainTitle { kHelpTitle, kCreateTitle, kLookUpTitle, kBrowseTitle, kEditTitle, kReportsTitle,
                 kUtilitiesTitle, kQuitTitle };

// What Quit writes on the screen; main() says it again once the terminal is given back.
inline constexpr char kQuitText[] = "Program Terminated by user.";

// Returns the program's exit status after Quit: the screen shows "Program Terminated by user." and
// the card store is closed.
int MainLoop(Run& run);

}  // namespace corvane
