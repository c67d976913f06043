// One print job on a printer port: a run of mailing labels, or the calculator's tape of one
// session. Everything printed between its beginning and its end is one job to the host (one spooler
// command, say), and the job ends on every way out of its owner's scope, a hot key's unwinding
// included. The labels begin theirs at once; the tape begins its own with its first line.
//
// Ending a job never blocks: a spooler command that is still taking the job is waited for by Finish,
// which shows the caller's waiting screen and lets Esc abandon the job; a job ended any other way
// (the destructor, a hot key's unwinding) is left to its command.
#pragma once

#include <functional>

namespace corvane {

class Pc;
class Printer;

class PrintJob {
 public:
  enum class Begin { Now, OnFirstUse };
  // How a finished job went: taken (or never begun), refused by the destination (a spooler command
  // that failed), or abandoned by the user while it was still being taken.
  enum class Outcome { Printed, Refused, Abandoned };

  PrintJob(Printer& printer, int port, Begin begin);
  ~PrintJob() { End(); }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Begins the job unless it has begun.
  void Use();
  // Ends the job, once, without waiting for the destination.
  void End();
  // Ends the job and waits for the destination to take it: while it is still taking it, waiting()
  // is called once (to say so on the screen) and the keyboard is polled; an Esc at the front of the
  // buffer is taken and abandons the job, other keys stay for later. Then says how it went; a job
  // never begun is Printed, and one already ended is asked again.
  Outcome Finish(Pc& pc, const std::function<void()>& waiting);

 private:
  Printer& printer_;
  int port_;
  bool begun_ = false;
  bool ended_ = false;
};

}  // namespace corvane
