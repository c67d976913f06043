// The terminal host on ncursesw.
//
// Screen model: `shown` is our copy of what the terminal shows (the cells of the last presented
// frame, pointer applied). Present writes only the cells that differ from it into ncurses' window,
// and ncurses sends only what differs from its own picture, so a one-cell change costs a few dozen
// bytes. While the terminal is smaller than 80 x 25 the window holds a request for a larger one
// instead and `shown` is invalid; when it is large enough again the last frame is drawn whole.
//
// Characters: under a UTF-8 locale (or CORVANE_UTF8) every cell is its code page 437 glyph in
// Unicode; under any other locale the terminal is sent ASCII only, the frames and blocks from its
// line-drawing set (ascii_glyphs.h). Without colours (or under NO_COLOR) the attribute bytes become
// the terminal's own attributes, as far as its terminfo offers them (cell_style.h).
//
// Input model: every wait is poll() on the input descriptor with the time left, then a drain of
// ncurses without waiting (ncurses may hold bytes that poll no longer sees). Tokens become PC
// keystrokes through the pure tables of key_decoder; events wait in `queue` until the system asks,
// and while the window is too small they wait there in order, so nothing is acted on blind.
//
// Suspending (the system's suspend key): Leave() gives the terminal back as Restore() does, the
// process group stops on SIGTSTP, and on the way back Resume() takes the terminal again and draws
// the last frame whole.
//
// Restoring the terminal: Restore() (and the destructor) on the normal way out; on SIGTERM, SIGHUP
// and SIGINT a handler writes bytes prepared at open time (with write(), the only output that is
// safe in a handler), resets the terminal modes and exits with 128 + the signal; on a crash it does
// the same and lets the signal go on to its previous disposition.
#include "platform/host/terminal_host.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>

#include "platform/host/ascii_glyphs.h"
#include "platform/host/cell_style.h"
#include "platform/host/key_decoder.h"
#include "platform/host/printer_sink.h"
#include "platform/host/serial_line.h"
#include "platform/host/terminal_environment.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; these collide with ordinary words used below.
#undef buttons
#undef lines
#undef columns

namespace corvane {

namespace {

constexpr std::int64_t kBeepGapMs = 200;
constexpr int kModemWaitMs = 2000;
constexpr const char* kTooSmall = "Please make this window at least 80 columns by 25 rows.";
constexpr const char* kTooSmallHeld = "What you type or click meanwhile waits until then.";
constexpr const char* kMouseOn = "\x1b[?1002h";
constexpr const char* kSgrMouseOn = "\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// --- the signal path ----------------------------------------------------------------------------
//
// A signal handler can reach nothing but static data, so this is the one piece of state outside a
// run: what the handler must write and reset for the terminal host that is open now. It is filled
// by Open before the handlers are installed and cleared by Restore.
struct SignalRestore {
  volatile sig_atomic_t armed = 0;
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

void RestoreFromSignal() {
  SignalRestore& r = g_signalRestore;
  if (!r.armed) return;
  r.armed = 0;
  std::size_t done = 0;
  while (done < r.length) {
    const ssize_t n = write(r.outFd, r.bytes + done, r.length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (r.haveModes) tcsetattr(r.inFd, TCSANOW, &r.modes);
}

void OnExitSignal(int sig) {
  RestoreFromSignal();
  _exit(128 + sig);
}

void OnCrashSignal(int sig) {
  RestoreFromSignal();
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);  // delivered when this handler returns, to the previous disposition
}

void InstallSignalHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnExitSignal;
  for (const int sig : kExitSignals) sigaction(sig, &action, &g_previous[sig]);
  action.sa_handler = OnCrashSignal;
  for (const int sig : kCrashSignals) sigaction(sig, &action, &g_previous[sig]);
}

void RemoveSignalHandlers() {
  for (const int sig : kExitSignals) sigaction(sig, &g_previous[sig], nullptr);
  for (const int sig : kCrashSignals) sigaction(sig, &g_previous[sig], nullptr);
}

// Job control: SIGTSTP to the whole process group, as the terminal's suspend character sends it
// (the printer's spooler stops with the program), with its default action for the moment, since
// ncurses may have a handler of its own on it. The stop happens before kill returns; the call
// returns once the shell continues the group. A group that no shell controls (an orphaned one)
// is never stopped: the kernel discards the signal and the call returns at once.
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

// --- terminal set-up helpers ----------------------------------------------------------------------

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

// A string capability of the current terminal, or empty.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

// The cursor's shape: DECSCUSR through the terminal's Ss where it has one, else as xterm spells it;
// the Linux console has a sequence of its own (6 block, 2 underline, 0 its default).
bool IsLinuxConsole(const std::string& term) { return term.rfind("linux", 0) == 0; }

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

CursesKeys TheCursesKeys() {
  return {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_PPAGE, KEY_NPAGE,
          KEY_IC, KEY_DC, KEY_BACKSPACE, KEY_ENTER, KEY_BTAB, KEY_F0};
}

// Button bits (left 1, right 2, middle 4) of an ncurses mouse state.
struct ButtonMasks {
  mmask_t pressed, released, clicked;
  int bit;
};
constexpr ButtonMasks kButtons[] = {
    {BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED, 1},
    {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED, 2},
    {BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED | BUTTON2_TRIPLE_CLICKED, 4},
};


}  // namespace

struct TerminalHost::Impl {
  SCREEN* screen = nullptr;
  std::string term;  // the terminal's type, as TERM names it
  FILE* in = nullptr;
  FILE* out = nullptr;
  int inFd = -1;
  bool active = false;
  bool signals = false;

