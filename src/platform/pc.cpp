// One emulated PC: host input into the devices, the frame out to the host, the data area.
#include "platform/pc.h"

#include <algorithm>

namespace corvane {

namespace {

constexpr std::int64_t kFrameIntervalMs = 16;  // about 60 frames a second while output streams
constexpr std::uint16_t kMouseDriverSegment = 0x0C7F;  // where the driver's entry would live
constexpr std::uint16_t kMouseDriverOffset = 0x0010;

AdapterKind DefaultAdapter(Host& host, const PcOptions& options) {
  if (options.adapter) return *options.adapter;
  return host.Caps().colour ? AdapterKind::VgaColour : AdapterKind::Mda;
}

std::uint8_t Low(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t High(std::uint32_t v) { return static_cast<std::uint8_t>(v >> 8 & 0xFF); }

}  // namespace

Pc::Pc(Host& host, PcOptions options)
    : host_(host),
      video(DefaultAdapter(host, options)),
      mouse(host.Caps().mouse),
      console(*this),
      keyboard(*this),
      clock(*this),
      speaker(*this),
      printer(*this),
      serial(*this),
      dos(),
      store() {
  store.SetBeforeBlocking([this] { PresentBeforeBlocking(); });
  dos.SetBeforeBlocking([this] { PresentBeforeBlocking(); });
}

// Keys go to the keyboard in the order typed; once one finds the buffer full, the keys behind it
// wait too. Mouse events are never held up by waiting keys. A character the code page cannot hold
// is refused in its turn among the keys: the error tune sounds and nothing reaches the program, so
// no input anywhere takes a changed or shortened text for what was typed.
void Pc::DeliverPending() {
  bool keysBlocked = false;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->kind == HostEvent::Kind::Mouse) {
      mouse.OnHostEvent(it->mouse);
      it = pending_.erase(it);
    } else if (keysBlocked) {
      ++it;
    } else if (it->kind == HostEvent::Kind::Unrepresentable) {
      it = pending_.erase(it);
      console.Play(kRefusalTune);
    } else if (keyboard.Accept(it->key, it->alt)) {
      it = pending_.erase(it);
    } else {
      keysBlocked = true;
      ++it;
    }
  }
}

// A character the code page cannot hold is dropped with the keys, silently: it was typed ahead too.
void Pc::DropTypedKeys(const std::function<bool(KeyStroke)>& kept) {
  while (std::optional<HostEvent> event = host_.WaitEvent(0)) pending_.push_back(*event);
  WaitEnded();
  sleepBroughtInput_ = false;
  for (const HostEvent& event : pending_) {
    if (event.kind == HostEvent::Kind::Mouse) {
      mouse.OnHostEvent(event.mouse);
    } else if (event.kind == HostEvent::Kind::Key && kept(event.key)) {
      keyboard.Accept(event.key, event.alt);
    }
  }
  pending_.clear();
}

// Asking the host for input is when the system waits: the screen is shown first, so that what the
// user (or a script's check) sees is what the program has drawn so far.
void Pc::Pump(std::int64_t timeoutMs) {
  DeliverPending();
  Present();
  std::optional<HostEvent> event = host_.WaitEvent(timeoutMs);
  WaitEnded();
  if (timeoutMs > 0) wokeForMoment_ = false;  // a wait of another kind came between two polls
  if (event) {
    pending_.push_back(*event);
    DeliverPending();
  }
}

// Work after a wait is new work: its frame interval starts here, not at the frame shown before
// the wait, so the first steps of redrawing a screen are never shown on their own.
void Pc::WaitEnded() {
  const std::int64_t now = host_.NowMs();
  frameClockMs_ = now;
  if (wakeByMs_ && now >= *wakeByMs_) {
    wakeByMs_.reset();
    momentCame_ = true;
  }
}

Frame Pc::CurrentFrame() {
  Frame frame;
  const int page = video.ActivePage();
  frame.cells = video.PageCells(page);
  frame.cursorRow = video.CursorRow(page);
  frame.cursorCol = video.CursorCol(page);
  // Bit 5 of the start line is the firmware's way of switching the cursor off.
  frame.cursorVisible = video.CursorVisible() && (video.CursorStart() & 0x20) == 0;
  frame.cursorStart = video.CursorStart();
  frame.cursorEnd = video.CursorEnd();
  frame.pointerVisible = mouse.Visible();
  frame.pointerRow = mouse.PointerRow();
  frame.pointerCol = mouse.PointerCol();
  frame.screenMask = mouse.ScreenMask();
  frame.cursorMask = mouse.CursorMask();
  return frame;
}

void Pc::Show(const Frame& frame) {
  if (frame != shown_) drawnSinceIdle_ = true;
  shown_ = frame;
  host_.Present(frame);
  frameClockMs_ = host_.NowMs();
}

void Pc::Present() { Show(CurrentFrame()); }

// A call that may block is one the screen must not wait behind: the host shows it now, whatever the
// frame interval says. A frame the host shows already need not go again (a label run prints line
// after line under one unchanged screen).
void Pc::PresentBeforeBlocking() {
  const Frame frame = CurrentFrame();
  if (frame != shown_) Show(frame);
}

void Pc::MaybePresent() {
  if (host_.NowMs() - frameClockMs_ >= kFrameIntervalMs) Present();
}

