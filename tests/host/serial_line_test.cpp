// The serial line on a pseudo-terminal: settings applied, bytes through unchanged.
#include "host/serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace corvane {
namespace {

class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    path_ = name;
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  // What has arrived on the far side, waiting briefly for the first bytes.
  std::string Received() {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, got.empty() ? 2000 : 50) > 0) {
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  termios Modes() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
};

TEST_F(SerialLineTest, BytesGoOutUnchanged) {
  SerialLine line;
  ASSERT_TRUE(line.Open(path_, {.baud = 300, .parity = 'N', .dataBits = 8, .stopBits = 1}));
  EXPECT_TRUE(line.IsOpen());
  EXPECT_TRUE(line.Write("atdt555-1234\r\r\n"));
  EXPECT_TRUE(line.Write("+++\r\n"));
  // Raw: no line-end translation on the way out.
  EXPECT_EQ(Received(), "atdt555-1234\r\r\n+++\r\n");
  line.Close();
  EXPECT_FALSE(line.IsOpen());
  EXPECT_FALSE(line.Write("x"));
}

// A pseudo-terminal keeps the speed and the stop bits it is given but always runs at 8 data bits
// without parity, so those two cannot be seen here.
TEST_F(SerialLineTest, SettingsAreApplied) {
  const struct {
    SerialSettings settings;
    speed_t speed;
    bool twoStops;
  } cases[] = {
      {{300, 'N', 8, 1}, B300, false},
      {{1200, 'E', 7, 1}, B1200, false},
      {{9600, 'O', 7, 2}, B9600, true},
      {{2400, 'N', 8, 2}, B2400, true},
  };
  for (const auto& c : cases) {
    SerialLine line;
    ASSERT_TRUE(line.Open(path_, c.settings)) << c.settings.baud;
    const termios t = Modes();
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.settings.baud;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops) << c.settings.baud;
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.settings.baud;
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << c.settings.baud;
  }
}

TEST_F(SerialLineTest, OpenFailsForMissingDevicesOddSettingsAndNonTerminals) {
  SerialLine line;
  EXPECT_FALSE(line.Open("/nonexistent/ttyS9", {}));
  EXPECT_FALSE(line.Open(path_, {.baud = 1234}));
  EXPECT_FALSE(line.Open(path_, {.parity = 'X'}));
  EXPECT_FALSE(line.Open(path_, {.dataBits = 9}));
  EXPECT_FALSE(line.Open("/dev/null", {}));  // no terminal settings to apply
  EXPECT_FALSE(line.IsOpen());
}

}  // namespace
}  // namespace corvane
