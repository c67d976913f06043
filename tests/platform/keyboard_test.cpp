// The keyboard: type-ahead buffer, key texts and the trap rules.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_run.h"

namespace corvane::testing {
namespace {

// The help key's way out of a handler: unwinds whatever was running.
struct Unwind : std::runtime_error {
  Unwind() : std::runtime_error("unwind") {}
};

TEST(KeyboardTest, ReadGivesKeysInTheOrderTyped) {
  TestRun t;
  t.Type("ab").Press(scan::kUp);
  std::vector<KeyStroke> keys;
  EXPECT_TRUE(t.RunUntilEnd([&] {
    for (;;) keys.push_back(t.pc.keyboard.Read());
  }));
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], (KeyStroke{'a', 0x1E}));
  EXPECT_EQ(keys[1], (KeyStroke{'b', 0x30}));
  EXPECT_EQ(keys[2], (KeyStroke{0, scan::kUp}));
}

TEST(KeyboardTest, InKeyGivesKeyTextsAndEmptyWhenNothingWaits) {
  TestRun t;
  t.Key('x').Press(scan::kF2).Advance(100).Key('y');
  EXPECT_EQ(t.pc.keyboard.InKey(), "x");
  EXPECT_EQ(t.pc.keyboard.InKey(), std::string("\0\x3c", 2));
  EXPECT_EQ(t.pc.keyboard.InKey(), "");  // 'y' is not due yet
  std::string got;
  EXPECT_TRUE(t.RunUntilEnd([&] {
    for (;;) got += t.pc.keyboard.InKey();
  }));
  EXPECT_EQ(got, "y");
  EXPECT_GE(t.host.NowMs(), 100);
}

TEST(KeyboardTest, PeekLeavesTheKeyForTheNextRead) {
  TestRun t;
  t.Enter();
  const auto peeked = t.pc.keyboard.Peek();
  ASSERT_TRUE(peeked.has_value());
  EXPECT_EQ(peeked->ch, '\r');
  EXPECT_EQ(t.pc.keyboard.Waiting(), 1);
  EXPECT_EQ(t.pc.keyboard.Read().ch, '\r');
}

TEST(KeyboardTest, KeyTextReplacesTheKeyAndLiftsWhenEmpty) {
  TestRun t;
  t.pc.keyboard.SetKeyText(scan::kF9, "*");
  t.Press(scan::kF9);
  EXPECT_EQ(t.pc.keyboard.Read().ch, '*');
  t.pc.keyboard.SetKeyText(scan::kF9, "");
  t.Press(scan::kF9);
  EXPECT_EQ(t.pc.keyboard.Read(), ExtendedKey(scan::kF9));
}

TEST(KeyboardTest, KeyTextAppliesWhenTheKeyArrives) {
  TestRun t;
  t.pc.keyboard.SetKeyText(scan::kF10, "@");
  ASSERT_TRUE(t.pc.keyboard.Accept(ExtendedKey(scan::kF10), false));
  t.pc.keyboard.SetKeyText(scan::kF10, "");
  EXPECT_EQ(t.pc.keyboard.InKey(), "@");
}

TEST(KeyboardTest, TrappedKeyNeverReachesARead) {
  TestRun t;
  int runs = 0;
  t.pc.keyboard.Trap(scan::kF5, [&] { ++runs; });
  t.Key('a').Press(scan::kF5).Key('b');
  std::string read;
  EXPECT_TRUE(t.RunUntilEnd([&] {
    for (;;) read += static_cast<char>(t.pc.keyboard.Read().ch);
  }));
  EXPECT_EQ(read, "ab");
  EXPECT_EQ(runs, 1);
}

TEST(KeyboardTest, HandlerRunsAtTheNextCallIntoTheKeyboard) {
  TestRun t;
  std::vector<std::string> log;
  t.pc.keyboard.Trap(scan::kF6, [&] { log.push_back("handler"); });
  t.Press(scan::kF6).Key('k');
  log.push_back(t.pc.keyboard.InKey());  // the handler runs first, then the poll goes on
  EXPECT_EQ(log, (std::vector<std::string>{"handler", "k"}));
}

