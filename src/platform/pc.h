// One emulated PC: the devices of one run, on one host.
//
// The Pc moves host input into the devices (keys into the keyboard buffer while it has room, mouse
// events into the driver) and presents the active page when the system waits. Nothing here is
// global: a test builds as many Pcs as it likes.
//
// Frames: the screen is shown when the system waits (asks for input, pauses, sounds a tone) and
// only then, so the terminal never sees a screen half redrawn. Output that streams for longer than
// a frame interval without waiting is shown at that interval, counted from the last frame or the
// end of the last wait, whichever came later.
//
// Idling: a poll that finds nothing lets the host sleep until input arrives or until the first
// moment at which something the system has read of time would read differently: the devices note
// that moment with WakeBy as the system reads them (the tick counter, the clock's text), or ask for
// a busy poll's short wait with WakeSoon (a bare time, the printer); a loop that has drawn since its
// last poll gets the short wait too, unless the moment it watched woke it, it drew what changed then
// and it noted the next moment (a running clock wakes once a second). With nothing noted the host
// sleeps until input, or a tenth of a second at most, unless the loop says that only input can
// change what it shows (IdleUntilInput). From the system's side a poll
// still returns at once, and it sees time move on exactly when it can tell.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/printer.h"
#include "platform/serial.h"
#include "platform/speaker.h"
#include "platform/table_store.h"
#include "platform/video.h"

namespace corvane {

struct PcOptions {
  // The adapter kind; when not given, VGA colour where the host shows colours, else monochrome.
  std::optional<AdapterKind> adapter;
};

class Pc {
  // First, so that it is set before any device is built.
  Host& host_;

 public:
  explicit Pc(Host& host, PcOptions options = {});
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Host& host() { return host_; }
  VideoAdapter video;
  Mouse mouse;
  Console console;
  Keyboard keyboard;
  Clock clock;
  Speaker speaker;
  Printer printer;
  SerialPorts serial;
  Dos dos;
  TableStore store;

  // The longest a wait for input lasts when nothing else can end it; a caller waiting for input
  // alone asks again.
  static constexpr std::int64_t kUntilInputMs = 3'600'000;
  // How soon a poll wakes while the system is busy between its polls (drawing, printing, reading
  // the time as a bare number).
  static constexpr std::int64_t kBusyPollMs = 10;
  // The longest a poll sleeps with no moment noted: the loop may count its turns or call code that
  // watches what the devices cannot see (a menu's wait hook), so it gets a turn ten times a second.
  static constexpr std::int64_t kQuietPollMs = 100;

  // Presents, then takes host input without waiting (0) or waiting at most timeoutMs for some, and
  // hands it to the devices. Keys stay queued here while the keyboard buffer is full.
  void Pump(std::int64_t timeoutMs);
  // Hands host input already taken to the devices, as far as the keyboard buffer has room, without
  // asking the host for more.
  void DeliverPending();
  // Takes in whatever input the host has now and drops the keys among it and those held here for a
  // full keyboard buffer, but for the keys kept, which go on to the keyboard; mouse events are
  // handed on as ever. For Keyboard::DropTypeahead.
  void DropTypedKeys(const std::function<bool(KeyStroke)>& kept);
  // Shows the active page, the cursor and the pointer.
  void Present();
  // Before a call that may block (opening, locking or writing the card file and its sync to disk,
  // a memo file's save, a print job, a serial open or write): shows what the system has drawn, so
  // that the screen is whole for as long as the call keeps the program waiting. The devices call it
  // themselves; nothing is sent when the screen has not changed since the last frame.
  void PresentBeforeBlocking();
  // For output that streams without waits: presents once it has gone on for a frame interval
  // (about 60 frames a second) since the last frame or the end of the last wait.
  void MaybePresent();
  // A poll that found nothing: presents, and lets the host sleep until input arrives or the moment
  // noted by WakeBy comes. A key that arrives meanwhile is for the next call into the keyboard.
  void Idle();
  // Lets ms pass without asking for input (a pause, a tone, a tick), the screen shown first.
  void Sleep(std::int64_t ms);
  // What the system has just read changes at host millisecond atMs: the next poll that finds
  // nothing returns by then. The earliest moment noted counts; it is forgotten once it has come.
  void WakeBy(std::int64_t atMs);
  // The same for what may change at any moment (a bare time, a printer's status): a busy poll.
  void WakeSoon();
  // For a loop whose screen nothing but input can change and that counts no turns (the editor):
  // its next poll that finds nothing sleeps until input comes, or until a moment noted with WakeBy,
  // instead of taking the quiet poll's turn.
  void IdleUntilInput() { notedSinceIdle_ = true; }

  // The firmware data area and interrupt vectors as the system reads them (PEEK): 0040:0017 shift
  // flags, 0040:001A/001C buffer pointers, 0040:004C regen length, 0040:0063 CRT port, 0040:006C
  // tick counter, 0040:0084 rows - 1, the mouse vector's segment at 0000:00CE.
  std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset);

 private:
  void WaitEnded();
  std::int64_t IdleWaitMs(bool& untilMoment);
  Frame CurrentFrame();
  void Show(const Frame& frame);

  std::deque<HostEvent> pending_;
  std::int64_t frameClockMs_ = -1000;  // the last frame or the end of the last wait, the later
  std::optional<std::int64_t> wakeByMs_;
  Frame shown_{};                // the frame presented last
  bool drawnSinceIdle_ = false;  // a frame differed from the one before it since the last poll
  bool wokeForMoment_ = false;   // the last poll slept until the moment noted, and nothing came
  bool momentCame_ = false;      // a moment noted came outside a poll's sleep, and is forgotten
  bool sleepBroughtInput_ = false;  // the last poll's sleep ended with an event
  bool notedSinceIdle_ = false;     // WakeBy was called since the last poll
};

}  // namespace corvane
