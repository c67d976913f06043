// The program as main() runs it: the information arguments, then a whole run on a PC.
#pragma once

#include <optional>
#include <string>

namespace corvane {

class Pc;

// --help and --version: prints to standard output and gives the exit status; nothing otherwise.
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
