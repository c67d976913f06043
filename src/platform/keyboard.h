// The keyboard: the firmware's type-ahead buffer of 15 keystrokes, the shift flags, the key texts
// and the key traps.
//
// Traps: a trapped key never enters the buffer. Its handler runs at the next call into the keyboard
// (a read, a poll, a peek or a count), before that call goes on. While a handler runs its own key
// is held back and a second press is kept for after it (one press is remembered per key, as the
// firmware's event flag does: a third press while one waits is the same event); other trapped keys
// stay live, so handlers nest. A handler may throw to unwind a whole command; the keyboard's own
// bookkeeping is released on the way out.
//
// The suspend key: once the system turns it on, Ctrl+Z is not a key but a request to suspend the
// program (job control, through the host). It is acted on when it reaches the front of the buffer
// at a call into the keyboard, like a trapped key, so a key that asks for the next key literally
// (NextKeyLiteral) is answered with Ctrl+Z itself even when both were typed ahead.
//
// The host is asked for keys only while the buffer is empty, and a call that finds the buffer empty
// after that (a poll, a peek, a count) lets the host idle until input or until what the system has
// read of time changes (Pc::Idle): a polling loop costs next to no CPU, and scripted time runs on to
// exactly the moments the system can tell apart. A read waits for input alone.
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
  // The waiting keystroke, left in the buffer, without letting the host idle when there is none:
  // for a command that looks ahead in the middle of its work.
  std::optional<KeyStroke> LookAhead();
  // Keystrokes in the buffer.
  int Waiting();
  // True while an Alt key is held.
  bool AltDown();
  // Waits until a key is waiting, without taking it.
  void WaitForKey();
  // Drops every key typed so far: the buffer's, those the PC holds for a full buffer, those the host
  // has taken in and not yet handed on, and the presses of trapped keys not yet handled. A suspend
  // key among them is kept (it is no answer to anything). For a warning shown on the screen, which a
  // key typed before it appeared must not answer.
  void DropTypeahead();

  // Binds a scan code to a handler (an empty handler lifts the trap).
  void Trap(std::uint8_t scanCode, std::function<void()> handler);
  // Makes a key deliver this text instead (F9 "*", F10 "@"); an empty text restores the key.
  void SetKeyText(std::uint8_t scanCode, std::string text);

  // Ctrl+Z suspends the program instead of arriving as a key (off until turned on).
  void SuspendOnCtrlZ(bool on) { suspendOnCtrlZ_ = on; }
  // The next keystroke taken is delivered as it is, Ctrl+Z (character 26) included: for a key
  // that types the key after it literally.
  void NextKeyLiteral() { nextLiteral_ = true; }

  // From the PC: a keystroke typed on the host. Applies traps and key texts. False when the buffer
  // has no room: the keystroke must stay with the host.
  bool Accept(KeyStroke key, bool alt);
  bool Full() const { return static_cast<int>(buffer_.size()) >= kBufferSize; }
  // Runs the handlers of trapped keys that have arrived. Called on every call into the keyboard.
  void RunPendingTraps();

  // Data-area views: the shift flags (0040:0017, bit 3 Alt) and the type-ahead ring's head and
  // tail pointers (0040:001A, 0040:001C: offsets 0x1E to 0x3C in the data segment).
  std::uint8_t ShiftFlags() const { return alt_ ? 0x08 : 0x00; }
  std::uint16_t BufferHead() const;
  std::uint16_t BufferTail() const;

 private:
  struct Trapped {
    std::function<void()> handler;
    bool running = false;
    int pending = 0;  // presses waiting to be handled: at most one is remembered
  };
  void Service();  // pump the host without waiting, then run pending traps and a suspend
  void Settle();   // runs the pending traps and acts on a suspend key at the front of the buffer
  KeyStroke Take();

  Pc& pc_;
  std::deque<KeyStroke> buffer_;
  std::deque<bool> bufferAlt_;  // beside buffer_: the Alt key was held for that keystroke
  std::array<Trapped, 256> traps_{};
  std::deque<std::uint8_t> trapOrder_;  // scan codes of the pending presses, in arrival order
  std::array<std::string, 256> keyTexts_{};
  bool alt_ = false;  // Alt was held for the keystroke taken last
  bool suspendOnCtrlZ_ = false;
  bool nextLiteral_ = false;
  int headSlot_ = 0;  // the ring slot (0-15) of the first waiting keystroke
};

}  // namespace corvane
