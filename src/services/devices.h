// Mouse, keyboard, timer, speaker, printer and version services: the thin layer between the system
// and the devices other than the screen. The mouse operations are safe without a mouse: they do
// nothing and report zeros.
#pragma once

#include <cstdint>

namespace corvane {

class Pc;

class Devices {
 public:
  explicit Devices(Pc& pc) : pc_(pc) {}
  Pc& pc() { return pc_; }

  // Mouse. status of MouseReset: -1 when a driver answers, else 0.
  void MouseReset(int& status);
  bool MousePresent() const { return mousePresent_ != 0; }
  void MouseShow();
  void MouseHide();
  void MouseState(int& x, int& y, int& buttons);
  void MouseButtonPresses(int button, int& status, int& count, int& x, int& y);  // button 1 left
  void MouseMoveTo(int x, int y);
  void MouseLimitArea(int top, int left, int bottom, int right);
  void MousePointerColours(int fg, int bg);

  // Keyboard, timer, memory and system.
  int PeekKey();      // 0 none; 1-255 a character; -scan for an extended key
  int KeysWaiting();
  int AltKeyDown();   // -1 while Alt is held, else 0
  int PeekByte(int segment, int offset);
  void WaitTicks(int ticks);
  void PlaySound(int number);
  int PrinterReady(int port);  // port 1 = first; -1 ready, 0 not
  int DosVersion();

 private:
  Pc& pc_;
  std::uint8_t mousePresent_ = 0;
};

}  // namespace corvane
