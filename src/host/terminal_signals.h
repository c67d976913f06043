// The terminal host's signal path: the terminal given back on SIGTERM, SIGHUP, SIGINT and SIGQUIT
// (then exit with 128 + the signal), on a crash (then the signal goes on to its previous
// disposition) and on a SIGTSTP from outside (then the stop, and the terminal taken again after).
// SIGTERM and SIGHUP may be held while the user's work is in hand: then the handler only notes the
// request, and the program ends from its own flow. A handler may only write() bytes prepared
// beforehand and reset the terminal's modes, so the host arms them at open time and disarms them
// when it restores the terminal itself.
// Also the stop of the suspend key, as the terminal's suspend character would make it.
#pragma once

#include <termios.h>

#include <string_view>

namespace corvane {

// What a handler writes to outFd, and the modes it gives inFd (none when modes is null).
void ArmSignalRestore(int outFd, int inFd, std::string_view bytes, const termios* modes);
// The restore is no longer wanted for the terminal on outFd.
void DisarmSignalRestore(int outFd);

void InstallSignalHandlers();
void RemoveSignalHandlers();

// A change of the window's size: SIGWINCH writes a byte to a pipe whose read end (non-blocking) the
// host polls beside its input, so no change is missed between a check and a wait. Returns the read
// end, or -1. Armed before ncurses starts, so that it sets no handler of its own; disarming gives
// SIGWINCH its earlier disposition and closes the pipe.
int ArmResizeNotice();
void DisarmResizeNotice(int readFd);
// The byte in the resize pipe that says the program was stopped by a SIGTSTP from outside (the
// terminal was given back before the stop) and has been continued: the host takes the terminal
// again and draws the screen whole. (Any other byte: a change of size.)
inline constexpr char kResumedNote = 2;

// Holds on SIGTERM and SIGHUP (true adds one, false takes one away): while one is left, the first
// of them only marks the end as asked for and wakes the wait (EndRequestFd); the host's wait turns
// it into EndRequested. A second one, or one with no hold, restores the terminal and exits as
// before.
void HoldEndSignals(bool hold);
// The signal of an end asked for under a hold and not yet taken, else 0; taken once.
int TakeEndRequest();
// Readable once an end has been asked for under a hold: for the waits' poll (-1 before the
// handlers are installed).
int EndRequestFd();

// Job control: SIGTSTP to the whole process group, as the terminal's suspend character sends it
// (the printer's spooler stops with the program), with its default action for the moment, since
// ncurses may have a handler of its own on it. The stop happens before the call returns; it returns
// once the shell continues the group. A group that no shell controls (an orphaned one) is never
// stopped: the kernel discards the signal and the call returns at once.
void StopAsTheSuspendCharacterWould();

}  // namespace corvane
