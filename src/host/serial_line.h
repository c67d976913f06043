// A serial device on the host, opened write-only for the modem: termios settings, and a wait for the
// modem's clear-to-send and data-set-ready where the device reports modem lines (a pseudo-terminal
// does not, and the tests use one to read what was sent).
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"

namespace corvane {

class SerialLine {
 public:
  SerialLine() = default;
  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // False when the device cannot be opened or set, or the modem lines do not come up in time.
  bool Open(const std::string& path, const SerialSettings& settings, int modemWaitMs = 2000);
  bool Write(std::string_view bytes);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace corvane
