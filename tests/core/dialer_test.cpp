// The dialer: the two boxes, the waits, the bytes on the line, and a port that does not open. The
// last test reads the bytes from the other side of a pseudo-terminal.
#include "core/dialer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "support/card_run_fixture.h"
#include "widgets/msg_box.h"

namespace corvane::testing {
namespace {

const std::string kNumber = "555-0100      ";  // a 14-character card field

class DialerTest : public CardRunTest {
 protected:
  bool DialIt(std::string_view number = kNumber, int port = 0, int mode = 0) {
    return Do([&] { Dial(run.sv, number, port, mode, run.sv.colourScheme); });
  }
};

TEST_F(DialerTest, DialsWaitsAsksForTheHandsetAndHangsUp) {
  pc.console.Color(14, 2);
  pc.console.Cls();
  const auto before = pc.video.PageCells(0);
  Frame dialling{}, handset{};
  host.Check([&](const Frame&) { dialling = Now(); });
  host.After(6900).Check([&](const Frame&) { EXPECT_TRUE(FrameHas(Now(), "DIALING")) << "the 7-second wait is not over"; });
  host.After(200).Check([&](const Frame&) { handset = Now(); });
  host.Key('x');
  host.After(2000).Check([](const Frame&) {});
  ASSERT_TRUE(DialIt());

  EXPECT_EQ(FrameRow(dialling, 5).substr(17, 1), "\xC9");
  EXPECT_EQ(FrameRow(dialling, 6).substr(19, 40), "DIALING 555-0100      ...Please Wait... ");
  EXPECT_EQ(FrameRow(dialling, 7).substr(17, 1), "\xC8");
  EXPECT_EQ(CellAttr(dialling.cells[5 * 80 + 19]), run.sv.colourScheme.BoxTextAttr);
  EXPECT_EQ(FrameRow(dialling, 8), std::string(80, ' '));  // below the shadow row, the screen as it was
  EXPECT_FALSE(dialling.cursorVisible);

  // The handset box opens on the row where the dialling box left the cursor.
  EXPECT_FALSE(FrameHas(handset, "DIALING"));
  EXPECT_EQ(FrameRow(handset, 5), std::string(80, ' '));
  EXPECT_EQ(FrameRow(handset, 7).substr(17, 1), "\xC9");
  EXPECT_EQ(FrameRow(handset, 8).substr(19, 39), "PICK UP PHONE HANDSET... Then Press 'H'");
  EXPECT_EQ(FrameRow(handset, 9).substr(19, 26), "to Hang-up modem and talk.");
  EXPECT_EQ(FrameRow(handset, 10).substr(17, 1), "\xC8");

  EXPECT_EQ(host.SerialBytes(0), "atdt555-0100      \r\r\n+++\r\nATH\r\r\n");
  EXPECT_FALSE(host.SerialIsOpen(0));
  EXPECT_NEAR(host.NowMs(), 7100 + 1000, 20);  // the key at 7.1 s, then the 1-second wait
  EXPECT_EQ(pc.video.PageCells(0), before);
}

TEST_F(DialerTest, AKeyInTheDialWaitAlsoAnswersTheHandsetPrompt) {
  host.After(2000).Key('h');
  host.After(3000).Check([](const Frame&) {});
  ASSERT_TRUE(DialIt());
  EXPECT_EQ(host.SerialBytes(0), "atdt555-0100      \r\r\n+++\r\nATH\r\r\n");
  EXPECT_NEAR(host.NowMs(), 2000 + 1000, 20);
}

TEST_F(DialerTest, AKeyInTheEscapeWaitShortensItAndIsLeftWaiting) {
  host.After(7000).Key('h').Key('q');
  ASSERT_TRUE(DialIt());
  EXPECT_EQ(host.SerialBytes(0), "atdt555-0100      \r\r\n+++\r\nATH\r\r\n");
  EXPECT_EQ(host.NowMs(), 7000);
  EXPECT_EQ(pc.keyboard.InKey(), "q");
}

struct ModeCase {
  const char* name;
  int port;
  int mode;
  int line;  // the host port the bytes must reach
  std::string command;
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
};

class DialModeTest : public DialerTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DialModeTest, SendsTheDialCommandOfTheModeOnThePort) {
  const ModeCase& c = GetParam();
  host.Key('h');
  host.After(2000).Check([](const Frame&) {});
  ASSERT_TRUE(DialIt(kNumber, c.port, c.mode));
  EXPECT_EQ(host.SerialBytes(c.line), c.command + kNumber + "\r\r\n+++\r\nATH\r\r\n");
  EXPECT_EQ(host.SerialBytes(1 - c.line), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, DialModeTest,
                         ::testing::Values(ModeCase{"ToneOnCom1", 0, 0, 0, "atdt"},
                                           ModeCase{"PulseFlagMinusOne", 0, -1, 0, "atd"},
                                           ModeCase{"AnyOtherFlagIsTone", 0, 5, 0, "atdt"},
                                           ModeCase{"AnyOtherPortIsCom2", 7, 0, 1, "atdt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a modem the dialer says so, instead of pretending to dial and asking for the handset.
TEST_F(DialerTest, NoModemIsReportedAndNothingIsPretended) {
  host.SetSerialPresent(0, false);
  pc.console.Cls();
  const auto before = pc.video.PageCells(0);
  std::string seen;
  NoteScreen(seen);
  host.After(100).Key(' ');
  ASSERT_TRUE(DialIt());
  EXPECT_NE(seen.find("No modem answers on COM1"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("PICK UP PHONE HANDSET"), std::string::npos);
  EXPECT_EQ(seen.find("DIALING"), std::string::npos);
  EXPECT_EQ(host.NowMs(), 100);  // the key took the box away: no 7-second wait for a call that is not happening
  EXPECT_EQ(host.SerialBytes(0), "");
  EXPECT_EQ(pc.video.PageCells(0), before);
  EXPECT_TRUE(host.ScriptDone());
}

// A pseudo-terminal stands in for the modem's serial line: what the dialer wrote is read from the
// master side, byte for byte.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name != nullptr) slave_ = name;
    // Keep one slave descriptor open so that the line stays up between the dialer's open and close.
    keep_ = open(slave_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (keep_ >= 0) close(keep_);
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& SlavePath() const { return slave_; }
  // Hangs the line up: writes on the slave side fail from now on.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // The line settings the last opener left on the device.
  termios Settings() const {
    termios t{};
    tcgetattr(keep_, &t);
    return t;
  }
  // Everything written to the slave so far.
  std::string ReadAll() {
    std::string bytes;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0 || (p.revents & POLLIN) == 0) break;
      char buf[256];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  int master_ = -1;
  int keep_ = -1;
  std::string slave_;
};

TEST_F(DialerTest, TheExactBytesReachARealSerialLine) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.SlavePath().empty());
  host.SetSerialDevice(0, pty.SlavePath());
  host.After(500).Key('h');
  host.After(2000).Check([](const Frame&) {});
  ASSERT_TRUE(DialIt("(555) 010-0199"));
  EXPECT_EQ(pty.ReadAll(), "atdt(555) 010-0199\r\r\n+++\r\nATH\r\r\n");
  // 300 bit/s, no parity, 8 data bits, 1 stop bit, and the bytes as written.
  const termios t = pty.Settings();
  EXPECT_EQ(cfgetospeed(&t), B300);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

// The line goes dead while the user picks up the handset: the hang-up commands do not go out, and
// the user is told that the modem may still hold the line.
TEST_F(DialerTest, AHangUpThatDoesNotGoOutIsReported) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.SlavePath().empty());
  host.SetSerialDevice(0, pty.SlavePath());
  std::string seen;
  host.After(7500).Check([&](const Frame&) {
    EXPECT_EQ(pty.ReadAll(), "atdt555-0100      \r\r\n");
    pty.CloseMaster();
  });
  host.Key('h');
  NoteScreen(seen, 1500);
  host.Key(' ');
  ASSERT_TRUE(DialIt());
  EXPECT_NE(seen.find("The modem on COM1 did not take the"), std::string::npos) << seen;
  EXPECT_FALSE(host.SerialIsOpen(0));
  EXPECT_TRUE(host.ScriptDone());
}

}  // namespace
}  // namespace corvane::testing
