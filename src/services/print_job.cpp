/*
 * Two flags that are never cleared let each object begin and end its job at most once, in that
 * order; Finish then polls the port's state until it is no longer Running.
 */
#include "services/print_job.h"

#include "platform/host.h"
#include "platform/pc.h"
#include "platform/printer.h"

namespace corvane {

namespace {
constexpr char kEsc = 27;
constexpr int kKeyWaitingPauseMs = 10;  // a poll that finds a key does not idle: the loop pauses instead
}  // namespace

PrintJob::PrintJob(Printer& printer, int port, Begin begin) : printer_(printer), port_(port) {
  if (begin == Begin::Now) Use();
}

void PrintJob::Use() {
  if (begun_ || ended_) return;
  begun_ = true;
  printer_.BeginJob(port_);
}

void PrintJob::End() {
  // Ending a job not yet begun leaves ended_ false, so a later Use still begins it.
  if (!begun_ || ended_) return;
  ended_ = true;
  printer_.EndJob(port_);
}

PrintJob::Outcome PrintJob::Finish(Pc& pc, const std::function<void()>& waiting) {
  if (!begun_) return Outcome::Printed;
  End();
  bool told = false;
  PrintJobState state = printer_.JobState(port_);
  while (state == PrintJobState::Running) {
    if (!told && waiting) waiting();
    told = true;
    if (const auto key = pc.keyboard.Peek()) {
      if (key->ch == kEsc) {
        pc.keyboard.Read();
        printer_.AbandonJob(port_);
        return Outcome::Abandoned;
      }
      pc.clock.Pause(kKeyWaitingPauseMs);
    }
    state = printer_.JobState(port_);
  }
  // Any final state other than Refused counts as Printed.
  return state == PrintJobState::Refused ? Outcome::Refused : Outcome::Printed;
}

}  // namespace corvane
