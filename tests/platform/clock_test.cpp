// The clock, the speaker and the printer on virtual time and the scripted host's records.
#include <gtest/gtest.h>

#include "support/test_run.h"

namespace corvane::testing {
namespace {

// Runs the tick counter, speaker, printer and serial ports against a scripted host that keeps
// virtual milliseconds and records what reaches the devices. Each test builds its own TestRun, so
// time starts at 0 with empty records. Calls go in through t.pc and the results are mostly read
// back from t.host; sleeps, waits and tones all advance the same clock, so their order decides the
// expected times.
TEST(ClockTest, TicksRunAt18Point2ASecondOfHostTime) {
  TestRun t;
  EXPECT_EQ(t.pc.clock.Ticks(), 0u);
  // A tick is about 54.925 ms, so 54 ms fall just short of the first one and the next millisecond
  // completes it.
  t.host.Sleep(54);
  EXPECT_EQ(t.pc.clock.Ticks(), 0u);
  t.host.Sleep(1);
  EXPECT_EQ(t.pc.clock.Ticks(), 1u);
  t.host.Sleep(10000 - 55);
  EXPECT_EQ(t.pc.clock.Ticks(), 182u);
  t.host.Sleep(3600 * 1000 - 10000);
  EXPECT_EQ(t.pc.clock.Ticks(), 65543u);  // an hour
  // The counter is also readable at 40:6C, low byte first: 65543 is 0x10007, so the three bytes
  // are 0x07, 0x00 and 0x01.
  EXPECT_EQ(t.pc.PeekByte(0x40, 0x6C), 65543u & 0xFF);
  EXPECT_EQ(t.pc.PeekByte(0x40, 0x6D), 65543u >> 8 & 0xFF);
  EXPECT_EQ(t.pc.PeekByte(0x40, 0x6E), 1);
}

TEST(ClockTest, WaitTickEndsWhenTheCounterChanges) {
  TestRun t;
  t.host.Sleep(30);
  t.pc.clock.WaitTick();  // the first change may come after less than a tick
  EXPECT_EQ(t.pc.clock.Ticks(), 1u);
  EXPECT_EQ(t.host.NowMs(), 55);
  // The waits aim at tick boundaries, not at a fixed length: 18 waits of 55 ms after 55 would end
  // at 1045, not 1044.
  for (int i = 0; i < 18; ++i) t.pc.clock.WaitTick();
  EXPECT_EQ(t.pc.clock.Ticks(), 19u);
  EXPECT_EQ(t.host.NowMs(), 1044);  // 19 ticks of 54.925 ms, rounded up
}

TEST(ClockTest, PausePresentsAndLetsTimePassWithoutAskingForInput) {
  TestRun t;
  t.pc.console.Print("shown");
  const int before = t.host.PresentCount();
  t.pc.clock.Pause(7000);  // an empty script does not end the run here: no input is asked for
  EXPECT_EQ(t.host.NowMs(), 7000);
  EXPECT_GT(t.host.PresentCount(), before);
  EXPECT_EQ(t.RowText(1).substr(0, 5), "shown");
}

TEST(SpeakerTest, TonesGoToTheHostAndTheirTimePasses) {
  TestRun t;
  t.pc.speaker.Tone(440, 200);
  t.pc.speaker.Rest(50);
  t.pc.speaker.Tone(880, 0);  // no length: nothing
  ASSERT_EQ(t.host.Tones().size(), 1u);
  EXPECT_EQ(t.host.Tones()[0], (RecordedTone{440, 200, 0}));
  EXPECT_EQ(t.host.NowMs(), 250);
}

TEST(SpeakerTest, ToneTicksLastsWholeTicks) {
  TestRun t;
  t.pc.clock.WaitTick();  // on a tick boundary, as the sound player starts
  const std::int64_t start = t.host.NowMs();
  t.pc.speaker.ToneTicks(100, 5);
  t.pc.speaker.ToneTicks(200, 1);
  ASSERT_EQ(t.host.Tones().size(), 2u);
  EXPECT_EQ(t.host.Tones()[0].hz, 100);
  EXPECT_NEAR(t.host.Tones()[0].ms, 5 * 54.925, 1.0);
  EXPECT_EQ(t.host.Tones()[1].at, t.host.Tones()[0].at + t.host.Tones()[0].ms);
  // One tick comes from WaitTick, then five and one from the tones.
  EXPECT_EQ(t.pc.clock.Ticks(), 7u);
  EXPECT_GE(t.host.NowMs() - start, 6 * 54);
}

TEST(PrinterTest, PrintTextSendsBytesAndStopsAtTheFirstNotReadyStatus) {
  TestRun t;
  EXPECT_TRUE(t.pc.printer.PrintText(0, "abc\r\n"));
  EXPECT_EQ(t.host.PrinterBytes(0), "abc\r\n");
  // The printer takes two more bytes before it fails: w and x are recorded, y is refused and z is
  // not sent.
  t.host.FailPrinterAfter(0, 2, printer_status::kSelected | printer_status::kPaperOut);
  EXPECT_FALSE(t.pc.printer.PrintText(0, "wxyz"));
  EXPECT_EQ(t.host.PrinterBytes(0), "abc\r\nwx");
  EXPECT_EQ(t.pc.printer.Status(0), printer_status::kSelected | printer_status::kPaperOut);
  t.host.SetPrinterStatus(0, printer_status::kReady | printer_status::kAck);  // acknowledge is no matter
  EXPECT_TRUE(t.pc.printer.PrintText(0, "!"));
  t.pc.printer.EndJob(0);
  EXPECT_EQ(t.host.PrinterJobsEnded(0), 1);
  EXPECT_EQ(t.host.PrinterBytes(1), "");
}

TEST(PrinterTest, AnOffPrinterTakesNothing) {
  TestRun t;
  t.host.SetPrinterStatus(0, printer_status::kTimeOut | printer_status::kIoError);
  EXPECT_EQ(t.pc.printer.PrintChar(0, ' '), printer_status::kTimeOut | printer_status::kIoError);
  EXPECT_FALSE(t.pc.printer.PrintText(0, "x"));
  EXPECT_EQ(t.host.PrinterBytes(0), "");
}

TEST(SerialTest, PortsRecordWhatIsWrittenWhileOpen) {
  TestRun t;
  // A write to a closed port returns false and leaves no trace, so the record, still readable
  // after Close, holds neither early nor late.
  EXPECT_FALSE(t.pc.serial.Write(0, "early"));
  ASSERT_TRUE(t.pc.serial.Open(0, SerialSettings{}));
  EXPECT_TRUE(t.host.SerialIsOpen(0));
  EXPECT_TRUE(t.pc.serial.Write(0, "ATDT555\r"));
  t.pc.serial.Close(0);
  EXPECT_FALSE(t.host.SerialIsOpen(0));
  EXPECT_FALSE(t.pc.serial.Write(0, "late"));
  EXPECT_EQ(t.host.SerialBytes(0), "ATDT555\r");
  t.host.SetSerialPresent(1, false);
  EXPECT_FALSE(t.pc.serial.Open(1, SerialSettings{}));
}

}  // namespace
}  // namespace corvane::testing
