// The terminal host's input. Every wait is poll() on the input descriptor, the resize pipe and the
// end request with the time left, then a drain of ncurses without waiting (ncurses may hold bytes that poll no longer
// sees). Tokens become PC keystrokes through the pure tables of key_decoder; events wait in `queue`
// until the system asks. While the window is too small keys wait there in order, so nothing is
// acted on blind, but for the two ways out the notice names (Ctrl+Z suspends, Ctrl+C quits as the
// end signal does: the terminal given back); mouse events made on the notice are dropped, for they
// point at a screen that is not there.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "host/terminal_impl.h"
#include "host/terminal_signals.h"

namespace corvane {

namespace {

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

CursesKeys TheCursesKeys() {
  return {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_PPAGE, KEY_NPAGE,
          KEY_IC, KEY_DC, KEY_BACKSPACE, KEY_ENTER, KEY_BTAB, KEY_F0};
}

std::optional<InputToken> TerminalHost::Impl::ReadNow() {
  wint_t ch = 0;
  const int rc = wget_wch(keyPad, &ch);
  if (rc == ERR) return std::nullopt;
  return InputToken{rc == KEY_CODE_YES, static_cast<std::uint32_t>(ch)};
}

void TerminalHost::Impl::Drain() {
  if (!active) return;
  while (const auto token = ReadNow()) HandleToken(*token);
}

void TerminalHost::Impl::HandleToken(InputToken token) {
  if (token.keyCode && token.value == static_cast<std::uint32_t>(KEY_RESIZE)) return ServiceResize();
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
    const auto event = mouse.Apply(r);  // the buttons are followed even while the notice shows
    if (event && !tooSmall) {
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

bool TerminalHost::Impl::HandleKeyWhileTooSmall(const DecodedKey& key) {
  if (!tooSmall || key.alt || key.unrepresentable) return false;
  if (key.key == PlainKey('\x1a')) {
    Suspend();
    return true;
  }
  if (key.key == PlainKey('\x03')) {
    raise(SIGTERM);  // the way the program ends when it is told to: the terminal given back
    return true;
  }
  return false;
}

void TerminalHost::Impl::Push(const DecodedKey& key) {
  if (HandleKeyWhileTooSmall(key)) return;
  HostEvent e;
  e.kind = key.unrepresentable ? HostEvent::Kind::Unrepresentable : HostEvent::Kind::Key;
  e.key = key.key;
  e.alt = key.alt;
  queue.push_back(e);
}

// Sleeps until input arrives or ms pass, or an end is asked for under a hold (terminal_signals.h).
// A hung-up terminal would make poll return at once for ever, and a restored one is no longer read,
// so then the time is simply slept, the end's wake still heard.
void TerminalHost::Impl::WaitInput(std::int64_t ms) {
  if (ms <= 0) return;
  const int timeout = static_cast<int>(std::min<std::int64_t>(ms, 1 << 30));
  pollfd p[3] = {{active ? inFd : -1, POLLIN, 0}, {EndRequestFd(), POLLIN, 0}, {active ? resizeFd : -1, POLLIN, 0}};
  const int rc = poll(p, 3, timeout);
  if (rc > 0 && (p[2].revents & POLLIN)) ServiceResize();
  if (active && rc > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && (p[1].revents & POLLIN) == 0) {
    p[0].fd = -1;
    poll(p, 3, timeout);
  }
}

void TerminalHost::Impl::Service() {
  if (lpt1) lpt1->EndIdleJob(Now());
}

// The window changed size (the pipe has a byte for each change): look at it once for them all. Or
// the program was stopped from outside and continued: the terminal taken again, drawn whole.
void TerminalHost::Impl::ServiceResize() {
  if (resizeFd < 0 || !active) return;
  char bytes[64];
  bool changed = false, resumed = false;
  for (ssize_t n; (n = read(resizeFd, bytes, sizeof bytes)) > 0;) {
    changed = true;
    for (ssize_t i = 0; i < n; ++i) resumed = resumed || bytes[i] == kResumedNote;
  }
  if (resumed) {
    Resume();
  } else if (changed) {
    CheckSize();
  }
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

}  // namespace corvane
