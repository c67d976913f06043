// One print job on a printer port: a run of mailing labels, or the calculator's tape of one
// session. Everything printed between its beginning and its end is one job to the host (one spooler
// command, say), and the job ends on every way out of its owner's scope, a hot key's unwinding
// included. The labels begin theirs at once; the tape begins its own with its first line.
#pragma once

namespace corvane {

class Printer;

class PrintJob {
 public:
  enum class Begin { Now, OnFirstUse };
  PrintJob(Printer& printer, int port, Begin begin);
  ~PrintJob() { End(); }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Begins the job unless it has begun.
  void Use();
  // Ends the job, once; false when the printer reports a failure once it is over (a spooler command
  // that refused the job shows only then). True for a job that never began.
  bool End();

 private:
  Printer& printer_;
  int port_;
  bool begun_ = false;
  bool ended_ = false;
};

}  // namespace corvane
