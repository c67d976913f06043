// Where a printer port's bytes go on the host: a file or device path (appended to), or "|command"
// (each job piped into the command). Text arrives as code page 437 bytes and leaves as UTF-8. A job
// ends when EndJob is called or, unless BeginJob held it open, after a short idle time; the next
// byte starts a new one.
//
// Nothing here blocks the program for longer than a short wait: a destination that does not take a
// byte within kWriteWaitMs is not ready (a FIFO nobody reads, a device that is off, a command that
// does not read its input), and a command is never waited for. Its job is only over when the command
// has exited: JobState says whether it still runs, took the job (exit status 0) or refused it, and
// AbandonJob ends one that the user no longer waits for.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"

namespace corvane {

class PrinterSink {
 public:
  // The longest a write waits for a destination to take a byte; after one such wait the
  // destination is not ready, and is not waited for again until it takes bytes.
  static constexpr int kWriteWaitMs = 500;

  // An empty destination means the system's spooler ("|lp") when lp is installed, else no printer:
  // the status then reports not ready (not selected, time-out).
  explicit PrinterSink(std::string destination);
  // Ends the open job without waiting for its command; a command the user abandoned is killed.
  ~PrinterSink();
  PrinterSink(const PrinterSink&) = delete;
  PrinterSink& operator=(const PrinterSink&) = delete;

  // Sends one byte; the status byte after it (0x90 ready; time-out when the destination did not
  // take it in time or is not there to take it; time-out and I/O error when writing failed).
  std::uint8_t Write(std::uint8_t byte, std::int64_t nowMs);
  // Sends the glyph the screen shows for a code, a control code's symbol included.
  std::uint8_t WriteShown(std::uint8_t code, std::int64_t nowMs);
  std::uint8_t Status();
  // The job from here to EndJob is the system's own (a report, a tape): no idle end. Its state
  // (JobState) starts afresh.
  void BeginJob();
  // Ends the open job: closes the file, or the command's input. Does not wait for the command.
  void EndJob();
  // How the system's last job stands once ended: its command still running, refused (a command of
  // the job exited with another status than 0, died, or was abandoned), or done.
  PrintJobState JobState();
  // Gives up the system's last job: its commands still running are ended, and the job is refused.
  void AbandonJob();
  // Ends an open job that has been idle for a while and not held (called from the host's waits).
  void EndIdleJob(std::int64_t nowMs);
  // When EndIdleJob will end the open job if nothing more is written; nothing while no job would
  // end that way. A host's wait wakes by then.
  std::optional<std::int64_t> IdleEndDueMs() const;

  struct Impl;

 private:
  std::uint8_t Send(std::string_view utf8, std::int64_t nowMs);

  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
