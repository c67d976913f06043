// The parallel printer ports: the firmware's print-character service with its status byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/host.h"

namespace corvane {

class Pc;

class Printer {
 public:
  explicit Printer(Pc& pc) : pc_(pc) {}

  // Prints one character on port (0 = first); returns the status byte.
  std::uint8_t PrintChar(int port, std::uint8_t ch);
  std::uint8_t Status(int port);
  // Prints a code page 437 text; false as soon as the status is not ready (the rest is not sent).
  bool PrintText(int port, std::string_view cp437);
  // The same for text that is not the system's own (what a card holds): its control characters
  // go out as the symbols the screen shows for them, so none of them reaches the printer as a
  // control (an escape sequence, a form feed).
  bool PrintShown(int port, std::string_view cp437);
  // A report or the calculator's tape begins: everything up to EndJob is one print job.
  void BeginJob(int port);
  // A report or the calculator's tape is done: the print job ends. The destination may still be
  // taking it (a spooler command that has not finished): JobState says.
  void EndJob(int port);
  // How the job begun last stands once ended; asking is printing work (a busy poll).
  PrintJobState JobState(int port);
  // Stops waiting for the job: a command still taking it is ended, and the job refused.
  void AbandonJob(int port);

 private:
  std::uint8_t Watched(std::uint8_t status);
  std::uint8_t Send(int port, std::uint8_t ch);

  Pc& pc_;
};

}  // namespace corvane
