// The phone dialer: Hayes commands to a modem on a serial port, written only, never read.
//
// On the line, for a 14-character number: "atdt" (or "atd"), the number, CR, then the port's line
// end CR LF; later "+++" CR LF to reach command mode, and "ATH" CR CR LF to hang up.
#pragma once

#include <string_view>

namespace corvane {

struct Services;
struct ColourScheme;

// Dials number on COM1 (port 0) or COM2 (any other port) at 300 bit/s, no parity, 8 data bits,
// 1 stop bit; dialMode -1 sends "atd", anything else "atdt". Shows "DIALING ..." for up to 7 seconds
// (a key ends the wait and is left waiting), then asks the user to pick up the handset; the next key
// makes the modem hang up. When the port does not open or a command does not go out, the user is
// told so in a box and no handset notice is shown. Returns with the screen as it was.
void Dial(Services& sv, std::string_view number, int port, int dialMode, const ColourScheme& colours);

}  // namespace corvane
