// The terminal host's state, shared by its three files: terminal_host.cpp (opening, restoring,
// suspending, the Host calls), terminal_input.cpp (keys and the mouse, the waits) and
// terminal_output.cpp (frames, the cursor, the request for a larger window). Only they include it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <termios.h>

#include "host/cell_style.h"
#include "host/key_decoder.h"
#include "host/printer_sink.h"
#include "host/screen_writer.h"
#include "host/serial_line.h"
#include "host/terminal_host.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; these collide with ordinary words used below.
#undef buttons
#undef lines
#undef columns

namespace corvane {

inline constexpr std::int64_t kBeepGapMs = 200;

// A string capability of the current terminal, padding taken out, or empty.
std::string Capability(const char* name);
// The cursor's shape as this terminal is told it (DECSCUSR style numbers), and its usual shape.
std::string CursorStyleBytes(const std::string& term, int style);
std::string CursorResetBytes(const std::string& term);
// The key codes of ncurses that the key decoder reads.
CursesKeys TheCursesKeys();

struct TerminalHost::Impl {
  SCREEN* screen = nullptr;
  WINDOW* keyPad = nullptr;  // the pad keys are read through
  std::string term;  // the terminal's type, as TERM names it
  FILE* in = nullptr;
  FILE* out = nullptr;  // ncurses' output too: it sends only set-up modes (keypad, mouse), never a frame
  int inFd = -1;
  int resizeFd = -1;  // readable once the window has changed size
  bool active = false;
  bool signals = false;
  termios shellModes{}, programModes{};
  bool haveModes = false;

  bool utf8 = true;  // else ASCII and the line-drawing set
  ColourDepth depth = ColourDepth::Mono;
  OfferedLooks looks;  // the attributes the terminal has, for the looks without colour
  bool mouseOn = false;
  CursesKeys keys = TheCursesKeys();
  MouseTracker mouse;
  std::deque<HostEvent> queue;

  std::unique_ptr<ScreenWriter> writer;
  std::string mouseModes;         // what turns the mouse reports on
  std::string modesOn, modesOff;  // the program's screen, keypad and mouse modes, and their ends
  bool drawn = false;             // the writer has drawn `last`
  Frame last{};
  bool haveLast = false;
  bool tooSmall = false;
  int knownRows = 0, knownCols = 0;  // the size last seen
  int cursorStyle = -1;  // the DECSCUSR style last sent

  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::int64_t lastBeepMs = -kBeepGapMs;

  std::unique_ptr<PrinterSink> lpt1;
  std::array<SerialLine, 2> com;
  std::array<std::string, 2> comPath;

  ~Impl();
  bool Start(const TerminalOptions& options, const std::string& termName, std::string& error);
  void SetUpColours();
  void Emit(const std::string& bytes);
  void SetUpMouse();
  void PrepareSignalRestore(const termios* modes);
  void Restore();
  void Leave();
  void Resume();

  std::int64_t Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }

  // Input.
  void Drain();
  std::optional<InputToken> ReadNow();
  void HandleToken(InputToken token);
  void HandleEscape();
  void HandleMouse();
  void Push(const DecodedKey& key);
  void WaitInput(std::int64_t ms);
  void Service();
  void ServiceResize();
  // While the request for a larger window shows: Ctrl+Z suspends and Ctrl+C quits at once; true
  // when the key was one of them.
  bool HandleKeyWhileTooSmall(const DecodedKey& key);
  void Suspend();
  std::string WholeScrollRegion();
  std::int64_t SleepableMs(std::int64_t until) const;
  // Input is handed to the system only while its screen shows: while the window is too small,
  // keys and mouse events wait in the queue, in order.
  bool Deliverable() const { return !tooSmall && !queue.empty(); }

  // Output.
  void Draw(const Frame& frame);
  std::string CursorStyle(const Frame& frame);
  void TerminalSize(int& rows, int& cols) const;
  // Looks at the terminal's size: the notice while it is too small; the last frame drawn whole when
  // it has just become large enough, or always with redraw.
  void CheckSize(bool redraw = false);
  void ShowTooSmall(int rows, int cols);
};

}  // namespace corvane