TEST(KeyboardTest, OwnKeyIsHeldBackWhileItsHandlerRunsAndASecondPressRunsAfter) {
  TestRun t;
  std::vector<std::string> log;
  int depth = 0;
  t.pc.keyboard.Trap(scan::kF5, [&] {
    ++depth;
    log.push_back("F5 in at depth " + std::to_string(depth));
    // Inside the handler: a second F5 and then a plain key arrive; the read gets the plain key.
    log.push_back(std::string("read ") + static_cast<char>(t.pc.keyboard.Read().ch));
    log.push_back("F5 out");
    --depth;
  });
  t.Press(scan::kF5).Press(scan::kF5).Key('x').Key('y');
  EXPECT_TRUE(t.RunUntilEnd([&] {
    for (;;) log.push_back(std::string("main ") + static_cast<char>(t.pc.keyboard.Read().ch));
  }));
  EXPECT_EQ(log, (std::vector<std::string>{"F5 in at depth 1", "read x", "F5 out", "F5 in at depth 1", "read y",
                                           "F5 out"}));
}

TEST(KeyboardTest, ThirdPressWhileRunningIsNotAnotherRun) {
  TestRun t;
  int runs = 0;
  t.pc.keyboard.Trap(scan::kF5, [&] {
    ++runs;
    t.pc.keyboard.Read();
  });
  t.Press(scan::kF5).Press(scan::kF5).Press(scan::kF5).Key('x').Key('y');
  t.RunUntilEnd([&] {
    for (;;) t.pc.keyboard.Read();
  });
  EXPECT_EQ(runs, 2);
}

TEST(KeyboardTest, OtherTrappedKeysNestInsideAHandler) {
  TestRun t;
  std::vector<std::string> log;
  t.pc.keyboard.Trap(scan::kF8, [&] {
    log.push_back("memo in");
    log.push_back(std::string("memo read ") + static_cast<char>(t.pc.keyboard.Read().ch));
    log.push_back("memo out");
  });
  t.pc.keyboard.Trap(scan::kF5, [&] {
    log.push_back("calc in");
    log.push_back(std::string("calc read ") + static_cast<char>(t.pc.keyboard.Read().ch));
    log.push_back("calc out");
  });
  t.Press(scan::kF8).Press(scan::kF5).Key('1').Key('2');
  t.RunUntilEnd([&] {
    for (;;) t.pc.keyboard.Read();
  });
  EXPECT_EQ(log, (std::vector<std::string>{"memo in", "calc in", "calc read 1", "calc out", "memo read 2",
                                           "memo out"}));
}

TEST(KeyboardTest, HandlerThatThrowsReleasesItsKey) {
  TestRun t;
  int runs = 0;
  t.pc.keyboard.Trap(scan::kF1, [&] {
    ++runs;
    throw Unwind();
  });
  t.Press(scan::kF1).Key('a').Press(scan::kF1).Key('b');
  std::string read;
  int unwound = 0;
  EXPECT_TRUE(t.RunUntilEnd([&] {
    for (;;) {
      try {
        for (;;) read += static_cast<char>(t.pc.keyboard.Read().ch);
      } catch (const Unwind&) {
        ++unwound;  // the main loop starts a new pass
      }
    }
  }));
  EXPECT_EQ(runs, 2);  // the key was live again after the first unwinding
  EXPECT_EQ(unwound, 2);
  EXPECT_EQ(read, "ab");
}

TEST(KeyboardTest, UnwindingThroughNestedHandlersReleasesEveryOne) {
  TestRun t;
  int calcRuns = 0;
  t.pc.keyboard.Trap(scan::kF1, [] { throw Unwind(); });
  t.pc.keyboard.Trap(scan::kF5, [&] {
    ++calcRuns;
    t.pc.keyboard.Read();  // F1 comes while the calculator waits
  });
  t.Press(scan::kF5).Press(scan::kF1).Press(scan::kF5).Key('z');
  EXPECT_THROW(t.pc.keyboard.Read(), Unwind);
  EXPECT_EQ(calcRuns, 1);
  t.RunUntilEnd([&] { t.pc.keyboard.Read(); });  // F5 opens again, reads 'z', the read waits on
  EXPECT_EQ(calcRuns, 2);
}

