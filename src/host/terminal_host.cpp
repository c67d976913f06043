// The terminal host: opening the terminal (its terminfo description for the screen writer, ncursesw
// for the keys), giving it back (at the end, on a signal, when suspended), and the Host calls. Its input is in terminal_input.cpp, its output in
// terminal_output.cpp, the signal path in terminal_signals.cpp.
//
// Suspending (the system's suspend key): Leave() gives the terminal back as Restore() does, the
// process group stops on SIGTSTP, and on the way back Resume() takes the terminal again and draws
// the last frame whole.
//
// Restoring the terminal: Restore() (and the destructor) on the normal way out; on SIGTERM, SIGHUP
// and SIGINT a handler writes bytes prepared at open time (with write(), the only output that is
// safe in a handler), resets the terminal modes and exits with 128 + the signal; on a crash it does
// the same and lets the signal go on to its previous disposition.
#include "host/terminal_host.h"

#include <langinfo.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/terminal_environment.h"
#include "host/terminal_impl.h"
#include "host/terminal_signals.h"

namespace corvane {

namespace {

constexpr int kModemWaitMs = 2000;
constexpr const char* kMouseOn = "\x1b[?1002h";
constexpr const char* kSgrMouseOn = "\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

bool CodesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

// The locale decides what the terminal is sent: UTF-8 under a UTF-8 locale, else ASCII and the
// terminal's line-drawing set. CORVANE_UTF8 forces UTF-8 (C.UTF-8 for the character type alone) for
// a terminal that decodes it whatever the locale says. False, with error set, when it is forced and
// no UTF-8 locale is available.
bool ChooseCharacterSet(bool& utf8, std::string& error) {
  std::setlocale(LC_ALL, "");
  utf8 = CodesetIsUtf8();
  if (utf8 || !ForcesUtf8(std::getenv(kForceUtf8Variable))) return true;
  utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") && CodesetIsUtf8();
  if (!utf8) error = std::string(kForceUtf8Variable) + " is set, but no UTF-8 locale is available (C.UTF-8)";
  return utf8;
}

// A LINES or COLUMNS that no terminal can have is taken out of the environment before ncurses reads
// it, so the size comes from the terminal instead.
void DropUnusableSizeVariables() {
  for (const char* name : {"LINES", "COLUMNS"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && !UsableSizeVariable(value)) unsetenv(name);
  }
}

// The Linux console has cursor shapes of its own (6 block, 2 underline, 0 its default).
bool IsLinuxConsole(const std::string& term) { return term.rfind("linux", 0) == 0; }

}  // namespace

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

// The cursor's shape: DECSCUSR through the terminal's Ss where it has one, else as xterm spells it.
std::string CursorStyleBytes(const std::string& term, int style) {
  const std::string ss = Capability("Ss");
  if (!ss.empty()) {
    const char* text = tiparm(ss.c_str(), style);
    if (text) return text;
  }
  if (IsLinuxConsole(term)) return style == 2 ? "\x1b[?6c" : "\x1b[?2c";
  return "\x1b[" + std::to_string(style) + " q";
}

std::string CursorResetBytes(const std::string& term) {
  const std::string se = Capability("Se");
  if (!se.empty()) return se;
  return IsLinuxConsole(term) ? "\x1b[?0c" : "\x1b[0 q";
}

TerminalHost::Impl::~Impl() {
  Restore();
  if (keyPad) delwin(keyPad);
  if (screen) delscreen(screen);
  DisarmResizeNotice(resizeFd);
  if (in) std::fclose(in);
  if (out) std::fclose(out);
}

namespace {

// ncurses reads the keys and the mouse only; the screen writer draws. Its copies of the screen are
// made as large as LINES and COLUMNS say when it starts, so for that moment they say 25 and 80:
// only the 80 x 25 page is ever drawn, and a terminal that reports 5000 x 5000 costs no more.
class PageSizedStart {
 public:
  PageSizedStart() {
    for (int i = 0; i < 2; ++i) {
      const char* value = std::getenv(kNames[i]);
      had_[i] = value != nullptr;
      if (value) saved_[i] = value;
    }
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
  }
  ~PageSizedStart() {
    for (int i = 0; i < 2; ++i) {
      if (had_[i]) {
        setenv(kNames[i], saved_[i].c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  PageSizedStart(const PageSizedStart&) = delete;
  PageSizedStart& operator=(const PageSizedStart&) = delete;

 private:
  static constexpr const char* kNames[2] = {"LINES", "COLUMNS"};
  bool had_[2] = {false, false};
  std::string saved_[2];
};

}  // namespace

bool TerminalHost::Impl::Start(const TerminalOptions& options, const std::string& termName, std::string& error) {
  inFd = options.inFd;
  term = termName;
  haveModes = tcgetattr(inFd, &shellModes) == 0;
  const int inCopy = dup(options.inFd), outCopy = dup(options.outFd);
  in = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
  out = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
  if (!in || !out) {
    if (!in && inCopy >= 0) close(inCopy);
    if (!out && outCopy >= 0) close(outCopy);
    error = "cannot use the terminal: " + std::string(std::strerror(errno));
    return false;
  }
  resizeFd = ArmResizeNotice();
  {
    const PageSizedStart pageSized;
    screen = newterm(term.c_str(), out, in);
  }
  if (!screen) {
    error = "unknown terminal type \"" + term + "\": set TERM to your terminal's type (for example xterm-256color)";
    return false;
  }
  set_term(screen);
  if (Capability("cup").empty()) {
    error = "the terminal type \"" + term + "\" cannot place the cursor: set TERM to your terminal's type";
    return false;
  }
  active = true;
  raw();
  noecho();
  nonl();
  // Keys are read through a pad: reading from a window would refresh it, and ncurses would draw.
  keyPad = newpad(1, 1);
  if (!keyPad) {
    error = "cannot use the terminal: out of memory";
    return false;
  }
  keypad(keyPad, TRUE);
  intrflush(keyPad, FALSE);
  wtimeout(keyPad, 0);
  set_escdelay(25);
  for (const KeySequence& k : KeySequences()) define_key(k.bytes.c_str(), k.code);
  // The program's modes are ncurses' raw ones, with a line feed that moves down only: the writer
  // uses it as the shortest way down a row.
  if (haveModes && tcgetattr(inFd, &programModes) == 0) {
    programModes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    tcsetattr(inFd, TCSADRAIN, &programModes);
  } else {
    haveModes = false;
  }
  SetUpColours();
  writer = std::make_unique<ScreenWriter>(TerminalCaps::FromTerminfo(), depth, looks, utf8);
  SetUpMouse();
  const std::string mouseOff = mouseOn ? kMouseOff : "";
  const std::string rmcup = Capability("rmcup");
  modesOn = Capability("smcup") + Capability("smkx") + mouseModes;
  modesOff = mouseOff + CursorResetBytes(term) + Capability("cnorm") + Capability("rmkx") + rmcup;
  Emit(modesOn + WholeScrollRegion());
  PrepareSignalRestore(haveModes ? &shellModes : nullptr);
  if (options.handleSignals) {
    InstallSignalHandlers();
    signals = true;
  }
  CheckSize(true);
  return true;
}

void TerminalHost::Impl::SetUpColours() {
  const char* noColour = std::getenv("NO_COLOR");
  const bool hasColours = !Capability("setaf").empty() && !Capability("setab").empty();
  depth = DepthFor(hasColours, hasColours ? tigetnum("colors") : 0, hasColours ? tigetnum("pairs") : 0,
                   noColour && *noColour);
  const attr_t offered = termattrs();
  looks = {.bold = (offered & A_BOLD) != 0, .underline = (offered & A_UNDERLINE) != 0,
           .reverse = (offered & A_REVERSE) != 0, .blink = (offered & A_BLINK) != 0, .dim = (offered & A_DIM) != 0,
           .standout = (offered & A_STANDOUT) != 0};
}

// Mouse reports where the terminal has them: ncurses decodes them (in the form kmous names), and
// the modes are ours: press and release (1000), drag (1002), and the SGR form (1006) only where the
// terminal description expects it.
void TerminalHost::Impl::SetUpMouse() {
  if (Capability("kmous").empty()) return;
  if (mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr) == 0) return;
  mouseinterval(0);
  mouseOn = true;
  mouseModes = std::string(kMouseOn) + (Capability("kmous") == "\x1b[<" ? kSgrMouseOn : "");
}

// Bytes for the terminal, after whatever ncurses has buffered (its set-up modes).
void TerminalHost::Impl::Emit(const std::string& bytes) {
  std::fflush(out);
  const int fd = fileno(out);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void TerminalHost::Impl::PrepareSignalRestore(const termios* modes) {
  ArmSignalRestore(fileno(out), inFd, Capability("sgr0") + modesOff + WholeScrollRegion(), modes);
}

void TerminalHost::Impl::Restore() {
  if (!active) return;
  Leave();
  active = false;
  DisarmSignalRestore(fileno(out));
  if (signals) RemoveSignalHandlers();
  signals = false;
}

// The terminal as the shell expects it: the attributes normal, mouse reports off, the cursor shown
// in its usual shape, the keypad and the program's screen left, the shell's modes.
void TerminalHost::Impl::Leave() {
  std::string bytes = writer->ResetPen() + modesOff + WholeScrollRegion();
  if (Capability("rmcup").empty()) {
    // No screen of its own to leave: the shell goes on from the bottom line of the program's.
    int rows = 0, cols = 0;
    TerminalSize(rows, cols);
    if (const char* at = tiparm(Capability("cup").c_str(), std::min(rows, kRows) - 1, 0)) bytes += at;
  }
  Emit(bytes);
  if (haveModes) tcsetattr(inFd, TCSADRAIN, &shellModes);
  writer->Forget();
  drawn = false;
}

// Back from Leave: the program's modes and screen, and every cell drawn anew, since the shell has
// used the terminal meanwhile.
void TerminalHost::Impl::Resume() {
  if (haveModes) tcsetattr(inFd, TCSADRAIN, &programModes);
  Emit(modesOn + WholeScrollRegion());
  writer->Forget();
  cursorStyle = -1;
  CheckSize(true);
}

// ncurses sets the scrolling region to its own screen when it starts, which is the page's 25 rows:
// the terminal is given its whole height back (the cursor goes home; the writer forgets it).
std::string TerminalHost::Impl::WholeScrollRegion() {
  const std::string csr = Capability("csr");
  if (csr.empty()) return {};
  int rows = 0, cols = 0;
  TerminalSize(rows, cols);
  const char* bytes = tiparm(csr.c_str(), 0, rows - 1);
  if (writer) writer->Forget();
  drawn = false;
  return bytes ? bytes : "";
}

void TerminalHost::Impl::Suspend() {
  if (!active) return;
  Leave();
  StopAsTheSuspendCharacterWould();
  Resume();
}

// --- TerminalHost -------------------------------------------------------------------------------

TerminalHost::TerminalHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TerminalHost::~TerminalHost() = default;

std::unique_ptr<TerminalHost> TerminalHost::Open(std::string& error) { return Open(TerminalOptions{}, error); }

std::unique_ptr<TerminalHost> TerminalHost::Open(const TerminalOptions& options, std::string& error) {
  if (!isatty(options.inFd)) {
    error = "standard input is not a terminal";
    return nullptr;
  }
  if (!isatty(options.outFd)) {
    error = "standard output is not a terminal";
    return nullptr;
  }
  bool utf8 = true;
  if (!ChooseCharacterSet(utf8, error)) return nullptr;
  std::string term = options.term;
  if (term.empty()) {
    const char* env = std::getenv("TERM");
    term = env ? env : "";
  }
  if (term.empty()) {
    error = "TERM is not set: set it to your terminal's type (for example xterm-256color)";
    return nullptr;
  }
  DropUnusableSizeVariables();
  auto impl = std::make_unique<Impl>();
  impl->utf8 = utf8;
  if (!impl->Start(options, term, error)) return nullptr;
  const char* lpt = std::getenv("CORVANE_LPT1");
  impl->lpt1 = std::make_unique<PrinterSink>(lpt ? lpt : "");
  const char* com1 = std::getenv("CORVANE_COM1");
  const char* com2 = std::getenv("CORVANE_COM2");
  impl->comPath = {com1 && *com1 ? com1 : "/dev/ttyS0", com2 && *com2 ? com2 : "/dev/ttyS1"};
  return std::unique_ptr<TerminalHost>(new TerminalHost(std::move(impl)));
}

void TerminalHost::Restore() { impl_->Restore(); }

HostCaps TerminalHost::Caps() const { return {.colour = impl_->depth != ColourDepth::Mono, .mouse = impl_->mouseOn}; }

std::int64_t TerminalHost::NowMs() { return impl_->Now(); }

LocalTime TerminalHost::Local() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm tm{};
  localtime_r(&now.tv_sec, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
          static_cast<int>(now.tv_nsec / 1000000)};
}

std::optional<HostEvent> TerminalHost::WaitEvent(std::int64_t timeoutMs) {
  Impl& t = *impl_;
  const std::int64_t until = t.Now() + std::max<std::int64_t>(timeoutMs, 0);
  const auto endAskedFor = [] {
    if (const int sig = TakeEndRequest()) throw EndRequested{sig};
  };
  endAskedFor();
  t.Service();
  t.Drain();
  while (!t.Deliverable()) {
    if (until - t.Now() <= 0) break;
    t.WaitInput(std::max<std::int64_t>(t.SleepableMs(until), 1));
    endAskedFor();
    t.Service();
    t.Drain();
  }
  t.Service();
  if (!t.Deliverable()) return std::nullopt;
  HostEvent e = t.queue.front();
  t.queue.pop_front();
  return e;
}

void TerminalHost::HoldEndRequests(bool hold) {
  if (impl_->signals) HoldEndSignals(hold);
}

void TerminalHost::Sleep(std::int64_t ms) {
  Impl& t = *impl_;
  const std::int64_t until = t.Now() + std::max<std::int64_t>(ms, 0);
  for (;;) {
    t.Drain();
    if (until - t.Now() <= 0) break;
    t.WaitInput(std::max<std::int64_t>(t.SleepableMs(until), 1));
    t.Service();
  }
  t.Service();
}

void TerminalHost::Present(const Frame& frame) {
  Impl& t = *impl_;
  // A poll loop presents the same frame again and again: then there is nothing to do at all.
  const bool same = t.drawn && t.last == frame;
  t.last = frame;
  t.haveLast = true;
  if (!t.active || t.tooSmall || same) return;
  t.Draw(frame);
}

void TerminalHost::Tone(int hz, int ms) {
  Impl& t = *impl_;
  if (!t.active || hz <= 0 || ms <= 0) return;
  const std::int64_t now = t.Now();
  if (now - t.lastBeepMs < kBeepGapMs) return;
  t.lastBeepMs = now;
  beep();
}

std::uint8_t TerminalHost::PrinterWrite(int port, std::uint8_t byte) {
  if (port != 0 || !impl_->lpt1) return printer_status::kTimeOut;
  return impl_->lpt1->Write(byte, impl_->Now());
}

std::uint8_t TerminalHost::PrinterWriteShown(int port, std::uint8_t code) {
  if (port != 0 || !impl_->lpt1) return printer_status::kTimeOut;
  return impl_->lpt1->WriteShown(code, impl_->Now());
}

std::uint8_t TerminalHost::PrinterStatus(int port) {
  if (port != 0 || !impl_->lpt1) return printer_status::kTimeOut;
  return impl_->lpt1->Status();
}

void TerminalHost::PrinterBeginJob(int port) {
  if (port == 0 && impl_->lpt1) impl_->lpt1->BeginJob();
}

void TerminalHost::PrinterEndJob(int port) {
  if (port == 0 && impl_->lpt1) impl_->lpt1->EndJob();
}

PrintJobState TerminalHost::PrinterJobState(int port) {
  if (port != 0 || !impl_->lpt1) return PrintJobState::Done;
  return impl_->lpt1->JobState();
}

void TerminalHost::PrinterAbandonJob(int port) {
  if (port == 0 && impl_->lpt1) impl_->lpt1->AbandonJob();
}

bool TerminalHost::SerialOpen(int port, const SerialSettings& settings) {
  if (port < 0 || port > 1) return false;
  return impl_->com[static_cast<std::size_t>(port)].Open(impl_->comPath[static_cast<std::size_t>(port)], settings,
                                                         kModemWaitMs);
}

bool TerminalHost::SerialWrite(int port, std::string_view bytes) {
  if (port < 0 || port > 1) return false;
  return impl_->com[static_cast<std::size_t>(port)].Write(bytes);
}

void TerminalHost::SerialClose(int port) {
  if (port >= 0 && port <= 1) impl_->com[static_cast<std::size_t>(port)].Close();
}

void TerminalHost::Suspend() { impl_->Suspend(); }

}  // namespace corvane
