// Corvane on a real terminal.
//
// The terminal is set up before the run and given back after it on every way out: the normal end,
// an error that unwinds the run (shown after the terminal is restored, so it can be read), and the
// signals and crashes the terminal host catches itself. Every message is written with its control
// characters escaped: it may quote a name from the card file or the environment, and nothing in
// those may drive the terminal.
#include <cstdio>
#include <exception>

#include "core/program.h"
#include "host/terminal_host.h"
#include "platform/pc.h"
#include "platform/types.h"

int main(int argc, char** argv) {
  if (auto status = corvane::HandleInfoArguments(argc, argv)) return *status;
  std::string error;
  auto host = corvane::TerminalHost::Open(error);
  if (!host) {
    std::fprintf(stderr, "corvane: %s\n", corvane::EscapeControls(error).c_str());
    return 1;
  }
  corvane::ProgramResult result;
  try {
    corvane::Pc pc(*host);
    result = corvane::RunProgram(pc, corvane::CommandLineText(argc, argv));
  } catch (const corvane::EndRequested& end) {
    // The terminal hung up or the program was told to end while a memo was in hand: it has been
    // kept on the way out; the end is the signal's, as without the hold.
    host->Restore();
    return 128 + end.signal;
  } catch (const std::exception& e) {
    host->Restore();
    std::fprintf(stderr, "corvane: stopped by an internal error: %s\n", corvane::EscapeControls(e.what()).c_str());
    return 70;  // EX_SOFTWARE
  }
  host->Restore();
  if (!result.message.empty())
    std::fprintf(result.status == 0 ? stdout : stderr, "%s\n", corvane::EscapeControls(result.message).c_str());
  return result.status;
}
