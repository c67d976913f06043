// A serial device for the modem: write-only, raw, at the port's settings.
//
// The open never blocks on the carrier (O_NONBLOCK for the open itself, CLOCAL afterwards); writes
// then block normally. Where the device reports its modem lines (TIOCMGET works), the open waits
// for clear-to-send and data-set-ready together, up to the given time; a pseudo-terminal has no
// modem lines and is used as it is.
#include "host/serial_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace corvane {

namespace {

// The termios speed for a rate in bits a second; B0 for a rate the line cannot run at.
speed_t SpeedOf(int baud) {
  switch (baud) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

bool Configure(int fd, const SerialSettings& s) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  const speed_t speed = SpeedOf(s.baud);
  if (speed == B0) return false;
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: return false;
  }
  if (s.parity == 'E' || s.parity == 'e') t.c_cflag |= PARENB;
  else if (s.parity == 'O' || s.parity == 'o') t.c_cflag |= PARENB | PARODD;
  else if (s.parity != 'N' && s.parity != 'n') return false;
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  else if (s.stopBits != 1) return false;
  t.c_cflag |= CLOCAL | CREAD;
  if (cfsetospeed(&t, speed) != 0 || cfsetispeed(&t, speed) != 0) return false;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Waits for CTS and DSR where the device has modem lines. True when they are up or not reported.
bool WaitForModem(int fd, int waitMs) {
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return true;  // no modem lines: a pseudo-terminal
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  constexpr int kWanted = TIOCM_CTS | TIOCM_DSR;
  while ((lines & kWanted) != kWanted) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ioctl(fd, TIOCMGET, &lines) != 0) return false;
  }
  return true;
}

}  // namespace

SerialLine::~SerialLine() { Close(); }

bool SerialLine::Open(const std::string& path, const SerialSettings& settings, int modemWaitMs) {
  Close();
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !Configure(fd, settings) ||
      !WaitForModem(fd, modemWaitMs)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool SerialLine::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  while (tcdrain(fd_) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void SerialLine::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace corvane
