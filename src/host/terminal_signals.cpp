// The terminal host's signal path. See terminal_signals.h.
#include "host/terminal_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvane {

namespace {

// A signal handler can reach nothing but static data, so this is the one piece of state outside a
// run: what the handler must write and reset for the terminal host that is open now.
struct SignalRestore {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t holds = 0;      // HoldEndSignals
  volatile sig_atomic_t requested = 0;  // the signal of an end asked for under a hold
  volatile sig_atomic_t taken = 0;      // TakeEndRequest has handed it on
  int wakeRead = -1, wakeWrite = -1;    // a pipe the handler writes a byte to, for the waits' poll
  int outFd = -1, inFd = -1;
  char bytes[1024] = {};
  std::size_t length = 0;
  termios modes{};
  bool haveModes = false;
};
SignalRestore g_signalRestore;

constexpr int kExitSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[NSIG];

// Writes the restore bytes and resets the modes (the restore stays armed).
void WriteRestore() {
  SignalRestore& r = g_signalRestore;
  if (!r.armed) return;
  std::size_t done = 0;
  while (done < r.length) {
    const ssize_t n = write(r.outFd, r.bytes + done, r.length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (r.haveModes) tcsetattr(r.inFd, TCSANOW, &r.modes);
}

void RestoreFromSignal() {
  if (!g_signalRestore.armed) return;
  WriteRestore();
  g_signalRestore.armed = 0;
}

// The write end of the resize pipe, and SIGWINCH's disposition before it was armed. The pipe also
// carries the note that the program was stopped from outside and has been continued.
volatile sig_atomic_t g_resizeWriteFd = -1;
struct sigaction g_previousResize;

void OnResize(int) {
  const int saved = errno;
  const int fd = g_resizeWriteFd;
  if (fd >= 0) {
    const char byte = 1;
    (void)!write(fd, &byte, 1);  // a full pipe already says enough
  }
  errno = saved;
}

// SIGTSTP sent from outside (kill -TSTP): the terminal given back as on the way out, the stop
// itself, and once continued a note in the resize pipe that has the host take the terminal again.
void OnStop(int) {
  const int saved = errno;
  WriteRestore();
  struct sigaction stop {}, mine {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t tstp, old;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, &old);  // the stop happens here
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  const int fd = g_resizeWriteFd;
  if (fd >= 0) {
    const char byte = kResumedNote;
    (void)!write(fd, &byte, 1);
  }
  errno = saved;
}

void OnExitSignal(int sig) {
  SignalRestore& r = g_signalRestore;
  if ((sig == SIGTERM || sig == SIGHUP) && r.holds > 0 && r.requested == 0) {
    r.requested = sig;
    const int saved = errno;
    const char byte = 1;
    if (r.wakeWrite >= 0) (void)!write(r.wakeWrite, &byte, 1);
    errno = saved;
    return;
  }
  RestoreFromSignal();
  _exit(128 + sig);
}

void OnCrashSignal(int sig) {
  RestoreFromSignal();
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);  // delivered when this handler returns, to the previous disposition
}

}  // namespace

void ArmSignalRestore(int outFd, int inFd, std::string_view bytes, const termios* modes) {
  SignalRestore& r = g_signalRestore;
  r.armed = 0;
  r.outFd = outFd;
  r.inFd = inFd;
  r.length = std::min(bytes.size(), sizeof r.bytes);
  std::memcpy(r.bytes, bytes.data(), r.length);
  r.haveModes = modes != nullptr;
  if (modes) r.modes = *modes;
  r.armed = 1;
}

void DisarmSignalRestore(int outFd) {
  if (g_signalRestore.outFd == outFd) g_signalRestore.armed = 0;
}

void InstallSignalHandlers() {
  SignalRestore& r = g_signalRestore;
  if (r.wakeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      r.wakeRead = fds[0];
      r.wakeWrite = fds[1];
    }
  }
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnExitSignal;
  for (const int sig : kExitSignals) sigaction(sig, &action, &g_previous[sig]);
  action.sa_handler = OnCrashSignal;
  for (const int sig : kCrashSignals) sigaction(sig, &action, &g_previous[sig]);
  action.sa_handler = OnStop;
  sigaction(SIGTSTP, &action, &g_previous[SIGTSTP]);
}

void RemoveSignalHandlers() {
  for (const int sig : kExitSignals) sigaction(sig, &g_previous[sig], nullptr);
  for (const int sig : kCrashSignals) sigaction(sig, &g_previous[sig], nullptr);
  sigaction(SIGTSTP, &g_previous[SIGTSTP], nullptr);
}

int ArmResizeNotice() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  g_resizeWriteFd = fds[1];
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnResize;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &g_previousResize);
  return fds[0];
}

void DisarmResizeNotice(int readFd) {
  if (readFd < 0) return;
  sigaction(SIGWINCH, &g_previousResize, nullptr);
  const int writeFd = g_resizeWriteFd;
  g_resizeWriteFd = -1;
  if (writeFd >= 0) close(writeFd);
  close(readFd);
}

void HoldEndSignals(bool hold) {
  SignalRestore& r = g_signalRestore;
  r.holds = hold ? r.holds + 1 : (r.holds > 0 ? r.holds - 1 : 0);
}

int TakeEndRequest() {
  SignalRestore& r = g_signalRestore;
  if (r.requested == 0 || r.taken != 0) return 0;
  r.taken = 1;
  char drain[16];
  while (r.wakeRead >= 0 && read(r.wakeRead, drain, sizeof drain) > 0) {
  }
  return r.requested;
}

int EndRequestFd() { return g_signalRestore.wakeRead; }

void StopAsTheSuspendCharacterWould() {
  struct sigaction stop {}, previous {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &previous);
  sigset_t tstp, old;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, &old);
  kill(0, SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTSTP, &previous, nullptr);
}

}  // namespace corvane
