// One emulated PC: the devices of one run, on one host.
//
// The Pc moves host input into the devices (keys into the keyboard buffer while it has room, mouse
// events into the driver) and presents the active page when the system waits. Nothing here is
// global: a test builds as many Pcs as it likes.
#pragma once

#include <cstdint>
#include <deque>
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

  // Presents, then takes host input without waiting (0) or waiting at most timeoutMs for some, and
  // hands it to the devices. Keys stay queued here while the keyboard buffer is full.
  void Pump(std::int64_t timeoutMs);
  // Hands host input already taken to the devices, as far as the keyboard buffer has room, without
  // asking the host for more.
  void DeliverPending();
  // Shows the active page, the cursor and the pointer.
  void Present();
  // Presents at most about 60 times a second: for output that streams without waits.
  void MaybePresent();
  // A poll that found nothing: present, and let the host sleep until input or a few ms pass.
  void Idle();

  // The firmware data area and interrupt vectors as the system reads them (PEEK): 0040:0017 shift
  // flags, 0040:001A/001C buffer pointers, 0040:004C regen length, 0040:0063 CRT port, 0040:006C
  // tick counter, 0040:0084 rows - 1, the mouse vector's segment at 0000:00CE.
  std::uint8_t PeekByte(std::uint16_t segment, std::uint16_t offset);

 private:
  std::deque<HostEvent> pending_;
  std::int64_t lastPresentMs_ = -1000;
};

}  // namespace corvane
