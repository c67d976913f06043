// The serial ports, passed to the host's devices.
#include "platform/serial.h"

#include "platform/pc.h"

namespace corvane {

bool SerialPorts::Open(int port, const SerialSettings& settings) { return pc_.host().SerialOpen(port, settings); }

bool SerialPorts::Write(int port, std::string_view bytes) { return pc_.host().SerialWrite(port, bytes); }

void SerialPorts::Close(int port) { pc_.host().SerialClose(port); }

}  // namespace corvane
