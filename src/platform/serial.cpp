// The serial ports, passed to the host's devices.
#include "platform/serial.h"

#include "platform/pc.h"

namespace corvane {

// Each of these may wait on the line (the modem's signals at the open, a full output queue, the
// queue draining at the close), so the screen is shown first.
bool SerialPorts::Open(int port, const SerialSettings& settings) {
  pc_.PresentBeforeBlocking();
  return pc_.host().SerialOpen(port, settings);
}

bool SerialPorts::Write(int port, std::string_view bytes) {
  pc_.PresentBeforeBlocking();
  return pc_.host().SerialWrite(port, bytes);
}

void SerialPorts::Close(int port) {
  pc_.PresentBeforeBlocking();
  pc_.host().SerialClose(port);
}

}  // namespace corvane
