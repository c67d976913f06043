// The one narrow interface between the emulated PC and the machine it runs on.
//
// Everything the devices need from outside passes here: time, input events, the picture of the
// screen, tones, the printer and serial lines. TerminalHost implements it on a real terminal;
// ScriptedHost implements it with virtual time and a script, for tests. Coordinates here count
// from 0 (row 0 is the top row of the screen).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace corvane {

// What the host shows: the active display page, the cursor and the mouse pointer.
struct Frame {
  std::array<Cell, kPageCells> cells{};
  int cursorRow = 0, cursorCol = 0;  // 0-based
  bool cursorVisible = false;
  std::uint8_t cursorStart = 6, cursorEnd = 7;  // scan lines, as the video adapter keeps them
  bool pointerVisible = false;
  int pointerRow = 0, pointerCol = 0;  // 0-based cell of the mouse pointer
  std::uint16_t screenMask = 0x77FF, cursorMask = 0x7700;  // shown cell = (cell & screen) ^ cursor
  // The cell as shown, with the pointer's masks applied where it stands.
  Cell Shown(int row, int col) const;
  friend bool operator==(const Frame&, const Frame&) = default;
};

struct MouseEvent {
  int row = 0, col = 0;  // 0-based cell
  int buttons = 0;       // bit 0 left, bit 1 right, bit 2 middle: the state after the event
};

// Key: a keystroke. Mouse: a mouse change. Unrepresentable: a character typed (or pasted) that code
// page 437 cannot hold; it is no keystroke, and the PC refuses it with the error tune.
struct HostEvent {
  enum class Kind { Key, Mouse, Unrepresentable } kind = Kind::Key;
  KeyStroke key;
  bool alt = false;  // the Alt key was held for this key
  MouseEvent mouse;
};

struct LocalTime {
  int year = 1993, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int millisecond = 0;  // into the second: when the second shown changes
};

struct HostCaps {
  bool colour = true;  // the terminal shows colours (and NO_COLOR is not set)
  bool mouse = false;  // the terminal reports mouse events: a mouse driver is present
};

// Printer status bits as the printer firmware reports them.
namespace printer_status {
constexpr std::uint8_t kTimeOut = 0x01, kIoError = 0x08, kSelected = 0x10, kPaperOut = 0x20,
                       kAck = 0x40, kNotBusy = 0x80;
constexpr std::uint8_t kReady = kSelected | kNotBusy;  // 0x90
// Ready to take text: selected, with no paper-out, error or time-out; busy and acknowledge say
// nothing about that and are ignored.
constexpr bool IsReady(std::uint8_t status) { return ((status | kNotBusy) & ~kAck & 0xFF) == kReady; }
}  // namespace printer_status

// How a print job stands once the system has ended it: a spooler command may still be taking it,
// or have refused it (exited with a status other than 0, or been abandoned by the user); a file or
// a device has taken it once it is ended.
enum class PrintJobState { Done, Running, Refused };

struct SerialSettings {
  int baud = 1200;
  char parity = 'N';  // 'N', 'E', 'O'
  int dataBits = 8;
  int stopBits = 1;
};

// Thrown from a wait for input when the program was asked from outside to end (its terminal hung
// up, or it was sent SIGTERM) while the system held such requests (Host::HoldEndRequests): the run
// unwinds, keeping what it holds on the way out, and the program ends with 128 + signal.
struct EndRequested {
  int signal = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual HostCaps Caps() const = 0;

  // Monotonic milliseconds since the host started.
  virtual std::int64_t NowMs() = 0;
  // The local date and time.
  virtual LocalTime Local() = 0;

  // Waits at most timeoutMs for an input event (0: only looks). This is the system asking for
  // input: the scripted host runs its due checks here, and ends the run when its script is done.
  virtual std::optional<HostEvent> WaitEvent(std::int64_t timeoutMs) = 0;
  // Lets time pass without asking for input (a pause, a tone).
  virtual void Sleep(std::int64_t ms) = 0;

  // Shows the frame. The host sends only what differs from what it showed last.
  virtual void Present(const Frame& frame) = 0;

  // A tone of the speaker. It does not wait; the caller lets the time pass.
  virtual void Tone(int hz, int ms) = 0;

  // Parallel port (0 = first). Sends one byte; returns the status byte after it.
  virtual std::uint8_t PrinterWrite(int port, std::uint8_t byte) = 0;
  // Sends the character the screen shows for a code: for the controls 0-31 and 127 their symbols
  // (0 a blank, 27 the left arrow ...), never the control itself. For text that is not the
  // system's own, such as what a card holds.
  virtual std::uint8_t PrinterWriteShown(int port, std::uint8_t code) = 0;
  virtual std::uint8_t PrinterStatus(int port) = 0;
  // The system opens a job (a label run, a calculator's tape) that lasts until PrinterEndJob, however
  // long the user pauses in it: no idle end comes between.
  virtual void PrinterBeginJob(int port) = 0;
  // Ends the current print job, if one is open. Never waits for the destination to finish it.
  virtual void PrinterEndJob(int port) = 0;
  // How the job the system began last stands after PrinterEndJob (Done for one never begun).
  virtual PrintJobState PrinterJobState(int port) = 0;
  // The user no longer waits for that job: a command still taking it is ended, the job refused.
  virtual void PrinterAbandonJob(int port) = 0;

  // Serial port (0 = COM1). Open applies the settings and waits for the modem where the device
  // reports modem lines; false when there is no such device or it does not answer.
  virtual bool SerialOpen(int port, const SerialSettings& settings) = 0;
  virtual bool SerialWrite(int port, std::string_view bytes) = 0;
  virtual void SerialClose(int port) = 0;

  // Job control (the suspend key): gives the terminal back and stops the program as the terminal's
  // suspend character would; once the user resumes it, takes the terminal again and shows the
  // last frame whole. Returns at once where nothing can resume a stopped program.
  virtual void Suspend() = 0;

  // Work the user would lose is in hand (a memo being edited): true adds a hold, false takes one
  // away. While any hold is left, a request from outside to end the program does not end it where
  // it stands; the next wait for input throws EndRequested instead (once), so that the work can be
  // kept from the program's own flow. A second request ends the program at once. A host that is
  // never asked from outside to end ignores the holds.
  virtual void HoldEndRequests(bool hold) { (void)hold; }
};

}  // namespace corvane
