// The serial ports, used as write-only character devices.
#pragma once

#include <string_view>

#include "platform/host.h"

namespace corvane {

class Pc;

class SerialPorts {
 public:
  explicit SerialPorts(Pc& pc) : pc_(pc) {}

  // port 0 = COM1. False when there is no device or the modem does not answer.
  bool Open(int port, const SerialSettings& settings);
  bool Write(int port, std::string_view bytes);
  void Close(int port);

 private:
  Pc& pc_;
};

}  // namespace corvane
