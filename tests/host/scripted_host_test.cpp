// The scripted host: virtual time, script order, checks on the presented frame, the end of script.
#include "host/scripted_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace corvane {
namespace {

// Each chained call appends one item to the script, and each WaitEvent call hands over one of
// them. A timeout of 0 is enough here because no item has a delay. Asking again after the last
// item throws instead of returning an empty result, so an empty result can only mean that nothing
// is due yet.
TEST(ScriptedHostTest, DeliversEventsInOrderOneACall) {
  ScriptedHost host;
  host.Key('a').Extended(scan::kF5).Alt('x').Mouse(2, 3, 1);
  auto e1 = host.WaitEvent(0);
  ASSERT_TRUE(e1);
  EXPECT_EQ(e1->key, PlainKey('a'));
  auto e2 = host.WaitEvent(0);
  EXPECT_EQ(e2->key, ExtendedKey(scan::kF5));
  auto e3 = host.WaitEvent(0);
  EXPECT_EQ(e3->key, AltKey('x'));
  EXPECT_TRUE(e3->alt);
  auto e4 = host.WaitEvent(0);
  ASSERT_EQ(e4->kind, HostEvent::Kind::Mouse);
  EXPECT_EQ(e4->mouse.row, 2);
  EXPECT_EQ(e4->mouse.col, 3);
  EXPECT_EQ(e4->mouse.buttons, 1);
  EXPECT_TRUE(host.ScriptDone());
  EXPECT_THROW(host.WaitEvent(0), EndOfScript);
}

TEST(ScriptedHostTest, TypeUtf8DecodesAsTheTerminalDoes) {
  ScriptedHost host;
  // Four events come out: U+00E9 is code 0x82 in code page 437, U+20AC has no code there, the a is
  // a plain key, and the byte 0xFF can never occur in UTF-8.
  host.TypeUtf8("\u00E9\u20AC" "a\xff");
  const auto e = host.WaitEvent(0);
  EXPECT_EQ(e->kind, HostEvent::Kind::Key);
  EXPECT_EQ(e->key, (KeyStroke{0x82, 0}));
  EXPECT_EQ(host.WaitEvent(0)->kind, HostEvent::Kind::Unrepresentable);
  EXPECT_EQ(host.WaitEvent(0)->key, PlainKey('a'));
  EXPECT_EQ(host.WaitEvent(0)->kind, HostEvent::Kind::Unrepresentable);  // not UTF-8 at all
  EXPECT_TRUE(host.ScriptDone());
}

// The b is due at 7000 ms. A wait of 5000 from time 0 ends at 5000 with nothing; the next one
// could run to 10000 but stops at 7000, when the key falls due.
TEST(ScriptedHostTest, AfterMakesLaterItemsDueLaterAndWaitsRunVirtualTime) {
  ScriptedHost host;
  host.Key('a').After(7000).Key('b');
  EXPECT_TRUE(host.WaitEvent(0));
  EXPECT_FALSE(host.WaitEvent(0));  // not due: looking costs no time
  EXPECT_EQ(host.NowMs(), 0);
  EXPECT_FALSE(host.WaitEvent(5000));  // the whole timeout passes
  EXPECT_EQ(host.NowMs(), 5000);
  auto b = host.WaitEvent(5000);  // due within the timeout: time runs to it
  ASSERT_TRUE(b);
  EXPECT_EQ(b->key.ch, 'b');
  EXPECT_EQ(host.NowMs(), 7000);
  host.Sleep(300);
  EXPECT_EQ(host.NowMs(), 7300);
}

// The keys are due at 100 and 200, so both are overdue after the sleep. If the second delay
// counted from the moment the first key was taken, b would be due at 1100 and the second wait
// would return nothing.
TEST(ScriptedHostTest, AfterCountsFromThePreviousItemNotFromNow) {
  ScriptedHost host;
  host.After(100).Key('a').After(100).Key('b');
  host.Sleep(1000);
  EXPECT_EQ(host.WaitEvent(0)->key.ch, 'a');
  EXPECT_EQ(host.WaitEvent(0)->key.ch, 'b');
  EXPECT_EQ(host.NowMs(), 1000);
}

TEST(ScriptedHostTest, ChecksRunAtTheNextRequestForInputOnTheFrameLastPresented) {
  ScriptedHost host;
  std::vector<std::string> seen;
  // The check sits between the two keys and runs inside a later WaitEvent. It holds seen by
  // reference, so seen must still exist at that point.
  host.Key('a').Check([&](const Frame& f) { seen.push_back(std::string(1, static_cast<char>(CellChar(f.cells[0])))); });
  host.Key('b');
  Frame frame;
  frame.cells[0] = MakeCell('1', 7);
  host.Present(frame);
  ASSERT_TRUE(host.WaitEvent(0));  // 'a'; the check is not yet run
  EXPECT_TRUE(seen.empty());
  frame.cells[0] = MakeCell('2', 7);
  host.Present(frame);
  // Changing the local frame must not reach the host: the check and Row both still give 2, because
  // they work on what Present was handed.
  frame.cells[0] = MakeCell('3', 7);  // drawn but not presented
  EXPECT_EQ(host.WaitEvent(0)->key.ch, 'b');
  EXPECT_EQ(seen, (std::vector<std::string>{"2"}));
  EXPECT_EQ(host.Row(0).substr(0, 1), "2");
  EXPECT_EQ(host.PresentCount(), 2);
}

TEST(ScriptedHostTest, AFinalCheckRunsBeforeTheEndOfScript) {
  ScriptedHost host;
  bool ran = false;
  host.After(500).Check([&](const Frame&) { ran = true; });
  EXPECT_FALSE(host.WaitEvent(100));
  EXPECT_FALSE(ran);
  // This wait covers 100 to 1100, so the check due at 500 runs within it. Nothing is left after
  // that and the throw follows at once, leaving the clock at 500 and not at 1100.
  EXPECT_THROW(host.WaitEvent(1000), EndOfScript);
  EXPECT_TRUE(ran);
  EXPECT_EQ(host.NowMs(), 500);
}

TEST(ScriptedHostTest, LocalTimeRunsOnFromItsBase) {
  ScriptedHost host;
  // 45 seconds after 23:59:30 is 00:00:15, and the carry runs through minute, hour, day, month and
  // year.
  host.SetLocal({.year = 1999, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 30});
  host.Sleep(45000);
  const LocalTime t = host.Local();
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 15);
  // The virtual clock already stands at 45000 ms here, so the new base has to count from now and
  // not from time 0.
  host.SetLocal({.year = 2024, .month = 2, .day = 28, .hour = 12});
  host.Sleep(24 * 3600 * 1000);
  EXPECT_EQ(host.Local().month, 2);  // a leap year
  EXPECT_EQ(host.Local().day, 29);
}

