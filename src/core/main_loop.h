// The main menu loop: arms the hot keys, draws the main screen, runs the pull-down menu and
// dispatches the choice, until Quit.
#pragma once

namespace corvane {

struct Run;

// Returns the program's exit status after Quit.
int MainLoop(Run& run);

}  // namespace corvane