TEST(KeyboardTest, LiftedTrapForgetsItsPendingPress) {
  TestRun t;
  int runs = 0;
  t.pc.keyboard.Trap(scan::kF5, [&] { ++runs; });
  ASSERT_TRUE(t.pc.keyboard.Accept(ExtendedKey(scan::kF5), false));
  t.pc.keyboard.Trap(scan::kF5, nullptr);
  t.Key('r');
  EXPECT_EQ(t.pc.keyboard.Read().ch, 'r');
  EXPECT_EQ(runs, 0);
}

TEST(KeyboardTest, BufferHoldsFifteenKeysAndTheRestWaitWithoutLoss) {
  TestRun t;
  const std::string typed = "abcdefghijklmnopqrstuvwxyz";
  for (char c : typed) {
    EXPECT_TRUE(t.pc.keyboard.Accept(PlainKey(c), false) || t.pc.keyboard.Full());
  }
  EXPECT_EQ(t.pc.keyboard.Waiting(), Keyboard::kBufferSize);
  EXPECT_FALSE(t.pc.keyboard.Accept(PlainKey('!'), false));
  // Through the Pc: the host's keys wait there while the buffer is full.
  TestRun u;
  u.Type(typed);
  for (std::size_t i = 0; i < typed.size(); ++i) u.pc.Pump(0);
  EXPECT_EQ(u.pc.keyboard.Waiting(), Keyboard::kBufferSize);
  std::string read;
  u.RunUntilEnd([&] {
    for (;;) read += static_cast<char>(u.pc.keyboard.Read().ch);
  });
  EXPECT_EQ(read, typed);
}

TEST(KeyboardTest, KeyTextNeedsRoomForItsWholeText) {
  TestRun t;
  t.pc.keyboard.SetKeyText(scan::kF10, "@");
  for (int i = 0; i < Keyboard::kBufferSize; ++i) ASSERT_TRUE(t.pc.keyboard.Accept(PlainKey('a'), false));
  EXPECT_FALSE(t.pc.keyboard.Accept(ExtendedKey(scan::kF10), false));
}

TEST(KeyboardTest, AltDownTellsOfTheKeyTakenLast) {
  TestRun t;
  t.Alt('f').Key('f');
  EXPECT_EQ(t.pc.keyboard.Read(), ExtendedKey(0x21));
  EXPECT_TRUE(t.pc.keyboard.AltDown());
  EXPECT_EQ(t.pc.PeekByte(0x40, 0x17) & 0x08, 0x08);
  EXPECT_EQ(t.pc.keyboard.Read().ch, 'f');
  EXPECT_FALSE(t.pc.keyboard.AltDown());
}

TEST(KeyboardTest, BufferPointersCountTheWaitingKeys) {
  TestRun t;
  auto waiting = [&] {
    int head = t.pc.PeekByte(0x40, 0x1A) | t.pc.PeekByte(0x40, 0x1B) << 8;
    int tail = t.pc.PeekByte(0x40, 0x1C) | t.pc.PeekByte(0x40, 0x1D) << 8;
    int d = tail - head;
    if (d < 0) d += 32;
    return d / 2;
  };
  EXPECT_EQ(waiting(), 0);
  for (int round = 0; round < 3; ++round) {  // around the ring more than once
    for (int i = 0; i < Keyboard::kBufferSize; ++i) t.pc.keyboard.Accept(PlainKey('k'), false);
    EXPECT_EQ(waiting(), 15);
    for (int i = 0; i < 7; ++i) t.pc.keyboard.Read();
    EXPECT_EQ(waiting(), 8);
    for (int i = 0; i < 8; ++i) t.pc.keyboard.Read();
    EXPECT_EQ(waiting(), 0);
  }
}

