#include "core/program.h"

namespace corvane {

std::optional<int> HandleInfoArguments(int, char**) { return std::nullopt; }
std::string CommandLineText(int, char**) { return {}; }
ProgramResult RunProgram(Pc&, const std::string&) { return {}; }

}  // namespace corvane
