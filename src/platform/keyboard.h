// The keyboard: the firmware's type-ahead buffer of 15 keystrokes, the shift flags, the key texts
// and the key traps.
//
// Traps: a trapped key never enters the buffer. Its handler runs at the next call into the keyboard
// (a read, a poll, a peek or a count), before that call goes on. While a handler runs its own key
// is held back and a second press is kept for after it; other trapped keys stay live, so handlers
// nest. A handler may throw to unwind a whole command; the keyboard's own bookkeeping is released
// on the way out.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/types.h"

namespace corvane {

class Pc;

class Keyboard {
 public:
  static constexpr int kBufferSize = 15;

  explicit Keyboard(Pc& pc) : pc_(pc) {}

  // Waits for a keystroke and takes it.
  KeyStroke Read();
  // Takes a waiting key without waiting: "" when none, else its key text.
  std::string InKey();
  // The waiting keystroke, left in the buffer.
  std::optional<KeyStroke> Peek();
  // Keystrokes in the buffer.
  int Waiting();
  // True while an Alt key is held.
  bool AltDown();
  // Waits until a key is waiting, without taking it.
  void WaitForKey();

  // Binds a scan code to a handler (an empty handler lifts the trap).
  void Trap(std::uint8_t scanCode, std::function<void()> handler);
  // Makes a key deliver this text instead (F9 "*", F10 "@"); an empty text restores the key.
  void SetKeyText(std::uint8_t scanCode, std::string text);

  // From the PC: a keystroke typed on the host. Applies traps and key texts. False when the buffer
  // has no room: the keystroke must stay with the host.
  bool Accept(KeyStroke key, bool alt);
  bool Full() const { return static_cast<int>(buffer_.size()) >= kBufferSize; }
  // Runs the handlers of trapped keys that have arrived. Called on every call into the keyboard.
  void RunPendingTraps();

 private:
  struct Trapped {
    std::function<void()> handler;
    bool running = false;
    int pending = 0;  // presses waiting to be handled
  };
  void Service();  // pump the host without waiting, then run pending traps

  Pc& pc_;
  std::deque<KeyStroke> buffer_;
  std::array<Trapped, 256> traps_{};
  std::array<std::string, 256> keyTexts_{};
  bool alt_ = false;
};

}  // namespace corvane