  bool utf8 = true;  // else ASCII and the line-drawing set
  ColourDepth depth = ColourDepth::Mono;
  OfferedLooks looks;  // the attributes the terminal has, for the looks without colour
  bool mouseOn = false;
  CursesKeys keys = TheCursesKeys();
  MouseTracker mouse;
  std::deque<HostEvent> queue;

  std::array<Cell, kPageCells> shown{};
  bool shownValid = false;
  Frame last{};
  bool haveLast = false;
  bool tooSmall = false;
  int cursorState = -1;  // what curs_set was last given
  int cursorStyle = -1;  // the DECSCUSR style last sent

  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::int64_t lastBeepMs = -kBeepGapMs;

  std::unique_ptr<PrinterSink> lpt1;
  std::array<SerialLine, 2> com;
  std::array<std::string, 2> comPath;

  ~Impl();
  bool Start(const TerminalOptions& options, const std::string& termName, std::string& error);
  void SetUpColours();
  void Emit(const std::string& bytes);
  void SetUpMouse();
  bool StartMouseReports();
  void PrepareSignalRestore(const termios* modes);
  void Restore();
  void Leave();
  void Resume();

  std::int64_t Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }

  // Input.
  void Drain();
  std::optional<InputToken> ReadNow();
  void HandleToken(InputToken token);
  void HandleEscape();
  void HandleMouse();
  void Push(const DecodedKey& key);
  void WaitInput(std::int64_t ms);
  void Service();
  std::int64_t SleepableMs(std::int64_t until) const;
  // Input is handed to the system only while its screen shows: while the window is too small,
  // keys and mouse events wait in the queue, in order.
  bool Deliverable() const { return !tooSmall && !queue.empty(); }

  // Output.
  void Draw(const Frame& frame);
  void PutCell(int row, int col, Cell cell, const CellStyle& style);
  void PlaceCursor(const Frame& frame);
  void EmitCursorStyle(const Frame& frame);
  void CheckSize();
  void ShowTooSmall();
};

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
  std::string bytes = Capability("sgr0") + kMouseOff + CursorResetBytes(term) + Capability("cnorm") +
                      Capability("rmkx") + Capability("rmcup");
  SignalRestore& r = g_signalRestore;
  r.armed = 0;
  r.outFd = fileno(out);
  r.inFd = inFd;
  r.length = std::min(bytes.size(), sizeof r.bytes);
  std::memcpy(r.bytes, bytes.data(), r.length);
  r.haveModes = modes != nullptr;
  if (modes) r.modes = *modes;
  r.armed = 1;
}

