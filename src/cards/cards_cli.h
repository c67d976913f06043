// The command line of corvane-cards: subcommands in the usual form, --help for each, and the exit
// statuses of commands.h.
#pragma once

#include "cards/commands.h"

namespace corvane {

// Runs the command line (argv[0] is the program's name) and gives its exit status.
int CardsMain(int argc, const char* const* argv, CardsIo& io);

}  // namespace corvane
