// The program as main() runs it: the information arguments, the command line, and one run from
// the start-up to the end of the main loop.
#include "core/program.h"

#include <cstdio>
#include <string_view>

#include "core/main_loop.h"
#include "core/run.h"
#include "core/startup.h"

namespace corvane {

namespace {

constexpr const char* kVersionText = "corvane 2.00\n";
constexpr const char* kUsageText =
    "Usage: corvane [/B] [/NOHI]\n"
    "Corvane 2.00, a card file of names, addresses and telephone numbers.\n"
    "The cards are kept in Listings.dat in the current folder.\n"
    "\n"
    "  /B         the monochrome colours\n"
    "  /NOHI      no bright hot letters in the menu\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n"
    "Any other argument beginning with '-' is refused, with exit status 2.\n"
    "\n"
    "Under a locale that is not UTF-8 the screen is drawn in ASCII and the terminal's line-drawing\n"
    "characters; CORVANE_UTF8=1 sends UTF-8 all the same, for a terminal that decodes it anyway.\n";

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
      std::fprintf(stderr, "corvane: unknown option %s (see corvane --help)\n", argv[i]);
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
  for (char& c : line)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return line;
}

ProgramResult RunProgram(Pc& pc, const std::string& commandLine) {
  Run run(pc);
  run.sv.commandLine = commandLine;
  // Ctrl+Z suspends the program, as in other full-screen programs; the editor's Ctrl+P asks for
  // the next key literally (Keyboard::NextKeyLiteral) and so can type it.
  pc.keyboard.SuspendOnCtrlZ(true);
  std::string error;
  if (Startup(run, &error) != StoreResult::Ok) return {1, "corvane: " + error};
  const int status = MainLoop(run);
  run.store.CloseStore();
  // The quit screen goes with the terminal's own screen when it is given back: say it once more.
  return {status, kQuitText};
}

}  // namespace corvane
