// The terminal host on ncursesw: opening the terminal, giving it back (at the end, on a signal,
// when suspended), and the Host calls. Its input is in terminal_input.cpp, its output in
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
  return value;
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
  if (screen) delscreen(screen);
  if (in) std::fclose(in);
  if (out) std::fclose(out);
}

bool TerminalHost::Impl::Start(const TerminalOptions& options, const std::string& termName, std::string& error) {
  inFd = options.inFd;
  term = termName;
  termios modes{};
  const bool haveModes = tcgetattr(inFd, &modes) == 0;
  const int inCopy = dup(options.inFd), outCopy = dup(options.outFd);
  in = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
  out = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
  if (!in || !out) {
    if (!in && inCopy >= 0) close(inCopy);
    if (!out && outCopy >= 0) close(outCopy);
    error = "cannot use the terminal: " + std::string(std::strerror(errno));
    return false;
  }
  screen = newterm(term.c_str(), out, in);
  if (!screen) {
    error = "unknown terminal type \"" + term + "\": set TERM to your terminal's type (for example xterm-256color)";
    return false;
  }
  set_term(screen);
  if (Capability("cup").empty()) {
    endwin();
    error = "the terminal type \"" + term + "\" cannot place the cursor: set TERM to your terminal's type";
    return false;
  }
  active = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(25);
  for (const KeySequence& k : KeySequences()) define_key(k.bytes.c_str(), k.code);
  SetUpColours();
  SetUpMouse();
  curs_set(0);
  cursorState = 0;
  PrepareSignalRestore(haveModes ? &modes : nullptr);
  if (options.handleSignals) {
    InstallSignalHandlers();
    signals = true;
  }
  CheckSize();
  return true;
}

void TerminalHost::Impl::SetUpColours() {
  const char* noColour = std::getenv("NO_COLOR");
  const bool hasColours = has_colors();
  depth = DepthFor(hasColours, hasColours ? tigetnum("colors") : 0, hasColours ? tigetnum("pairs") : 0,
                   noColour && *noColour);
  // Without colours ncurses must not start them: it would send grey on black with every change.
  if (depth != ColourDepth::Mono) start_color();
  const attr_t offered = termattrs();
  looks = {.bold = (offered & A_BOLD) != 0, .underline = (offered & A_UNDERLINE) != 0,
           .reverse = (offered & A_REVERSE) != 0, .blink = (offered & A_BLINK) != 0, .dim = (offered & A_DIM) != 0,
           .standout = (offered & A_STANDOUT) != 0};
  // Eight colours: pair 0 is grey on black and stands for that attribute. Otherwise every cell has
  // a pair of its own, and pair 0 may be the terminal's default colours: ncurses then resets to it
  // with one short sequence after each update instead of also setting grey on black again.
  if (depth == ColourDepth::Eight) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  if (depth == ColourDepth::Many) use_default_colors();
  for (const PairColours& p : PairTable(depth)) {
    init_pair(static_cast<short>(p.pair), static_cast<short>(p.fg), static_cast<short>(p.bg));
  }
}

// Mouse reports where the terminal has them: press, release and drag (1002); the SGR form (1006)
// only where the terminal description expects it, since ncurses decodes the form kmous names.
void TerminalHost::Impl::SetUpMouse() {
  if (Capability("kmous").empty()) return;
  mouseOn = StartMouseReports();
}

bool TerminalHost::Impl::StartMouseReports() {
  if (mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr) == 0) return false;
  mouseinterval(0);
  wnoutrefresh(stdscr);
  doupdate();
  Emit(Capability("kmous") == "\x1b[<" ? std::string(kMouseOn) + kSgrMouseOn : std::string(kMouseOn));
  return true;
}

// Bytes of our own for the terminal, sent after what ncurses has flushed (putp would write to the
// process's standard output, not to this screen's).
void TerminalHost::Impl::Emit(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fflush(out);
}

void TerminalHost::Impl::PrepareSignalRestore(const termios* modes) {
  ArmSignalRestore(fileno(out), inFd,
                   Capability("sgr0") + kMouseOff + CursorResetBytes(term) + Capability("cnorm") + Capability("rmkx") +
                       Capability("rmcup"),
                   modes);
}

void TerminalHost::Impl::Restore() {
  if (!active) return;
  active = false;
  Leave();
  DisarmSignalRestore(fileno(out));
  if (signals) RemoveSignalHandlers();
  signals = false;
}

// The terminal as the shell expects it: mouse reports off, the cursor shown in its usual shape,
// the program's screen left (endwin).
void TerminalHost::Impl::Leave() {
  set_term(screen);
  if (mouseOn) mousemask(0, nullptr);
  wnoutrefresh(stdscr);
  doupdate();
  Emit(std::string(mouseOn ? kMouseOff : "") + CursorResetBytes(term));
  curs_set(1);
  endwin();
  std::fflush(out);
  Emit(Capability("cnorm"));  // ncurses skips it when it thinks the cursor is already shown
}

// Back from Leave: the program's modes and screen (the first update after endwin sets them again),
// the mouse, and every cell drawn anew, since the shell has used the terminal meanwhile.
void TerminalHost::Impl::Resume() {
  set_term(screen);
  werase(stdscr);
  wnoutrefresh(stdscr);
  doupdate();
  if (mouseOn) StartMouseReports();
  cursorState = -1;
  cursorStyle = -1;
  shownValid = false;
  CheckSize();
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
  const bool same = t.haveLast && t.shownValid && t.last == frame;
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

void TerminalHost::Suspend() {
  Impl& t = *impl_;
  if (!t.active) return;
  t.Leave();
  StopAsTheSuspendCharacterWould();
  t.Resume();
}

}  // namespace corvane
