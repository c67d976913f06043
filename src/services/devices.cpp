// The mouse, keyboard, timer, speaker, printer and version services over the devices of the Pc.
//
// The mouse-present flag is what MouseReset found; every other mouse service looks at it first, so
// without a driver (or before the first reset) they do nothing and report zeros.
#include "services/devices.h"

#include <array>
#include <cstdint>
#include <span>

#include "platform/pc.h"

namespace corvane {

namespace {

constexpr std::uint8_t kMonoCrtPort = 0xB4;

// The timer constant the speaker divisor is computed with (not the exact 1193180 Hz).
constexpr int kTimerConstant = 1190000;

struct Note {
  int hz;
  int ticks;
};

// The sound sequences, 1 to 10.
constexpr std::array<Note, 1> kSound1{{{100, 5}}};
constexpr std::array<Note, 1> kSound2{{{200, 5}}};
constexpr std::array<Note, 1> kSound3{{{400, 5}}};
constexpr std::array<Note, 1> kSound4{{{800, 5}}};
constexpr std::array<Note, 1> kSound5{{{1600, 5}}};
constexpr std::array<Note, 4> kSound6{{{659, 1}, {523, 1}, {659, 1}, {523, 1}}};
constexpr std::array<Note, 10> kSound7{
    {{300, 1}, {350, 1}, {400, 1}, {450, 1}, {500, 1}, {550, 1}, {600, 1}, {650, 1}, {700, 1}, {750, 1}}};
constexpr std::array<Note, 8> kSound8{
    {{1000, 1}, {1100, 1}, {1200, 1}, {1300, 1}, {1400, 1}, {1500, 1}, {1600, 1}, {1700, 1}}};
constexpr std::array<Note, 6> kSound9{{{200, 1}, {400, 1}, {800, 1}, {1600, 1}, {3200, 1}, {6400, 1}}};
constexpr std::array<Note, 7> kSound10{
    {{220, 1}, {330, 1}, {440, 1}, {660, 1}, {880, 1}, {1319, 1}, {1760, 1}}};

std::span<const Note> SoundSequence(int number) {
  switch (number) {
    case 1: return kSound1;
    case 2: return kSound2;
    case 3: return kSound3;
    case 4: return kSound4;
    case 5: return kSound5;
    case 6: return kSound6;
    case 7: return kSound7;
    case 8: return kSound8;
    case 9: return kSound9;
    case 10: return kSound10;
    default: return {};
  }
}

// The frequency the timer really produces for a requested one: the integer divisor rounds it.
int TimerFrequency(int hz) {
  const int divisor = kTimerConstant / hz;
  return kTimerConstant / divisor;
}

}  // namespace

// --- mouse -----------------------------------------------------------------------------------------

void Devices::MouseReset(int& status) {
  const int vectorSegment = pc_.PeekByte(0, 0xCE) | pc_.PeekByte(0, 0xCF) << 8;
  status = (vectorSegment != 0 && pc_.mouse.Reset()) ? -1 : 0;
  mousePresent_ = static_cast<std::uint8_t>(status & 0xFF);
}

void Devices::MouseShow() {
  if (MousePresent()) pc_.mouse.Show();
}

void Devices::MouseHide() {
  if (MousePresent()) pc_.mouse.Hide();
}

void Devices::MouseState(int& x, int& y, int& buttons) {
  x = y = buttons = 0;
  if (!MousePresent()) return;
  const Mouse::State s = pc_.mouse.GetState();
  x = s.x;
  y = s.y;
  buttons = s.buttons & 7;
}

void Devices::MouseButtonPresses(int button, int& status, int& count, int& x, int& y) {
  status = count = x = y = 0;
  if (!MousePresent() || button < 1 || button > 3) return;
  const Mouse::Presses p = pc_.mouse.ButtonPresses(button - 1);
  status = p.status & 7;
  count = p.count;
  x = p.x;
  y = p.y;
}

void Devices::MouseMoveTo(int x, int y) {
  if (MousePresent()) pc_.mouse.MoveTo(x, y);
}

void Devices::MouseLimitArea(int top, int left, int bottom, int right) {
  if (!MousePresent()) return;
  const int sx = pc_.video.Mode().columns == 80 ? 8 : 16;
  pc_.mouse.SetHorizontalRange((left - 1) * sx, (right - 1) * sx);
  // On a tall text screen (more than 43 rows) of an EGA or VGA a row is 7 units high, as the
  // driver of an operating system of version 10 or later counts it.
  const bool sevenHigh = pc_.video.CrtPortByte() != kMonoCrtPort && pc_.video.EgaInformation().has_value() &&
                         PeekByte(0x40, 0x84) > 42 && DosVersion() / 100 >= 10;
  const int sy = sevenHigh ? 7 : 8;
  pc_.mouse.SetVerticalRange((top - 1) * sy, (bottom - 1) * sy);
}

// The shown cell is (cell AND screen mask) XOR cursor mask: -1 keeps the cell's colour, -2 inverts
// it, any other value sets that colour.
void Devices::MousePointerColours(int fg, int bg) {
  if (!MousePresent()) return;
  std::uint16_t screenMask = 0x00FF;
  std::uint16_t cursorMask = 0x0000;
  // One colour of the pointer: -1 keeps the cell's bits (keep), -2 inverts the low three (invert),
  // any other value sets that colour (value, already in place).
  auto apply = [&](int colour, std::uint16_t keep, std::uint16_t invert, std::uint16_t value) {
    if (colour == -1) {
      screenMask |= keep;
    } else if (colour == -2) {
      screenMask |= invert;
      cursorMask |= invert;
    } else {
      cursorMask |= value;
    }
  };
  apply(fg, 0x0F00, 0x0700, static_cast<std::uint16_t>((fg & 255) << 8));
  apply(bg, 0xF000, 0x7000, static_cast<std::uint16_t>((bg & 7) << 12));
  pc_.mouse.SetTextPointer(screenMask, cursorMask);
}

// --- keyboard, timer, memory and system ------------------------------------------------------------

int Devices::PeekKey() {
  const auto key = pc_.keyboard.Peek();
  if (!key) return 0;
  return key->ch != 0 ? key->ch : -static_cast<int>(key->scan);
}

int Devices::KeysWaiting() { return pc_.keyboard.Waiting(); }

int Devices::AltKeyDown() { return pc_.keyboard.AltDown() ? -1 : 0; }

int Devices::PeekByte(int segment, int offset) {
  return pc_.PeekByte(static_cast<std::uint16_t>(segment & 0xFFFF), static_cast<std::uint16_t>(offset & 0xFFFF));
}

void Devices::WaitTicks(int ticks) {
  for (int i = 0; i < ticks; ++i) pc_.clock.WaitTick();
}

void Devices::PlaySound(int number) {
  WaitTicks(1);  // start on a tick boundary, whatever the number
  for (const Note& note : SoundSequence(number)) pc_.speaker.ToneTicks(TimerFrequency(note.hz), note.ticks);
}

// A blank, then a backspace, each tried once: ready when both report selected and nothing wrong.
int Devices::PrinterReady(int port) {
  if (port < 1) return 0;
  for (const std::uint8_t ch : {std::uint8_t{' '}, std::uint8_t{8}}) {
    if (!printer_status::IsReady(pc_.printer.PrintChar(port - 1, ch))) return 0;
  }
  return -1;
}

int Devices::DosVersion() { return pc_.dos.Version(); }

}  // namespace corvane
