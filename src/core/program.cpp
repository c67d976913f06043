// The program as main() runs it: the information arguments, the command line, and one run from
// the start-up to the end of the main loop.
#include "core/program.h"

#include <cstdio>
#include <string_view>

#include "core/main_loop.h"
#include "core/run.h"
#include "core/startup.h"
#include "corvane/version.h"
#include "platform/types.h"

namespace corvane {

namespace {

constexpr const char* kVersionText = "corvane " CORVANE_VERSION "\n";
constexpr const char* kUsageText =
    "Usage: corvane [/B] [/NOHI]\n"
    "Corvane " CORVANE_VERSION ", a card file of names, addresses and telephone numbers.\n"
    "The cards are kept in Listings.dat in the current folder.\n"
    "\n"
    "  /B         the monochrome colours\n"
    "  /NOHI      no bright hot letters in the menu\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Environment:\n"
    "  CORVANE_LPT1  the printer: a file or device to append to, or |command to pipe\n"
    "                each job into (unset: the spooler's lp when installed)\n"
    "  CORVANE_COM1  the modem's serial device (default /dev/ttyS0)\n"
    "  CORVANE_COM2  the second serial device (default /dev/ttyS1)\n"
    "  CORVANE_UTF8  1: UTF-8 to the terminal whatever the locale says (as tmux -u)\n"
    "  NO_COLOR      set and not empty: no colours (the highlights stay)\n"
    "  TERM          the terminal's type\n"
    "  LINES, COLUMNS  the window's size, when from 1 to 1000 (else the terminal's own)\n"
    "  LC_ALL, LC_CTYPE, LANG  the locale: not UTF-8, the screen is drawn in ASCII and\n"
    "                the terminal's line-drawing characters\n"
    "  PATH          searched for lp when CORVANE_LPT1 is unset\n"
    "\n"
    "Files:\n"
    "  Listings.dat  the card file, in the current folder\n"
    "  *.pad         memo files, in the current folder\n"
    "  Memopad.pad   the memo file saved when no name is given\n"
    "\n"
    "Exit status:\n"
    "  0      the user quit, or --help or --version\n"
    "  1      could not start: no terminal, an unknown TERM, CORVANE_UTF8 without a\n"
    "         UTF-8 locale on the system, or a card file that cannot be used\n"
    "  2      an unknown option (any other argument beginning with '-')\n"
    "  70     an internal error\n"
    "  128+n  ended by signal n (SIGHUP, SIGINT, SIGQUIT, SIGTERM)\n"
    "\n"
    "See corvane(1) for the keys and the menus.\n";

}  // namespace

std::optional<int> HandleInfoArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsageText, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::fputs(kVersionText, stdout);
      return 0;
    }
    if (arg.starts_with('-')) {
      std::fprintf(stderr, "corvane: unknown option %s (see corvane --help)\n", EscapeControls(arg).c_str());
      return kUsageError;
    }
  }
  return std::nullopt;
}

std::string CommandLineText(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' '));
  return AsciiUpper(line);
}

ProgramResult RunProgram(Pc& pc, const std::string& commandLine) {
  Run run(pc);
  run.sv.commandLine = commandLine;
  // Ctrl+Z suspends the program, as in other full-screen programs; the editor's Ctrl+P asks for
  // the next key literally (Keyboard::NextKeyLiteral) and so can type it.
  pc.keyboard.SuspendOnCtrlZ(true);
  std::string error;
  // The reason may quote the file's own names (a table, a view): escaped, it cannot drive the terminal.
  if (Startup(run, &error) != StoreResult::Ok) return {1, "corvane: " + EscapeControls(error)};
  const int status = MainLoop(run);
  run.store.CloseStore();
  // The quit screen goes with the terminal's own screen when it is given back: say it once more.
  return {status, kQuitText};
}

}  // namespace corvane
