// The keyboard firmware: type-ahead buffer, key texts and key traps.
//
// Keys pass through named stages: the host's keystroke goes to Accept, which either marks a trapped
// key pending, expands a key text into the buffer, or enters the keystroke itself; the reads take
// from the buffer. Every call into the keyboard first services it: with an empty buffer it takes host
// input without waiting, then it runs the handlers of pending trapped keys.
#include "platform/keyboard.h"

#include <algorithm>

#include "platform/pc.h"

namespace corvane {

namespace {

constexpr int kRingSlots = 16;           // the firmware ring: 16 words, one always free
constexpr std::uint16_t kRingStart = 0x1E;
constexpr KeyStroke kCtrlZ{0x1A, 0x2C};

// Marks a handler running for as long as it runs, also when it leaves by an exception.
class RunningMark {
 public:
  explicit RunningMark(bool& running) : running_(running) { running_ = true; }
  ~RunningMark() { running_ = false; }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  bool& running_;
};

}  // namespace

// The host is asked only while the buffer is empty and the PC holds no key for it (one that came
// while a poll slept): keys are taken from it one at a time, as the program gets to them, so a
// scripted check placed after a key sees the screen that key made.
void Keyboard::Service() {
  pc_.DeliverPending();
  if (buffer_.empty()) pc_.Pump(0);
  Settle();
}

void Keyboard::Settle() {
  RunPendingTraps();
  while (suspendOnCtrlZ_ && !nextLiteral_ && !buffer_.empty() && buffer_.front() == kCtrlZ) {
    buffer_.pop_front();
    bufferAlt_.pop_front();
    headSlot_ = (headSlot_ + 1) % kRingSlots;
    pc_.host().Suspend();
  }
}

KeyStroke Keyboard::Take() {
  const KeyStroke key = buffer_.front();
  alt_ = bufferAlt_.front();
  buffer_.pop_front();
  bufferAlt_.pop_front();
  headSlot_ = (headSlot_ + 1) % kRingSlots;
  nextLiteral_ = false;
  return key;
}

KeyStroke Keyboard::Read() {
  for (;;) {
    Service();
    if (!buffer_.empty()) return Take();
    pc_.Pump(Pc::kUntilInputMs);
  }
}

std::string Keyboard::InKey() {
  Service();
  if (buffer_.empty()) {
    pc_.Idle();
    Settle();
  }
  if (buffer_.empty()) return "";
  return KeyText(Take());
}

std::optional<KeyStroke> Keyboard::Peek() {
  Service();
  if (buffer_.empty()) {
    pc_.Idle();
    Settle();
  }
  if (buffer_.empty()) return std::nullopt;
  return buffer_.front();
}

std::optional<KeyStroke> Keyboard::LookAhead() {
  Service();
  if (buffer_.empty()) return std::nullopt;
  return buffer_.front();
}

int Keyboard::Waiting() {
  Service();
  if (buffer_.empty()) {
    pc_.Idle();
    Settle();
  }
  return static_cast<int>(buffer_.size());
}

bool Keyboard::AltDown() { return alt_; }

void Keyboard::WaitForKey() {
  for (;;) {
    Service();
    if (!buffer_.empty()) return;
    pc_.Pump(Pc::kUntilInputMs);
  }
}

void Keyboard::DropTypeahead() {
  const auto kept = [this](KeyStroke key) { return suspendOnCtrlZ_ && key == kCtrlZ; };
  std::deque<KeyStroke> keys;
  std::deque<bool> alts;
  for (std::size_t i = 0; i < buffer_.size(); ++i) {
    if (kept(buffer_[i])) {
      keys.push_back(buffer_[i]);
      alts.push_back(bufferAlt_[i]);
    }
  }
  headSlot_ = (headSlot_ + static_cast<int>(buffer_.size() - keys.size())) % kRingSlots;
  buffer_ = std::move(keys);
  bufferAlt_ = std::move(alts);
  for (std::uint8_t scanCode : trapOrder_) traps_[scanCode].pending = 0;
  trapOrder_.clear();
  pc_.DropTypedKeys(kept);
}

void Keyboard::Trap(std::uint8_t scanCode, std::function<void()> handler) {
  Trapped& trap = traps_[scanCode];
  trap.handler = std::move(handler);
  if (!trap.handler) {
    trap.pending = 0;
    std::erase(trapOrder_, scanCode);
  }
}

void Keyboard::SetKeyText(std::uint8_t scanCode, std::string text) { keyTexts_[scanCode] = std::move(text); }

bool Keyboard::Accept(KeyStroke key, bool alt) {
  if (key.ch == 0) {
    Trapped& trap = traps_[key.scan];
    if (trap.handler) {
      if (trap.pending == 0) {
        trap.pending = 1;
        trapOrder_.push_back(key.scan);
      }
      return true;
    }
    const std::string& text = keyTexts_[key.scan];
    if (!text.empty()) {
      const std::size_t n = std::min<std::size_t>(text.size(), kBufferSize);
      if (buffer_.size() + n > kBufferSize) return false;
      for (std::size_t i = 0; i < n; ++i) {
        buffer_.push_back(PlainKey(text[i]));
        bufferAlt_.push_back(false);
      }
      return true;
    }
  }
  if (Full()) return false;
  buffer_.push_back(key);
  bufferAlt_.push_back(alt);
  return true;
}

// A handler whose key is running stays queued; the first runnable one runs, and the search starts
// again after it, since a handler may have changed the traps or run others nested inside it.
void Keyboard::RunPendingTraps() {
  for (;;) {
    const auto next = std::find_if(trapOrder_.begin(), trapOrder_.end(),
                                   [this](std::uint8_t s) { return !traps_[s].running; });
    if (next == trapOrder_.end()) return;
    const std::uint8_t scanCode = *next;
    trapOrder_.erase(next);
    Trapped& trap = traps_[scanCode];
    trap.pending = 0;
    if (!trap.handler) continue;
    const std::function<void()> handler = trap.handler;  // the handler may rebind its own key
    RunningMark mark(trap.running);
    handler();
  }
}

std::uint16_t Keyboard::BufferHead() const {
  return static_cast<std::uint16_t>(kRingStart + 2 * headSlot_);
}

std::uint16_t Keyboard::BufferTail() const {
  const int slot = (headSlot_ + static_cast<int>(buffer_.size())) % kRingSlots;
  return static_cast<std::uint16_t>(kRingStart + 2 * slot);
}

}  // namespace corvane