TEST(ScriptedHostTest, TonesAndPrinterAndSerialRecords) {
  ScriptedHost host;
  host.Sleep(10);
  host.Tone(440, 125);
  // The last number is the virtual time at which the tone was asked for, 10 ms after the start.
  EXPECT_EQ(host.Tones(), (std::vector<RecordedTone>{{440, 125, 10}}));
  EXPECT_EQ(host.PrinterStatus(0), printer_status::kReady);
  // One more byte gets through on this port; the write after it returns the given status and its
  // byte stays out of the record.
  host.FailPrinterAfter(0, 1, printer_status::kPaperOut | printer_status::kSelected);
  EXPECT_EQ(host.PrinterWrite(0, 'a'), printer_status::kReady);
  EXPECT_EQ(host.PrinterWrite(0, 'b'), printer_status::kPaperOut | printer_status::kSelected);
  EXPECT_EQ(host.PrinterBytes(0), "a");
  host.PrinterEndJob(0);
  EXPECT_EQ(host.PrinterJobsEnded(0), 1);
  EXPECT_EQ(host.PrinterJobsEnded(1), 0);
  EXPECT_TRUE(host.SerialOpen(1, SerialSettings{}));
  EXPECT_TRUE(host.SerialWrite(1, "AT"));
  EXPECT_EQ(host.SerialBytes(1), "AT");
  EXPECT_EQ(host.SerialBytes(0), "");
}

TEST(ScriptedHostTest, PrinterDestinationWritesToARealFile) {
  ScriptedHost host;
  const std::string path = ::testing::TempDir() + "corvane-scripted-lpt.txt";
  // A file left by an earlier run must not mix with, or pass for, what this run writes.
  std::remove(path.c_str());
  host.SetPrinterDestination(0, path);
  // Byte 0xEC is the infinity sign in code page 437 and reaches the file as UTF-8, while CR and LF
  // pass unchanged.
  for (char c : std::string("Hi \xEC\r\n")) host.PrinterWrite(0, static_cast<std::uint8_t>(c));
  host.PrinterEndJob(0);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_EQ(std::string(buf, n), "Hi ∞\r\n");
  EXPECT_EQ(host.PrinterBytes(0), "");  // went to the file, not to the record
}

// A pseudo-terminal stands in for the modem's port: what the run sends arrives at its master side.
TEST(ScriptedHostTest, SerialDeviceSendsToARealLine) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The slave side can be opened only after grantpt and unlockpt, so both come before the host is
  // given its name.
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const char* slave = ptsname(master);
  ASSERT_NE(slave, nullptr);
  ScriptedHost host;
  host.SetSerialDevice(0, slave);
  ASSERT_TRUE(host.SerialOpen(0, SerialSettings{.baud = 1200, .parity = 'N', .dataBits = 8, .stopBits = 1}));
  EXPECT_TRUE(host.SerialIsOpen(0));
  EXPECT_TRUE(host.SerialWrite(0, "ATDT5551234\r"));
  std::string got;
  pollfd p{master, POLLIN, 0};
  // The command is 12 bytes long and may arrive in pieces. The 2000 ms limit turns lost bytes into
  // a failed comparison instead of a hang.
  while (got.size() < 12 && poll(&p, 1, 2000) > 0) {
    char buf[64];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, "ATDT5551234\r");
  EXPECT_EQ(host.SerialBytes(0), "");  // sent to the line, not recorded
  host.SerialClose(0);
  EXPECT_FALSE(host.SerialIsOpen(0));
  close(master);
}

TEST(ScriptedHostTest, SerialDeviceThatCannotOpenFails) {
  ScriptedHost host;
  host.SetSerialDevice(1, "/nonexistent/ttyS9");
  EXPECT_FALSE(host.SerialOpen(1, SerialSettings{}));
  EXPECT_FALSE(host.SerialWrite(1, "x"));
}

}  // namespace
}  // namespace corvane
