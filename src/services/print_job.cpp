#include "services/print_job.h"

#include <cstdint>

#include "platform/host.h"
#include "platform/printer.h"

namespace corvane {

PrintJob::PrintJob(Printer& printer, int port, Begin begin) : printer_(printer), port_(port) {
  if (begin == Begin::Now) Use();
}

void PrintJob::Use() {
  if (begun_ || ended_) return;
  begun_ = true;
  printer_.BeginJob(port_);
}

bool PrintJob::End() {
  if (!begun_ || ended_) return true;
  ended_ = true;
  printer_.EndJob(port_);
  constexpr std::uint8_t kFailed = printer_status::kTimeOut | printer_status::kIoError | printer_status::kPaperOut;
  return (printer_.Status(port_) & kFailed) == 0;
}

}  // namespace corvane