void TerminalHost::Impl::Restore() {
  if (!active) return;
  active = false;
  Leave();
  if (g_signalRestore.outFd == fileno(out)) g_signalRestore.armed = 0;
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

// --- input ------------------------------------------------------------------------------------------

std::optional<InputToken> TerminalHost::Impl::ReadNow() {
  wtimeout(stdscr, 0);
  wint_t ch = 0;
  const int rc = wget_wch(stdscr, &ch);
  if (rc == ERR) return std::nullopt;
  return InputToken{rc == KEY_CODE_YES, static_cast<std::uint32_t>(ch)};
}

void TerminalHost::Impl::Drain() {
  if (!active) return;
  while (const auto token = ReadNow()) HandleToken(*token);
}

void TerminalHost::Impl::HandleToken(InputToken token) {
  if (token.keyCode && token.value == static_cast<std::uint32_t>(KEY_RESIZE)) return CheckSize();
  if (token.keyCode && token.value == static_cast<std::uint32_t>(KEY_MOUSE)) return HandleMouse();
  if (!token.keyCode && token.value == 0x1B) return HandleEscape();
  if (const auto key = DecodeToken(token, keys)) Push(*key);
}

// Esc: ncurses has waited its escape delay for a sequence already, so what follows at once is the
// rest of an Alt combination; nothing following is a lone Esc.
void TerminalHost::Impl::HandleEscape() {
  std::optional<InputToken> next = ReadNow();
  const EscapeDecision d = DecodeAfterEscape(next, keys);
  if (d.unknownSequence) {
    for (int count = 1;; ++count) {
      const auto t = ReadNow();
      if (!t && count == 1) Push(d.key);  // only the introducer came: Alt+O or Alt+[ typed
      if (!t || EndsUnknownSequence(d.unknownSequence, *t, count)) break;
    }
    return;
  }
  Push(d.key);
  if (next && !d.consumedNext) HandleToken(*next);
}

void TerminalHost::Impl::HandleMouse() {
  MEVENT ev{};
  if (getmouse(&ev) != OK) return;
  MouseReport report;
  report.row = std::clamp(ev.y, 0, kRows - 1);
  report.col = std::clamp(ev.x, 0, kColumns - 1);
  int clicked = 0;
  for (const ButtonMasks& b : kButtons) {
    if (ev.bstate & b.pressed) report.pressed |= b.bit;
    if (ev.bstate & b.released) report.released |= b.bit;
    if (ev.bstate & b.clicked) clicked |= b.bit;
  }
  auto deliver = [&](const MouseReport& r) {
    if (const auto event = mouse.Apply(r)) {
      HostEvent e;
      e.kind = HostEvent::Kind::Mouse;
      e.mouse = *event;
      queue.push_back(e);
    }
  };
  if (clicked) {
    deliver({report.row, report.col, clicked, 0});
    deliver({report.row, report.col, 0, clicked});
    return;
  }
  deliver(report);
}

void TerminalHost::Impl::Push(const DecodedKey& key) {
  HostEvent e;
  e.kind = key.unrepresentable ? HostEvent::Kind::Unrepresentable : HostEvent::Kind::Key;
  e.key = key.key;
  e.alt = key.alt;
  queue.push_back(e);
}

// Sleeps until input arrives or ms pass. A hung-up terminal would make poll return at once for
// ever, and a restored one is no longer read, so then the time is simply slept.
void TerminalHost::Impl::WaitInput(std::int64_t ms) {
  if (ms <= 0) return;
  pollfd p{inFd, POLLIN, 0};
  const int rc = active ? poll(&p, 1, static_cast<int>(std::min<std::int64_t>(ms, 1 << 30))) : 0;
  if (!active || (rc > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))) {
    const timespec rest{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&rest, nullptr);
  }
}

void TerminalHost::Impl::Service() {
  if (lpt1) lpt1->EndIdleJob(Now());
}

// How long a wait until `until` may sleep before the host has work of its own: a print job's
// idle end.
std::int64_t TerminalHost::Impl::SleepableMs(std::int64_t until) const {
  const std::int64_t now = Now();
  std::int64_t left = until - now;
  if (lpt1) {
    if (const auto due = lpt1->IdleEndDueMs()) left = std::min(left, std::max<std::int64_t>(*due - now, 0));
  }
  return left;
}

// --- output -------------------------------------------------------------------------------------