// The calendar's way: its handler draws, waits for a key without taking it, and puts the screen
// back; the key then goes to the line being typed underneath.
TEST(KeyboardTest, HandlerThatWaitsLeavesItsKeyToTheInterruptedRead) {
  TestRun t;
  t.pc.keyboard.Trap(scan::kF6, [&] {
    t.pc.console.Locate(10, 1);
    t.pc.console.Print("CALENDAR");
    t.pc.keyboard.WaitForKey();
    t.pc.console.Locate(10, 1);
    t.pc.console.Print("        ");
    t.pc.console.Locate(1, 5);  // where the typing had got to
  });
  t.pc.console.Locate(1, 1);
  t.Type("ab").Press(scan::kF6).Advance(3000).ExpectRow(10, "CALENDAR").Type("c").Enter();
  std::string answer;
  EXPECT_FALSE(t.RunUntilEnd([&] { answer = t.pc.console.LineInput("> "); }));
  EXPECT_EQ(answer, "abc");
  EXPECT_EQ(t.ScreenText(10, 1, 8), "        ");
  EXPECT_EQ(t.ScreenText(1, 1, 5), "> abc");
}

TEST(KeyboardTest, WaitForKeyLeavesTheKey) {
  TestRun t;
  t.Advance(2000).Key('w');
  t.pc.keyboard.WaitForKey();
  EXPECT_GE(t.host.NowMs(), 2000);
  EXPECT_EQ(t.pc.keyboard.InKey(), "w");
}

// A warning drops what was typed before it: the buffer's keys, the keys held for a full buffer,
// those the host has taken in, a trapped key's press and a character the code page lacks. Mouse
// events still reach the driver, and a key typed afterwards is read.
TEST(KeyboardTest, DropTypeaheadDropsEveryKeyTypedSoFarAndNothingAfter) {
  TestRun t;
  int handled = 0;
  t.pc.keyboard.Trap(scan::kF5, [&] { ++handled; });
  t.Type("abcdefghijklmnopqrst").Press(scan::kF5);  // 20 keys: more than the buffer holds
  t.host.TypeUtf8("\u20ac").Mouse(3, 4, 0).Key('u');
  t.Advance(100).Key('z');
  for (int i = 0; i < 18; ++i) t.pc.Pump(0);  // 15 keys in the buffer, 3 held by the PC, the rest with the host
  ASSERT_EQ(t.pc.keyboard.Waiting(), Keyboard::kBufferSize);
  t.pc.keyboard.DropTypeahead();
  EXPECT_EQ(t.pc.keyboard.LookAhead(), std::nullopt);
  EXPECT_EQ(t.pc.mouse.PointerRow(), 3);
  EXPECT_EQ(t.pc.mouse.PointerCol(), 4);
  EXPECT_EQ(t.pc.keyboard.Read().ch, 'z');
  EXPECT_EQ(handled, 0);
  EXPECT_TRUE(t.host.Tones().empty());  // the dropped character is not refused aloud either
  EXPECT_EQ(t.host.NowMs(), 100);
}

// --- the suspend key ------------------------------------------------------------------------------

constexpr char kCtrlZ = '\x1a';
constexpr char kCtrlP = '\x10';

TEST(KeyboardSuspend, CtrlZIsAKeyUntilTheSystemTurnsTheSuspendOn) {
  TestRun t;
  t.Key(kCtrlZ);
  EXPECT_EQ(t.pc.keyboard.Read(), (KeyStroke{0x1A, 0x2C}));
  EXPECT_EQ(t.host.Suspends(), 0);
}

// The suspend comes when Ctrl+Z reaches the front of the buffer, at a call into the keyboard.
TEST(KeyboardSuspend, CtrlZSuspendsInItsTurn) {
  TestRun t;
  t.pc.keyboard.SuspendOnCtrlZ(true);
  t.Key('a').Key(kCtrlZ).Key('b');
  EXPECT_EQ(t.pc.keyboard.Read().ch, 'a');
  EXPECT_EQ(t.host.Suspends(), 0);
  EXPECT_EQ(t.pc.keyboard.Read().ch, 'b');
  EXPECT_EQ(t.host.Suspends(), 1);
}

