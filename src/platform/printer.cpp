// The printer firmware's services, passed to the host's parallel ports.
#include "platform/printer.h"

#include "platform/pc.h"

namespace corvane {

// Printing is work, and a printer that is not ready may become ready at any moment (paper put
// in, the device switched on): a poll after either is a busy one.
std::uint8_t Printer::Watched(std::uint8_t status) {
  pc_.WakeSoon();
  return status;
}

// A byte to the printer may wait on it (a device, a pipe the spooler reads when it can), so the
// screen is shown first: once for a whole text, which goes out byte by byte.
std::uint8_t Printer::PrintChar(int port, std::uint8_t ch) {
  pc_.PresentBeforeBlocking();
  return Send(port, ch);
}

std::uint8_t Printer::Send(int port, std::uint8_t ch) { return Watched(pc_.host().PrinterWrite(port, ch)); }

std::uint8_t Printer::Status(int port) { return Watched(pc_.host().PrinterStatus(port)); }

bool Printer::PrintText(int port, std::string_view cp437) {
  pc_.PresentBeforeBlocking();
  for (char c : cp437) {
    if (!printer_status::IsReady(Send(port, static_cast<std::uint8_t>(c)))) return false;
  }
  return true;
}

bool Printer::PrintShown(int port, std::string_view cp437) {
  pc_.PresentBeforeBlocking();
  for (char c : cp437) {
    if (!printer_status::IsReady(Watched(pc_.host().PrinterWriteShown(port, static_cast<std::uint8_t>(c))))) return false;
  }
  return true;
}

// Starting a job may start the spooler, and ending one closes its input (the host never waits for
// the spooler to finish: JobState says how it stands).
void Printer::BeginJob(int port) {
  pc_.PresentBeforeBlocking();
  pc_.host().PrinterBeginJob(port);
}

void Printer::EndJob(int port) {
  pc_.PresentBeforeBlocking();
  pc_.host().PrinterEndJob(port);
}

PrintJobState Printer::JobState(int port) {
  pc_.WakeSoon();
  return pc_.host().PrinterJobState(port);
}

void Printer::AbandonJob(int port) { pc_.host().PrinterAbandonJob(port); }

}  // namespace corvane