// Input that is there already is handed on at once. Otherwise the poll has found nothing and
// still returns that: a key that ends the sleep is taken by the next call into the keyboard, as it
// would be by the next turn of a loop that polled all the while. A mouse event is handed on at
// once, for the mouse is read as a state. Either way the next poll does not sleep, so the loop
// gets a turn to look at what came.
void Pc::Idle() {
  DeliverPending();
  if (sleepBroughtInput_) {  // the loop may not have looked yet at what the last sleep brought
    sleepBroughtInput_ = false;
    return;
  }
  Present();
  std::optional<HostEvent> event = host_.WaitEvent(0);
  const bool slept = !event;
  bool untilMoment = false;
  if (slept) event = host_.WaitEvent(IdleWaitMs(untilMoment));
  drawnSinceIdle_ = false;
  notedSinceIdle_ = false;
  WaitEnded();
  momentCame_ = false;  // this poll's own sleep is what the moment ended
  wokeForMoment_ = slept && untilMoment && !event;
  if (!event) return;
  pending_.push_back(*event);
  sleepBroughtInput_ = slept;
  if (!slept || event->kind == HostEvent::Kind::Mouse) DeliverPending();
}

// A loop that draws between its polls is busy, not waiting: it is given the short wait of a busy
// poll, as is one that has just read the time as a bare number or sent to the printer. One that
// has drawn nothing and read nothing of time since its last poll can tell no moment from the next
// until input comes, but for what it may count or call: unless it has noted a moment to watch
// since then, it gets the quiet poll's turn. A loop that has just been woken by the moment it
// watched, has drawn what that moment changed (the menu's clock, when its second comes) and has
// noted the next moment, is waiting again, not busy: it sleeps until then. untilMoment: the sleep
// ends at the moment noted rather than at the poll's own time.
std::int64_t Pc::IdleWaitMs(bool& untilMoment) {
  const bool busy = drawnSinceIdle_ && !(wokeForMoment_ && notedSinceIdle_);
  std::int64_t wait = busy ? kBusyPollMs : notedSinceIdle_ ? kUntilInputMs : kQuietPollMs;
  untilMoment = false;
  // A moment noted that came while the loop was busy or in another wait (a pause, a tone): the loop
  // looks at once.
  if (momentCame_ && !wakeByMs_) wait = 0;
  if (wakeByMs_) {
    const std::int64_t left = std::max<std::int64_t>(*wakeByMs_ - host_.NowMs(), 0);
    untilMoment = left <= wait;
    wait = std::min(wait, left);
  }
  return wait;
}

void Pc::WakeSoon() { WakeBy(host_.NowMs() + kBusyPollMs); }

void Pc::Sleep(std::int64_t ms) {
  Present();
  if (ms > 0) host_.Sleep(ms);
  WaitEnded();
  if (ms > 0) wokeForMoment_ = false;
}

void Pc::WakeBy(std::int64_t atMs) {
  notedSinceIdle_ = true;
  if (!wakeByMs_ || atMs < *wakeByMs_) wakeByMs_ = atMs;
}

// The bytes of the firmware data area (segment 0040h) and of the mouse's interrupt vector that the
// system reads, from the devices' state. Everything else reads 0.
std::uint8_t Pc::PeekByte(std::uint16_t segment, std::uint16_t offset) {
  const std::uint32_t linear = static_cast<std::uint32_t>(segment) * 16 + offset;
  if (linear >= 0xCC && linear <= 0xCF) {
    if (!mouse.Installed()) return 0;
    const std::uint32_t word = linear < 0xCE ? kMouseDriverOffset : kMouseDriverSegment;
    return linear % 2 == 0 ? Low(word) : High(word);
  }
  if (linear < 0x400 || linear > 0x4FF) return 0;
  const std::uint32_t at = linear - 0x400;
  const VideoMode mode = video.Mode();
  const int page = video.ActivePage();
  if (at >= 0x50 && at < 0x60) {  // the cursor of each page: column, row
    const int p = static_cast<int>((at - 0x50) / 2);
    return static_cast<std::uint8_t>(at % 2 == 0 ? video.CursorCol(p) : video.CursorRow(p));
  }
  if (at >= 0x6C && at <= 0x6F) return static_cast<std::uint8_t>(clock.Ticks() >> (8 * (at - 0x6C)) & 0xFF);
  switch (at) {
    case 0x17: return keyboard.ShiftFlags();
    case 0x1A: return Low(keyboard.BufferHead());
    case 0x1B: return High(keyboard.BufferHead());
    case 0x1C: return Low(keyboard.BufferTail());
    case 0x1D: return High(keyboard.BufferTail());
    case 0x49: return static_cast<std::uint8_t>(mode.mode);
    case 0x4A: return static_cast<std::uint8_t>(mode.columns);
    case 0x4C: return Low(video.RegenLength());
    case 0x4D: return High(video.RegenLength());
    case 0x4E: return Low(static_cast<std::uint32_t>(page) * video.RegenLength());
    case 0x4F: return High(static_cast<std::uint32_t>(page) * video.RegenLength());
    case 0x60: return video.CursorEnd();
    case 0x61: return video.CursorStart();
    case 0x62: return static_cast<std::uint8_t>(page);
    case 0x63: return video.CrtPortByte();
    case 0x64: return 0x03;
    case 0x84: return video.RowsMinusOne();
    case 0x85: return IsMonochrome(video.Kind()) ? 14 : 16;
    default: return 0;
  }
}

}  // namespace corvane