// Ctrl+Z never arrives as a key: every way of reading goes on past it to the key behind.
TEST(KeyboardSuspend, EveryReadGoesOnPastCtrlZ) {
  const struct {
    const char* call;
    std::function<std::string(Keyboard&)> read;
  } reads[] = {
      {"Read", [](Keyboard& k) { return std::string(1, static_cast<char>(k.Read().ch)); }},
      {"InKey", [](Keyboard& k) { return k.InKey(); }},
      {"Peek", [](Keyboard& k) { return std::string(1, static_cast<char>(k.Peek().value_or(KeyStroke{}).ch)); }},
      {"Waiting", [](Keyboard& k) { return std::to_string(k.Waiting()); }},
  };
  for (const auto& r : reads) {
    TestRun t;
    t.pc.keyboard.SuspendOnCtrlZ(true);
    t.Key(kCtrlZ).Key('c');
    EXPECT_EQ(r.read(t.pc.keyboard), r.call == std::string("Waiting") ? "1" : "c") << r.call;
    EXPECT_EQ(t.host.Suspends(), 1) << r.call;
  }
}

// NextKeyLiteral, as the editor's Ctrl+P calls it: the key after it is delivered as it is, Ctrl+Z
// as character 26, also when both were already waiting in the buffer; the key after that suspends
// again.
TEST(KeyboardSuspend, TheNextKeyLiteralIsCtrlZItself) {
  for (const bool typedAhead : {false, true}) {
    SCOPED_TRACE(typedAhead ? "typed ahead" : "typed one by one");
    TestRun t;
    t.pc.keyboard.SuspendOnCtrlZ(true);
    t.Key(kCtrlP).Key(kCtrlZ).Key(kCtrlZ).Key('x');
    if (typedAhead) {
      t.pc.Pump(0);
      t.pc.Pump(0);
      ASSERT_EQ(t.pc.keyboard.BufferTail() - t.pc.keyboard.BufferHead(), 4);  // two keys wait
    }
    Keyboard& k = t.pc.keyboard;
    ASSERT_EQ(k.Read().ch, kCtrlP);
    k.NextKeyLiteral();
    EXPECT_EQ(k.Read(), (KeyStroke{0x1A, 0x2C}));
    EXPECT_EQ(t.host.Suspends(), 0);
    EXPECT_EQ(k.Read().ch, 'x');
    EXPECT_EQ(t.host.Suspends(), 1);
  }
}

// Ctrl+Z is no answer to a warning but a request of its own: dropping the keys typed ahead keeps
// it, in the buffer and from the host alike.
TEST(KeyboardSuspend, CtrlZTypedAheadOfAWarningStillSuspends) {
  TestRun t;
  t.pc.keyboard.SuspendOnCtrlZ(true);
  t.Key('a').Key(kCtrlZ).Key('b').Advance(100).Key('c');
  t.pc.keyboard.LookAhead();  // 'a' in the buffer; Ctrl+Z and 'b' still with the host
  t.pc.keyboard.DropTypeahead();
  EXPECT_EQ(t.pc.keyboard.Read().ch, 'c');
  EXPECT_EQ(t.host.Suspends(), 1);
}

TEST(KeyboardSuspend, TheLiteralKeyIsOnlyTheNextOne) {
  TestRun t;
  t.pc.keyboard.SuspendOnCtrlZ(true);
  t.Key('y').Key(kCtrlZ).Key('z');
  Keyboard& k = t.pc.keyboard;
  k.NextKeyLiteral();
  EXPECT_EQ(k.Read().ch, 'y');
  EXPECT_EQ(k.Read().ch, 'z');
  EXPECT_EQ(t.host.Suspends(), 1);
}

}  // namespace
}  // namespace corvane::testing
