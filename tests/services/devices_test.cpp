// The mouse, keyboard, timer, speaker, printer and version services.
#include "services/devices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/services_fixture.h"

namespace corvane {
namespace {

using testing::ServicesRun;

// Checks the device services by calling them and then reading the simulated PC and its host
// directly: pointer masks and limits, queued keys, tick counts, recorded tones and printer bytes.
// Input is scripted on the host first, and where a test needs it to have arrived already,
// DeliverDue comes before the service call. Tests build their own ServicesRun or get a new one
// from the fixture, so pointer, key and clock state does not pass between them. The mouse-found
// and printer-ready answers are -1 for yes and 0 for no.
constexpr HostCaps kNoMouse{.colour = true, .mouse = false};

// --- mouse -----------------------------------------------------------------------------------------

TEST(DevicesMouse, ResetFindsTheDriver) {
  ServicesRun run;
  // Starts at a value that is neither answer, so an output left unwritten shows up.
  int status = 99;
  run.devices().MouseReset(status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(run.devices().MousePresent());
}

TEST(DevicesMouse, WithoutADriverEverythingIsZeroAndNothingHappens) {
  struct Case {
    const char* name;
    HostCaps caps;
    bool reset;
  };
  // The second case has a driver but skips the reset: presence is established by MouseReset, not
  // by the hardware alone.
  for (const Case& c : {Case{"no driver, after reset", kNoMouse, true},
                        Case{"driver present, before reset", HostCaps{.colour = true, .mouse = true}, false}}) {
    ServicesRun run(AdapterKind::VgaColour, c.caps);
    if (c.reset) {
      int status = 99;
      run.devices().MouseReset(status);
      EXPECT_EQ(status, 0) << c.name;
    }
    EXPECT_FALSE(run.devices().MousePresent()) << c.name;
    // The nines prove that the outputs are really set to zero and not just left alone.
    int x = 9, y = 9, buttons = 9;
    run.devices().MouseState(x, y, buttons);
    EXPECT_EQ(std::vector<int>({x, y, buttons}), std::vector<int>({0, 0, 0})) << c.name;
    int status = 9, count = 9;
    x = y = 9;
    run.devices().MouseButtonPresses(1, status, count, x, y);
    EXPECT_EQ(std::vector<int>({status, count, x, y}), std::vector<int>({0, 0, 0, 0})) << c.name;

    // The reference stays live while the values below are copies, so the later comparisons show
    // whether any of the four calls changed the pointer.
    const Mouse& mouse = run.pc.mouse;
    const std::vector<int> limits{mouse.MinX(), mouse.MaxX(), mouse.MinY(), mouse.MaxY()};
    const std::uint16_t screenMask = mouse.ScreenMask(), cursorMask = mouse.CursorMask();
    const bool visible = mouse.Visible();
    run.devices().MouseLimitArea(5, 5, 10, 10);
    run.devices().MousePointerColours(15, 4);
    run.devices().MouseShow();
    run.devices().MouseMoveTo(100, 100);
    EXPECT_EQ(std::vector<int>({mouse.MinX(), mouse.MaxX(), mouse.MinY(), mouse.MaxY()}), limits) << c.name;
    EXPECT_EQ(mouse.ScreenMask(), screenMask) << c.name;
    EXPECT_EQ(mouse.CursorMask(), cursorMask) << c.name;
    EXPECT_EQ(mouse.Visible(), visible) << c.name;
  }
}

// Starts with the driver already found, because the mouse services do nothing until a reset has
// succeeded. The member run is built before the constructor body uses it, although it is declared
// further down.
class MouseRunTest : public ::testing::Test {
 protected:
  MouseRunTest() {
    int status = 0;
    run.devices().MouseReset(status);
  }
  ServicesRun run;
};

TEST_F(MouseRunTest, PointerColoursBuildTheMasks) {
  struct Case {
    int fg, bg;
    std::uint16_t screenMask, cursorMask;
  };
  // A text pointer shows (cell AND screen mask) XOR cursor mask, with the background in the top
  // four bits and the foreground in the next four. A colour clears its screen nibble and goes into
  // the cursor nibble: 15 on 4 gives 00FF and 4F00. -1 keeps the nibble (F, 0), and -2 inverts its
  // low three bits (7, 7). Background 15 is cut to 7, so the cell's top bit stays clear.
  for (const Case& c : {Case{-2, -2, 0x77FF, 0x7700}, Case{15, 4, 0x00FF, 0x4F00}, Case{-1, -1, 0xFFFF, 0x0000},
                        Case{-1, -2, 0x7FFF, 0x7000}, Case{14, -1, 0xF0FF, 0x0E00}, Case{0, 15, 0x00FF, 0x7000}}) {
    run.devices().MousePointerColours(c.fg, c.bg);
    EXPECT_EQ(run.pc.mouse.ScreenMask(), c.screenMask) << c.fg << "," << c.bg;
    EXPECT_EQ(run.pc.mouse.CursorMask(), c.cursorMask) << c.fg << "," << c.bg;
  }
}

TEST_F(MouseRunTest, LimitAreaScalesTextCellsToPixels) {
  // Arguments are top row, left column, bottom row, right column, counted from 1. A cell is 8
  // pixels, so column 80 becomes (80 - 1) * 8 = 632 and row 24 becomes 184.
  run.devices().MouseLimitArea(2, 1, 24, 80);
  EXPECT_EQ(run.pc.mouse.MinX(), 0);
  EXPECT_EQ(run.pc.mouse.MaxX(), 632);
  EXPECT_EQ(run.pc.mouse.MinY(), 8);
  EXPECT_EQ(run.pc.mouse.MaxY(), 184);
}

TEST_F(MouseRunTest, ButtonPressesCountSinceTheLastCall) {
  // Script positions count from 0, unlike those of MouseLimitArea. The second release is one
  // column away from its press, so the test can tell which of the two is reported.
  run.host.Press(4, 10).Release(4, 10).Press(6, 20).Release(6, 21).Mouse(7, 30, 2).Mouse(7, 30, 0);
  run.KeepScriptOpen();
  run.DeliverDue();
  int status = -1, count = -1, x = -1, y = -1;
  run.devices().MouseButtonPresses(1, status, count, x, y);
  EXPECT_EQ(count, 2);
  // The position is that of the last press, column 20, not of the release at 21 or the pointer's
  // final place at 30.
  EXPECT_EQ(x, 20 * 8);
  EXPECT_EQ(y, 6 * 8);
  EXPECT_EQ(status, 0);
  // Reading a count clears it for that button alone; the right button's press is still there for
  // the call after this one.
  run.devices().MouseButtonPresses(1, status, count, x, y);
  EXPECT_EQ(count, 0) << "a second call right after";
  run.devices().MouseButtonPresses(2, status, count, x, y);
  EXPECT_EQ(count, 1) << "the right button counts apart";
  run.devices().MouseButtonPresses(4, status, count, x, y);
  EXPECT_EQ(count, 0) << "no such button";

  int buttons = -1;
  run.devices().MouseState(x, y, buttons);
  EXPECT_EQ(x, 30 * 8);
  EXPECT_EQ(y, 7 * 8);
  EXPECT_EQ(buttons, 0);
}

TEST_F(MouseRunTest, PointerHiddenOperationsLeaveThePointerAsItWas) {
  run.devices().MouseShow();
  ASSERT_TRUE(run.pc.mouse.Visible());
  // Room for exactly one full row, the area saved and restored below.
  std::vector<Cell> buffer(80);
  Screen& s = run.screen();
  s.PrintHereActive("x", 7);
  s.PaintArea(1, 1, 1, 80, 0x70);
  s.SaveAreaActive(1, 1, 1, 80, buffer);
  s.RestoreAreaActive(1, 1, 1, 80, buffer);
  EXPECT_TRUE(run.pc.mouse.Visible());
  run.devices().MouseHide();
  s.PaintArea(1, 1, 1, 80, 0x70);
  EXPECT_FALSE(run.pc.mouse.Visible()) << "a hidden pointer stays hidden";
}

// --- keyboard --------------------------------------------------------------------------------------

TEST(DevicesKeyboard, PeekKeyLeavesTheKeyForTheNextRead) {
  struct Case {
    KeyStroke key;
    int code;
  };
  // Plain keys give their character code, extended ones their scan code negated, so F1 (59) is -59
  // and cannot be confused with a character.
  for (const Case& c : {Case{PlainKey('\r'), 13}, Case{ExtendedKey(scan::kF1), -59}, Case{PlainKey('a'), 97},
                        Case{ExtendedKey(scan::kDown), -80}}) {
    ServicesRun run;
    run.host.Key(c.key);
    run.KeepScriptOpen();
    EXPECT_EQ(run.devices().PeekKey(), c.code);
    EXPECT_EQ(run.devices().PeekKey(), c.code) << "still there";
    // Reads the keyboard itself, past the service, to show that two peeks took nothing out of the
    // queue.
    EXPECT_EQ(run.pc.keyboard.Read(), c.key);
  }
}

TEST(DevicesKeyboard, KeysWaitingCountsTheTypeAheadBuffer) {
  ServicesRun run;
  run.KeepScriptOpen();
  // With no key waiting, the peek returns 0 at once instead of blocking.
  EXPECT_EQ(run.devices().PeekKey(), 0);
  EXPECT_EQ(run.devices().KeysWaiting(), 0);
  ServicesRun full;
  full.host.Type("abcdefghijklmnopq");  // two more than fit
  full.KeepScriptOpen();
  full.DeliverDue();
  EXPECT_EQ(full.devices().KeysWaiting(), 15);
  full.pc.keyboard.Read();
  full.pc.keyboard.Read();
  full.pc.keyboard.Read();
  // 17 typed less 3 read is 14; had the overflow been dropped, 15 less 3 would leave 12.
  EXPECT_EQ(full.devices().KeysWaiting(), 14) << "the two held back came in";
}

TEST(DevicesKeyboard, AltKeyDownIsFalseWithoutAlt) {
  ServicesRun run;
  run.host.Key('a');
  run.KeepScriptOpen();
  run.DeliverDue();
  EXPECT_EQ(run.devices().AltKeyDown(), 0);
}

TEST(DevicesMemory, PeekByteReadsTheDataArea) {
  ServicesRun colour(AdapterKind::VgaColour);
  ServicesRun mono(AdapterKind::Mda);
  // 1123 is 0x463, the low byte of the display controller's port: 0x3D4 on colour, 0x3B4 on
  // monochrome, where 0xB4 is 180.
  EXPECT_EQ(colour.devices().PeekByte(0, 1123), 0xD4);
  EXPECT_EQ(mono.devices().PeekByte(0, 1123), 180);
  // Segment 0x40 starts at address 0x400; the byte at 0x84 holds the number of screen rows less
  // one.
  EXPECT_EQ(colour.devices().PeekByte(0x40, 0x84), 24);
}

// --- timer and speaker -----------------------------------------------------------------------------

TEST(DevicesTimer, WaitTicksWaitsForThatManyTicks) {
  struct Case {
    int ticks;
    std::uint32_t changes;
  };
  // Zero and negative counts return without waiting; otherwise the tick counter moves by exactly
  // the number asked for.
  for (const Case& c : {Case{0, 0}, Case{-5, 0}, Case{1, 1}, Case{3, 3}, Case{18, 18}}) {
    ServicesRun run;
    run.KeepScriptOpen();
    const std::int64_t before = run.host.NowMs();
    const std::uint32_t ticks = run.pc.clock.Ticks();
    run.devices().WaitTicks(c.ticks);
    EXPECT_EQ(run.pc.clock.Ticks() - ticks, c.changes) << c.ticks;
    if (c.ticks <= 0) {
      EXPECT_EQ(run.host.NowMs(), before) << "returns at once";
    }
  }
}

TEST(DevicesSpeaker, PlaySoundSevenIsARisingRunOfTenTicks) {
  ServicesRun run;
  run.KeepScriptOpen();
  run.devices().PlaySound(7);
  const auto& tones = run.host.Tones();
  ASSERT_EQ(tones.size(), 10u);
  const std::vector<int> expected{300, 350, 400, 450, 500, 550, 600, 650, 700, 750};
  for (std::size_t i = 0; i < tones.size(); ++i) EXPECT_EQ(tones[i].hz, expected[i]) << i;
  // Measured from the first tone, which leaves out the wait before it. Ten ticks of about 55 ms
  // make some 550 ms, hence the bounds.
  const std::int64_t length = run.host.NowMs() - tones.front().at;
  EXPECT_GE(length, 500);
  EXPECT_LE(length, 600);
}

TEST(DevicesSpeaker, FrequenciesAreWhatTheTimerDivisorGives) {
  ServicesRun run;
  run.KeepScriptOpen();
  // The low tones survive the whole-number division: 800 gives divisor 1487, and 1190000 / 1487 is
  // 800 again.
  run.devices().PlaySound(9);
  std::vector<int> got;
  for (const RecordedTone& t : run.host.Tones()) got.push_back(t.hz);
  // 1190000 / 1600 = 743 and 1190000 / 743 = 1601; 3200 gives divisor 371, 3207 Hz; 6400 185, 6432 Hz.
  EXPECT_EQ(got, std::vector<int>({200, 400, 800, 1601, 3207, 6432}));
}

TEST(DevicesSpeaker, SoundNumbersAndTheirLengths) {
  struct Case {
    int number;
    std::size_t tones;
    std::uint32_t ticks;  // including the one-tick wait at the start
  };
  // Numbers outside the known sounds play nothing but still cost the starting tick. After that
  // tick, 1 and 5 hold a single tone for five ticks, while 6, 8 and 10 spend one tick on each
  // tone: 1 + 4 = 5 for sound 6.
  for (const Case& c : {Case{0, 0, 1}, Case{11, 0, 1}, Case{-3, 0, 1}, Case{1, 1, 6}, Case{5, 1, 6}, Case{6, 4, 5},
                        Case{8, 8, 9}, Case{10, 7, 8}}) {
    ServicesRun run;
    run.KeepScriptOpen();
    const std::uint32_t start = run.pc.clock.Ticks();
    run.devices().PlaySound(c.number);
    EXPECT_EQ(run.host.Tones().size(), c.tones) << c.number;
    EXPECT_EQ(run.pc.clock.Ticks() - start, c.ticks) << c.number;
  }
}

// --- printer and system ----------------------------------------------------------------------------

TEST(DevicesPrinter, ReadyOnlyWhenSelectedWithNothingWrong) {
  namespace ps = printer_status;
  struct Case {
    std::uint8_t status;
    int ready;
  };
  // Selected is enough even without the not-busy bit, and acknowledge does not matter. Paper out,
  // an I/O error or a time-out overrules selected, and not-busy alone is not ready.
  for (const Case& c : {Case{ps::kReady, -1}, Case{ps::kSelected, -1}, Case{ps::kSelected | ps::kAck, -1},
                        Case{ps::kReady | ps::kPaperOut, 0}, Case{ps::kReady | ps::kIoError, 0},
                        Case{ps::kReady | ps::kTimeOut, 0}, Case{ps::kNotBusy, 0}, Case{0, 0}}) {
    ServicesRun run;
    // The host numbers printers from 0 and the service from 1, so both lines mean the same one.
    run.host.SetPrinterStatus(0, c.status);
    EXPECT_EQ(run.devices().PrinterReady(1), c.ready) << static_cast<int>(c.status);
  }
}

TEST(DevicesPrinter, TheTestSendsABlankThenABackspace) {
  ServicesRun run;
  // Asking is not free of side effects: the check itself sends the two bytes expected below, and
  // the backspace takes back the blank's step.
  EXPECT_EQ(run.devices().PrinterReady(1), -1);
  EXPECT_EQ(run.host.PrinterBytes(0), std::string(" \b"));
}

TEST(DevicesSystem, DosVersion) {
  ServicesRun run;
  EXPECT_EQ(run.devices().DosVersion(), 500);
}

}  // namespace
}  // namespace corvane