void TerminalHost::Impl::PutCell(int row, int col, Cell cell, const CellStyle& s) {
  attr_t a = A_NORMAL;
  if (s.bold) a |= A_BOLD;
  if (s.underline) a |= A_UNDERLINE;
  if (s.reverse) a |= A_REVERSE;
  if (s.blink) a |= A_BLINK;
  if (s.dim) a |= A_DIM;
  if (s.standout) a |= A_STANDOUT;
  wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(CellChar(cell))), L'\0'};
  if (!utf8) {
    const AsciiGlyph g = AsciiGlyphOf(CellChar(cell));
    // The line-drawing character as ncurses has it for this terminal: the character with
    // A_ALTCHARSET, or its ASCII stand-in where the terminal has none.
    const chtype c = g.lineDrawing ? NCURSES_ACS(g.character) : static_cast<chtype>(static_cast<unsigned char>(g.character));
    text[0] = static_cast<wchar_t>(c & A_CHARTEXT);
    a |= c & A_ATTRIBUTES;
  }
  cchar_t cc{};
  setcchar(&cc, text, a, static_cast<short>(s.pair), nullptr);
  mvwadd_wch(stdscr, row, col, &cc);  // ERR at the bottom-right cell, which is drawn all the same
}

void TerminalHost::Impl::Draw(const Frame& frame) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const auto i = static_cast<std::size_t>(row * kColumns + col);
      const Cell cell = frame.Shown(row, col);
      // The pointer's look depends on the cell under it too: its cell is always put again (ncurses
      // sends nothing when it looks as before).
      const bool pointer = frame.pointerVisible && row == frame.pointerRow && col == frame.pointerCol;
      if (shownValid && shown[i] == cell && !pointer) continue;
      PutCell(row, col, cell, pointer ? PointerStyleOf(cell, frame.cells[i], depth, looks) : StyleOf(CellAttr(cell), depth, looks));
      shown[i] = cell;
    }
  }
  shownValid = true;
  PlaceCursor(frame);
  wnoutrefresh(stdscr);
  doupdate();
  EmitCursorStyle(frame);
}

void TerminalHost::Impl::PlaceCursor(const Frame& frame) {
  const bool visible = frame.cursorVisible && frame.cursorRow >= 0 && frame.cursorRow < kRows &&
                       frame.cursorCol >= 0 && frame.cursorCol < kColumns;
  if (visible) wmove(stdscr, frame.cursorRow, frame.cursorCol);
  const int state = visible ? 1 : 0;
  if (state != cursorState) {
    curs_set(state);
    cursorState = state;
  }
}

// The cursor's style goes out after the screen update; tmux and xterm keep it across curs_set.
void TerminalHost::Impl::EmitCursorStyle(const Frame& frame) {
  if (!frame.cursorVisible) return;
  const int style = CursorStyleFor(frame.cursorStart, frame.cursorEnd);
  if (style == cursorStyle) return;
  Emit(CursorStyleBytes(term, style));
  cursorStyle = style;
}

void TerminalHost::Impl::CheckSize() {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  const bool small = rows < kRows || cols < kColumns;
  if (small) {
    tooSmall = true;
    ShowTooSmall();
    return;
  }
  if (tooSmall || !shownValid) {
    tooSmall = false;
    shownValid = false;
    werase(stdscr);
    clearok(curscr, TRUE);
    if (haveLast) Draw(last);
  }
}

void TerminalHost::Impl::ShowTooSmall() {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, kTooSmall, cols);
  if (rows > 1) mvwaddnstr(stdscr, 1, 0, kTooSmallHeld, cols);
  shownValid = false;
  if (cursorState != 0) curs_set(0);
  cursorState = 0;
  wnoutrefresh(stdscr);
  doupdate();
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
  t.Service();
  t.Drain();
  while (!t.Deliverable()) {
    if (until - t.Now() <= 0) break;
    t.WaitInput(std::max<std::int64_t>(t.SleepableMs(until), 1));
    t.Service();
    t.Drain();
  }
  t.Service();
  if (!t.Deliverable()) return std::nullopt;
  HostEvent e = t.queue.front();
  t.queue.pop_front();
  return e;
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
