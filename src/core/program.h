// The program as main() runs it: the information arguments, then a whole run on a PC.
#pragma once

#include <optional>
#include <string>

namespace corvane {

class Pc;

// The exit status of a command line with an option the program does not know.
constexpr int kUsageError = 2;

// --help and --version: prints to standard output and gives the exit status 0. Any other argument
// that begins with '-' is refused with one line on standard error and kUsageError; the first of
// them in the command line decides. Nothing for a command line of the program's own switches
// ("/B", "/NOHI", which are found anywhere in it, in any case) and other words.
std::optional<int> HandleInfoArguments(int argc, char** argv);

// The command line as the program reads it: the arguments joined by blanks, leading blanks removed,
// a-z upper-cased.
std::string CommandLineText(int argc, char** argv);

struct ProgramResult {
  int status = 0;
  std::string message;  // printed by main() after the terminal is restored, when not empty
};

// Start-up, then the main loop until the user quits.
ProgramResult RunProgram(Pc& pc, const std::string& commandLine);

}  // namespace corvane
