// Where a printer port's bytes go on the host: a file or device path (appended to), or "|command"
// (each job piped into the command). Text arrives as code page 437 bytes and leaves as UTF-8. A job
// ends when EndJob is called or, unless BeginJob held it open, after a short idle time; the next
// byte starts a new one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class PrinterSink {
 public:
  // An empty destination means the system's spooler ("|lp") when lp is installed, else no printer:
  // the status then reports not ready (not selected, time-out).
  explicit PrinterSink(std::string destination);
  ~PrinterSink();
  PrinterSink(const PrinterSink&) = delete;
  PrinterSink& operator=(const PrinterSink&) = delete;

  // Sends one byte; the status byte after it (0x90 ready; an error sets time-out and I/O error).
  std::uint8_t Write(std::uint8_t byte, std::int64_t nowMs);
  // Sends the glyph the screen shows for a code, a control code's symbol included.
  std::uint8_t WriteShown(std::uint8_t code, std::int64_t nowMs);
  std::uint8_t Status() const;
  // The job from here to EndJob is the system's own (a report, a tape): no idle end.
  void BeginJob();
  void EndJob();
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
