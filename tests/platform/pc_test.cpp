// The Pc: the default adapter, presenting frames, the pointer, the data area and the idle wait.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/table_store.h"
#include "support/temp_folder.h"
#include "support/test_run.h"

namespace corvane::testing {
namespace {

TEST(PcTest, DefaultAdapterFollowsTheHostsColours) {
  TestRun colour(HostCaps{.colour = true, .mouse = false});
  EXPECT_EQ(colour.pc.video.Kind(), AdapterKind::VgaColour);
  TestRun mono(HostCaps{.colour = false, .mouse = false});
  EXPECT_EQ(mono.pc.video.Kind(), AdapterKind::Mda);
  TestRun chosen(AdapterKind::Hercules);
  EXPECT_EQ(chosen.pc.video.Kind(), AdapterKind::Hercules);
}

TEST(PcTest, PresentShowsTheActivePageWithItsCursor) {
  TestRun t;
  t.pc.video.Set(1, 0, 0, MakeCell('P', 0x1E));
  t.pc.video.SetCursor(1, 4, 9);
  t.pc.video.SetCursorShape(0, 7);
  t.pc.video.SetActivePage(1);
  t.pc.video.SetCursorVisible(true);
  t.pc.Present();
  const Frame& f = t.host.Presented();
  EXPECT_EQ(f.cells[0], MakeCell('P', 0x1E));
  EXPECT_EQ(f.cursorRow, 4);
  EXPECT_EQ(f.cursorCol, 9);
  EXPECT_TRUE(f.cursorVisible);
  EXPECT_EQ(f.cursorStart, 0);
  EXPECT_EQ(f.cursorEnd, 7);
  EXPECT_EQ(t.RowText(1)[0], 'P');
  EXPECT_TRUE(t.ShownHas("P "));
  EXPECT_FALSE(t.ShownHas("PP"));
  EXPECT_EQ(t.CellAttr(1, 1), 0x1E);
}

// Before a call that may keep the program waiting, what it has drawn goes to the screen at once,
// whatever the frame interval says; a screen shown already is not sent again.
TEST(PcTest, TheScreenIsShownBeforeEveryCallThatMayBlock) {
  const std::vector<TableColumn> columns = {{"NAME", 10}};
  struct Case {
    const char* name;
    std::function<void(Pc&, const TempFolder&)> call;
  };
  const std::vector<Case> cases = {
      {"a character to the printer", [](Pc& pc, const TempFolder&) { pc.printer.PrintChar(0, 'x'); }},
      {"a text to the printer", [](Pc& pc, const TempFolder&) { pc.printer.PrintText(0, "text"); }},
      {"a card's text to the printer", [](Pc& pc, const TempFolder&) { pc.printer.PrintShown(0, "card"); }},
      {"a print job begins", [](Pc& pc, const TempFolder&) { pc.printer.BeginJob(0); }},
      {"a print job ends", [](Pc& pc, const TempFolder&) { pc.printer.EndJob(0); }},
      {"the serial port opens", [](Pc& pc, const TempFolder&) { pc.serial.Open(0, {}); }},
      {"the serial port is written", [](Pc& pc, const TempFolder&) { pc.serial.Write(0, "atdt\r"); }},
      {"the serial port closes", [](Pc& pc, const TempFolder&) { pc.serial.Close(0); }},
      {"a memo file is replaced", [](Pc& pc, const TempFolder& dir) { pc.dos.ReplaceFile(dir.File("A.pad"), "a"); }},
      {"a memo file is made", [](Pc& pc, const TempFolder& dir) {
         bool existed = false;
         pc.dos.CreateNewFile(dir.File("B.pad"), "b", existed);
       }},
      {"the card file opens",
       [&](Pc& pc, const TempFolder& dir) { pc.store.Open(dir.File("Listings.dat"), "Name", columns); }},
      {"the card file closes", [](Pc& pc, const TempFolder&) { pc.store.Close(); }},
      {"a card is written", [](Pc& pc, const TempFolder&) { pc.store.Insert(std::vector<std::string>{"SMITH"}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t;
    TempFolder dir("corvane-blocking");
    ASSERT_EQ(t.pc.store.Open(dir.File("Listings.dat"), "Name", columns), TableResult::Ok);
    t.pc.serial.Open(0, {});
    t.pc.Present();
    t.pc.video.Set(0, 5, 5, MakeCell('Q', 0x1F));  // drawn with no wait since
    const int before = t.host.PresentCount();
    c.call(t.pc, dir);
    EXPECT_EQ(t.host.Presented().Shown(5, 5), MakeCell('Q', 0x1F));
    EXPECT_EQ(t.host.PresentCount(), before + 1);
  }
  TestRun t;
  t.pc.Present();
  const int before = t.host.PresentCount();
  for (int i = 0; i < 10; ++i) t.pc.printer.PrintText(0, "a label line\r\n");
  EXPECT_EQ(t.host.PresentCount(), before);
}

TEST(PcTest, CursorShapeWithBit5OfTheStartLineIsNoCursor) {
  TestRun t;
  t.pc.video.SetCursorVisible(true);
  t.pc.video.SetCursorShape(0x20, 0);
  t.pc.Present();
  EXPECT_FALSE(t.host.Presented().cursorVisible);
  t.pc.video.SetCursorShape(6, 7);
  t.pc.Present();
  EXPECT_TRUE(t.host.Presented().cursorVisible);
}

TEST(PcTest, PointerIsDrawnByItsMasksAndNeverWrittenIntoVideoMemory) {
  TestRun t;
  t.pc.video.Set(0, 3, 5, MakeCell('x', 0x1F));
  t.pc.mouse.Reset();
  t.pc.mouse.Show();
  t.pc.mouse.SetTextPointer(0x00FF, 0x4F00);
  t.host.Mouse(3, 5, 0);
  t.pc.Pump(0);
  t.pc.Present();
  const Frame& f = t.host.Presented();
  EXPECT_TRUE(f.pointerVisible);
  EXPECT_EQ(f.Shown(3, 5), MakeCell('x', 0x4F));
  EXPECT_EQ(f.Shown(3, 6), f.cells[3 * kColumns + 6]);
  EXPECT_EQ(t.pc.video.Get(0, 3, 5), MakeCell('x', 0x1F));
  t.pc.mouse.Hide();
  t.pc.Present();
  EXPECT_EQ(t.host.Presented().Shown(3, 5), MakeCell('x', 0x1F));
}

TEST(PcTest, DataAreaBytes) {
  TestRun colour;
  EXPECT_EQ(colour.pc.PeekByte(0x40, 0x63), 0xD4);
  EXPECT_EQ(colour.pc.PeekByte(0, 1123), 0xD4);  // the same byte by its absolute address
  EXPECT_EQ(colour.pc.PeekByte(0x40, 0x4C) | colour.pc.PeekByte(0x40, 0x4D) << 8, 4096);
  EXPECT_EQ(colour.pc.PeekByte(0x40, 0x84), 24);
  EXPECT_EQ(colour.pc.PeekByte(0x40, 0x49), 3);
  EXPECT_EQ(colour.pc.PeekByte(0x40, 0x4A), 80);
  EXPECT_NE(colour.pc.PeekByte(0, 0xCE) | colour.pc.PeekByte(0, 0xCF) << 8, 0);  // a mouse driver
  TestRun mono(AdapterKind::Mda);
  EXPECT_EQ(mono.pc.PeekByte(0, 1123), 180);
  EXPECT_EQ(mono.pc.PeekByte(0x40, 0x49), 7);
  TestRun noMouse(HostCaps{.colour = true, .mouse = false});
  EXPECT_EQ(noMouse.pc.PeekByte(0, 0xCE) | noMouse.pc.PeekByte(0, 0xCF) << 8, 0);
  EXPECT_EQ(noMouse.pc.PeekByte(0xB800, 0), 0);
}

TEST(PcTest, MaybePresentShowsAtMostSixtyFramesASecond) {
  TestRun t;
  t.pc.MaybePresent();
  const int first = t.host.PresentCount();
  EXPECT_EQ(first, 1);
  for (int i = 0; i < 100; ++i) t.pc.MaybePresent();  // no time passes: no more frames
  EXPECT_EQ(t.host.PresentCount(), first);
  for (int i = 0; i < 100; ++i) {  // a second of output
    t.host.Sleep(10);
    t.pc.MaybePresent();
  }
  EXPECT_GE(t.host.PresentCount(), first + 50);
  EXPECT_LE(t.host.PresentCount(), first + 63);
}

TEST(PcTest, IdlePresentsAndLetsAFewMillisecondsPass) {
  TestRun t;
  t.Advance(1000).Key('a');
  t.pc.console.Print("idle");
  t.pc.Idle();
  EXPECT_EQ(t.host.NowMs(), 10);
  EXPECT_EQ(t.RowText(1).substr(0, 4), "idle");
  EXPECT_EQ(t.pc.keyboard.Waiting(), 0);
}

TEST(PcTest, MouseEventsAreNotHeldUpByKeysWaitingForRoom) {
  TestRun t;
  t.pc.mouse.Reset();
  t.Type(std::string(20, 'k'));
  t.host.Mouse(7, 7, 1);
  for (int i = 0; i < 21; ++i) t.pc.Pump(0);
  EXPECT_EQ(t.pc.mouse.ButtonPresses(0).count, 1);
  EXPECT_EQ(t.pc.keyboard.Waiting(), Keyboard::kBufferSize);
}

// E above middle C, then middle C, a sixteenth note (125 ms at tempo 120) each, from at onwards.
std::vector<RecordedTone> RefusalTune(std::int64_t at) { return {{330, 125, at}, {262, 125, at + 125}}; }

TEST(PcTest, ACharacterTheCodePageLacksIsRefusedWithTheTuneAndReachesNoRead) {
  TestRun t;
  t.host.TypeUtf8("a\u20AC").After(1000).TypeUtf8("b");
  std::string read;
  t.RunUntilEnd([&] {
    for (;;) read += static_cast<char>(t.pc.keyboard.Read().ch);
  });
  EXPECT_EQ(read, "ab");
  EXPECT_EQ(t.host.Tones(), RefusalTune(0));
}

TEST(PcTest, ARefusedCharacterWaitsItsTurnBehindKeysHeldForRoom) {
  TestRun t;
  t.Type(std::string(Keyboard::kBufferSize + 1, 'k'));
  t.host.TypeUtf8("\u2603");
  for (int i = 0; i < Keyboard::kBufferSize + 2; ++i) t.pc.Pump(0);
  EXPECT_TRUE(t.host.Tones().empty());  // the last k has not found room yet, and the snowman is after it
  EXPECT_EQ(t.pc.keyboard.Read().ch, 'k');
  EXPECT_EQ(t.pc.keyboard.Waiting(), Keyboard::kBufferSize);  // the last k went in, then the refusal
  EXPECT_EQ(t.host.Tones(), RefusalTune(0));
}

TEST(PcTest, TwoRunsAreIndependent) {
  TestRun a, b;
  a.pc.console.Print("A");
  a.Key('1');
  b.Key('2');
  EXPECT_EQ(b.pc.keyboard.Read().ch, '2');
  EXPECT_EQ(a.pc.keyboard.Read().ch, '1');
  EXPECT_EQ(b.ScreenText(1, 1, 1), " ");
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// A polling loop that waits for something to change, and what it watches.
struct WatchCase {
  const char* name;
  std::function<bool(TestRun&)> changed;  // true once the watched thing reads differently
  std::int64_t expectedMs;                // when it does, exactly
  int mostPolls;                          // polls that found no key on the way
};

// Each poll that finds no key sleeps until the moment the loop can tell apart from the one
// before: the loop sees the change at that very millisecond, after a poll or two. A loop that
// watches nothing the devices can see gets a turn ten times a second (the 10 ms polls of old
// made that 500 turns).
TEST(PcTest, APollSleepsUntilWhatTheLoopWatchesChanges) {
  const std::vector<WatchCase> cases = {
      {"the tick counter", [](TestRun& t) { return t.pc.clock.Ticks() != 0; }, 55, 2},
      {"the clock's text", [](TestRun& t) { return t.pc.console.TimeText() != "00:00:00"; }, 1000, 2},
      {"the end of a pause", [](TestRun& t) { return !t.pc.clock.Before(777); }, 777, 2},
      {"the keyboard alone", [](TestRun& t) { return t.pc.keyboard.Peek().has_value(); }, 5000, 50},
  };
  for (const WatchCase& c : cases) {
    TestRun t;
    t.host.SetLocal({.year = 2026, .month = 12, .day = 23});
    t.Advance(5000).Key('k');
    int polls = 0;
    while (!c.changed(t)) {
      t.pc.keyboard.Peek();
      ++polls;
    }
    EXPECT_EQ(t.host.NowMs(), c.expectedMs) << c.name;
    EXPECT_LE(polls, c.mostPolls) << c.name;
  }
}

TEST(PcTest, TheClockTextChangesWhenItsSecondDoes) {
  TestRun t;
  t.host.SetLocal({.year = 2026, .month = 12, .day = 23, .hour = 9, .minute = 59, .second = 59, .millisecond = 400});
  t.Advance(5000).Key('k');
  const std::string first = t.pc.console.TimeText();
  while (t.pc.console.TimeText() == first) t.pc.keyboard.InKey();
  EXPECT_EQ(t.pc.console.TimeText(), "10:00:00");
  EXPECT_EQ(t.host.NowMs(), 600);
}

// Whatever a poll sleeps for, a key that comes meanwhile ends the sleep at once.
TEST(PcTest, AKeyIsTakenTheMomentItComesWhateverThePollWaitsFor) {
  TestRun t;
  t.Advance(1234).Key('k');
  std::string key;
  while (key.empty()) {
    t.pc.console.TimeText();  // the poll below may sleep until the next second
    key = t.pc.keyboard.InKey();
  }
  EXPECT_EQ(key, "k");
  EXPECT_EQ(t.host.NowMs(), 1234);
}

// A screen redrawn after a key that came well into a wait is shown when the system next waits,
// never from its first step (the card view used to be shown cleared, then sent whole again).
TEST(PcTest, ARedrawAfterAKeyIsNotShownHalfDone) {
  TestRun t;
  t.Advance(40).Key('a');
  t.pc.keyboard.Read();
  const int presents = t.host.PresentCount();
  t.pc.console.Cls();
  t.pc.console.Print("redrawn");
  t.pc.console.EndLine();
  EXPECT_EQ(t.host.PresentCount(), presents);
  t.pc.Present();
  EXPECT_EQ(t.RowText(1).substr(0, 7), "redrawn");
}

// A running clock, as the main menu shows it: each turn writes the time, then polls. The poll after
// the second has changed draws the new time and sleeps until the next second, so the loop wakes
// once a second, not twice (once for the second, once more because it had just drawn).
TEST(PcTest, ARunningClockWakesTheLoopOnceASecond) {
  TestRun t;
  t.host.SetLocal({.year = 2026, .month = 12, .day = 23, .hour = 9, .millisecond = 500});
  t.Advance(10'000).Key('k');
  int turns = 0;
  std::string key;
  while (key.empty()) {
    t.pc.console.Locate(20, 69);
    t.pc.console.Print(t.pc.console.TimeText());
    key = t.pc.keyboard.InKey();
    ++turns;
  }
  EXPECT_EQ(t.host.NowMs(), 10'000);
  EXPECT_LE(turns, 13);  // ten seconds, a turn for each, and the first two and the last
  EXPECT_EQ(t.RowText(20).substr(68, 8), "09:00:10");
}

// A read asks the host once and sleeps until the key: no wake-ups in between.
TEST(KeyboardTest, AReadWaitsForTheKeyAlone) {
  TestRun t;
  t.Advance(7000).Key('r');
  EXPECT_EQ(t.pc.keyboard.Read().ch, 'r');
  EXPECT_EQ(t.host.NowMs(), 7000);
  EXPECT_LE(t.host.PresentCount(), 3);
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// A moment noted long ago (midnight, from the date read once) does not stand in for what a loop
// watches now: a loop that notes nothing still gets its turn a tenth of a second on.
TEST(PcTest, AMomentNotedLongAgoDoesNotHoldUpAQuietLoop) {
  TestRun t;
  t.host.SetLocal({.year = 2026, .month = 12, .day = 23, .hour = 12});
  t.host.After(ScriptedHost::kFarOffMs).Check([](const Frame&) {});
  t.pc.console.DateText();  // changes twelve hours from now
  t.pc.keyboard.InKey();
  const std::int64_t start = t.host.NowMs();
  t.pc.keyboard.InKey();
  EXPECT_EQ(t.host.NowMs() - start, Pc::kQuietPollMs);
}

}  // namespace
}  // namespace corvane::testing
