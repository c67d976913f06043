// The terminal host: the emulated PC shown on a real terminal (drawn over its terminfo description,
// keys read through ncursesw), with real time, the printer and serial devices that CORVANE_LPT1,
// CORVANE_COM1 and CORVANE_COM2 name, and the terminal restored on every way out.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"

namespace corvane {

// Where the terminal host runs: standard input and output and $TERM by default; a benchmark or a
// test gives a pseudo-terminal and a TERM of its own.
struct TerminalOptions {
  int inFd = 0, outFd = 1;
  std::string term{};           // empty: $TERM
  bool handleSignals = true;    // restore the terminal on SIGTERM, SIGHUP, SIGINT and crashes
};

class TerminalHost : public Host {
 public:
  // Sets the terminal up. On failure (no terminal on standard input, unknown TERM, CORVANE_UTF8
  // set where no UTF-8 locale exists) returns nothing and sets error to one clear line for the user.
  static std::unique_ptr<TerminalHost> Open(std::string& error);
  static std::unique_ptr<TerminalHost> Open(const TerminalOptions& options, std::string& error);
  ~TerminalHost() override;  // restores the terminal

  // Restores the terminal now (also safe from a signal handler path and more than once).
  void Restore();

  HostCaps Caps() const override;
  std::int64_t NowMs() override;
  LocalTime Local() override;
  std::optional<HostEvent> WaitEvent(std::int64_t timeoutMs) override;
  void Sleep(std::int64_t ms) override;
  void Present(const Frame& frame) override;
  void Tone(int hz, int ms) override;
  std::uint8_t PrinterWrite(int port, std::uint8_t byte) override;
  std::uint8_t PrinterWriteShown(int port, std::uint8_t code) override;
  std::uint8_t PrinterStatus(int port) override;
  void PrinterBeginJob(int port) override;
  void PrinterEndJob(int port) override;
  PrintJobState PrinterJobState(int port) override;
  void PrinterAbandonJob(int port) override;
  bool SerialOpen(int port, const SerialSettings& settings) override;
  bool SerialWrite(int port, std::string_view bytes) override;
  void SerialClose(int port) override;
  // The terminal restored, SIGTSTP to the process group; on the way back the terminal taken again
  // and the whole screen drawn.
  void Suspend() override;
  // SIGTERM and SIGHUP held (when this host handles signals): see Host::HoldEndRequests.
  void HoldEndRequests(bool hold) override;

  struct Impl;

 private:
  explicit TerminalHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
