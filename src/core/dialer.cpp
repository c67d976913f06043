#include "core/dialer.h"

#include <string>

#include "core/key_pause.h"
#include "services/services.h"
#include "widgets/msg_box.h"

namespace corvane {
namespace {

constexpr int kBoxWidth = 40;
constexpr int kBoxRow = 5;
constexpr int kBoxColumn = 10;
constexpr std::int64_t kDialWaitMs = 7000;
constexpr std::int64_t kEscapeWaitMs = 1000;
// The device strings leave the speed empty, so the driver's defaults apply: 300 bit/s, 8N1.
constexpr SerialSettings kModemSettings{.baud = 300, .parity = 'N', .dataBits = 8, .stopBits = 1};
// Every command goes out as one line of output, which the port ends with CR LF.
constexpr std::string_view kLineEnd = "\r\n";

// The port is closed on every way out, the help key's unwinding included.
class OpenPort {
 public:
  OpenPort(SerialPorts& ports, int port) : ports_(ports), port_(port), open_(ports.Open(port, kModemSettings)) {}
  ~OpenPort() { Close(); }
  OpenPort(const OpenPort&) = delete;
  OpenPort& operator=(const OpenPort&) = delete;

  bool IsOpen() const { return open_; }
  bool WriteLine(std::string_view text) { return open_ && ports_.Write(port_, std::string(text) + std::string(kLineEnd)); }
  void Close() {
    if (open_) ports_.Close(port_);
    open_ = false;
  }

 private:
  SerialPorts& ports_;
  int port_;
  bool open_;
};

void Notice(Services& sv, std::string_view text, const ColourScheme& colours) {
  sv.pc.console.Locate(kBoxRow, kBoxColumn, false);
  MsgBoxUntilKey(sv, text, kBoxWidth, colours);
}

}  // namespace

void Dial(Services& sv, std::string_view number, int port, int dialMode, const ColourScheme& colours) {
  const int com = port == 0 ? 0 : 1;
  const std::string portName = com == 0 ? "COM1" : "COM2";
  OpenPort line(sv.pc.serial, com);
  if (!line.IsOpen()) {
    Notice(sv, "No modem answers on " + portName + ": the number was not dialed. Press any key.", colours);
    return;
  }

  MsgBoxState box;
  sv.pc.console.Locate(kBoxRow, kBoxColumn, false);
  MsgBox(sv, box, "DIALING " + std::string(number) + "...Please Wait...", kBoxWidth, colours);
  const std::string command = (dialMode == -1 ? "atd" : "atdt") + std::string(number) + "\r";
  if (!line.WriteLine(command)) {
    line.Close();
    MsgBox(sv, box, "", kBoxWidth, colours);
    Notice(sv, "The modem on " + portName + " did not take the dial command. Press any key.", colours);
    return;
  }
  PauseUntilKey(sv.pc, kDialWaitMs);
  MsgBox(sv, box, "", kBoxWidth, colours);

  // The handset box opens where the dialling box left the cursor: on its bottom frame.
  MsgBox(sv, box, "PICK UP PHONE HANDSET... Then Press 'H' to Hang-up modem and talk.", kBoxWidth, colours);
  sv.pc.keyboard.Read();
  bool hungUp = line.WriteLine("+++");
  PauseUntilKey(sv.pc, kEscapeWaitMs);
  hungUp = line.WriteLine("ATH\r") && hungUp;
  line.Close();
  MsgBox(sv, box, "", kBoxWidth, colours);
  if (!hungUp) Notice(sv, "The modem on " + portName + " did not take the hang-up command. Press any key.", colours);
}

}  // namespace corvane
