// The scripted host: virtual time, a script of input and checks, and a record of every tone,
// printer byte and serial byte. For tests.
//
// Time: virtual milliseconds, starting at 0. Script items are due one after the other; After(ms)
// makes the next items due that much later than the previous one. WaitEvent delivers a due key or
// mouse event, lets virtual time run to the next due item when it falls within the timeout, and
// otherwise lets the whole timeout pass. A Check runs when the system next asks for input (a
// WaitEvent call) once it is due, with the frame as last presented. When the script is empty and
// the system asks for input, WaitEvent throws EndOfScript: the test catches it and looks at what
// the run left behind.
//
// Print jobs: a recorded port takes each job when it ends, unless SetPrinterJobEnd makes the jobs
// take virtual time (and refuse, as a failing spooler command does). A real destination's command
// runs in real time, which virtual time cannot wait for: asked how the job stands, the host waits
// (really, a bounded while) for the command to end, so to the run it ends at once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/host.h"

namespace corvane {

struct EndOfScript : std::runtime_error {
  EndOfScript() : std::runtime_error("end of script") {}
};

struct RecordedTone {
  int hz = 0;
  int ms = 0;
  std::int64_t at = 0;  // virtual time it began
  friend bool operator==(const RecordedTone&, const RecordedTone&) = default;
};

class ScriptedHost : public Host {
 public:
  using CheckFn = std::function<void(const Frame&)>;

  explicit ScriptedHost(HostCaps caps = {.colour = true, .mouse = true});

  // --- the script -------------------------------------------------------------------------------
  ScriptedHost& Key(KeyStroke key, bool alt = false);
  ScriptedHost& Key(char ch);                   // a plain key
  ScriptedHost& Extended(std::uint8_t scanCode);  // an extended key (arrows, F-keys ...)
  ScriptedHost& Alt(char letterOrDigit);
  ScriptedHost& Type(std::string_view cp437);   // one plain key per character
  // Text typed on a UTF-8 terminal, one character at a time, decoded as the terminal host decodes
  // it: a character code page 437 lacks (or a malformed byte) arrives as an Unrepresentable event.
  ScriptedHost& TypeUtf8(std::string_view utf8);
  ScriptedHost& Enter() { return Key('\r'); }
  ScriptedHost& Esc() { return Key('\x1b'); }
  ScriptedHost& Mouse(int row, int col, int buttons);  // 0-based cell, buttons after the event
  ScriptedHost& Press(int row, int col) { return Mouse(row, col, 1); }
  ScriptedHost& Release(int row, int col) { return Mouse(row, col, 0); }
  ScriptedHost& After(std::int64_t ms);         // the next items come this much later
  // A time no run reaches: an item placed this far off keeps the script open, so that polls find
  // no key instead of the end of the script (a poll with nothing to watch waits until input).
  static constexpr std::int64_t kFarOffMs = std::int64_t{1} << 60;
  ScriptedHost& Check(CheckFn check);
  // An end asked for from outside (SIGTERM, the terminal hung up) at this point of the script:
  // while the system holds such requests, the wait throws EndRequested, as the terminal host's
  // does; with no hold the program would simply end where it stands, and the wait throws
  // EndOfScript.
  ScriptedHost& EndRequest(int signal);
  bool ScriptDone() const { return script_.empty(); }
  // Items still in the script.
  std::size_t ScriptLeft() const { return script_.size(); }

  // --- what the run left --------------------------------------------------------------------------
  const Frame& Presented() const { return presented_; }
  int PresentCount() const { return presents_; }
  // Keeps every frame presented from now on, in order (Frames()).
  void RecordFrames() { recording_ = true; }
  const std::vector<Frame>& Frames() const { return frames_; }
  // The characters of a presented row (0-based), as code page 437 text of 80 characters.
  std::string Row(int row) const;
  const std::vector<RecordedTone>& Tones() const { return tones_; }
  // Bytes sent to a printer port (for ports not sent to a real destination), the codes written as
  // shown among them.
  const std::string& PrinterBytes(int port = 0) const;
  // The same output as the terminal host sends it, in UTF-8: a control byte as the control, a code
  // written as shown as its glyph.
  const std::string& PrinterText(int port = 0) const;
  int PrinterJobsBegun(int port = 0) const;
  int PrinterJobsEnded(int port = 0) const;
  const std::string& SerialBytes(int port = 0) const;
  bool SerialIsOpen(int port = 0) const;
  // How often the system asked to be suspended (the suspend key).
  int Suspends() const { return suspends_; }

  // --- set-up -------------------------------------------------------------------------------------
  void SetLocal(LocalTime t) { localBase_ = t; }  // the local time at virtual 0; it runs on from there
  void SetPrinterStatus(int port, std::uint8_t status);  // default: ready (0x90)
  // After n more bytes the printer's status becomes status (a printer failing mid-job).
  void FailPrinterAfter(int port, int bytes, std::uint8_t status);
  // Send printer bytes to a real destination, as the terminal host does (a file path or |command).
  void SetPrinterDestination(int port, std::string destination);
  // Every job the system ends on a recorded port is still being taken for runMs of virtual time,
  // then taken, or refused when refuse is set; a job abandoned meanwhile is refused.
  void SetPrinterJobEnd(int port, std::int64_t runMs, bool refuse);
  int PrinterJobsAbandoned(int port = 0) const;
  void SetSerialPresent(int port, bool present);  // default: present, recording
  // Open a real serial device (a pseudo-terminal in the tests) for this port.
  void SetSerialDevice(int port, std::string path);

  // --- Host ---------------------------------------------------------------------------------------
  HostCaps Caps() const override { return caps_; }
  std::int64_t NowMs() override { return now_; }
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
  // Counts the request; a scripted run has no terminal to give back.
  void Suspend() override { ++suspends_; }
  void HoldEndRequests(bool hold) override { endHolds_ += hold ? 1 : (endHolds_ > 0 ? -1 : 0); }
  int EndHolds() const { return endHolds_; }

 private:
  struct Item {
    std::int64_t due = 0;
    std::variant<HostEvent, CheckFn> what;
  };
  struct PrinterState;
  struct SerialState;
  PrinterState& Lpt(int port);
  SerialState& Com(int port);
  const PrinterState* FindLpt(int port) const;
  const SerialState* FindCom(int port) const;
  ScriptedHost& Push(std::variant<HostEvent, CheckFn> what);
  void EndIdlePrinterJobs();  // printer destinations end a job left idle, as the terminal host's do
  std::uint8_t WritePrinter(int port, std::uint8_t byte, bool shown);

  HostCaps caps_;
  std::int64_t now_ = 0;
  std::int64_t nextDue_ = 0;
  std::deque<Item> script_;
  Frame presented_{};
  int presents_ = 0;
  bool recording_ = false;
  std::vector<Frame> frames_;
  int suspends_ = 0;
  int endHolds_ = 0;
  std::vector<RecordedTone> tones_;
  LocalTime localBase_{};
  std::map<int, std::shared_ptr<PrinterState>> lpt_;
  std::map<int, std::shared_ptr<SerialState>> com_;
  const std::string none_;  // what an unused port has recorded
};

}  // namespace corvane
