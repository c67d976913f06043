// Corvane on a real terminal.
#include <cstdio>

#include "core/program.h"
#include "platform/host/terminal_host.h"
#include "platform/pc.h"

int main(int argc, char** argv) {
  if (auto status = corvane::HandleInfoArguments(argc, argv)) return *status;
  std::string error;
  auto host = corvane::TerminalHost::Open(error);
  if (!host) {
    std::fprintf(stderr, "corvane: %s\n", error.c_str());
    return 1;
  }
  corvane::ProgramResult result;
  {
    corvane::Pc pc(*host);
    result = corvane::RunProgram(pc, corvane::CommandLineText(argc, argv));
  }
  host->Restore();
  if (!result.message.empty()) std::fprintf(result.status == 0 ? stdout : stderr, "%s\n", result.message.c_str());
  return result.status;
}
