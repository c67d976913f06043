// The tick clock and the waits, all on host time.
#include "platform/clock.h"

#include "platform/pc.h"

namespace corvane {

namespace {

// The first host millisecond at which the tick counter reads at least ticks.
std::int64_t TickStartMs(std::int64_t ticks) {
  const double ms = static_cast<double>(ticks) * 1000.0 / Clock::kTicksPerSecond;
  auto whole = static_cast<std::int64_t>(ms);
  if (static_cast<double>(whole) < ms) ++whole;
  return whole;
}

// Ticks since host millisecond 0 at host millisecond ms.
std::int64_t TicksAt(std::int64_t ms) {
  return ms <= 0 ? 0 : static_cast<std::int64_t>(static_cast<double>(ms) * Clock::kTicksPerSecond / 1000.0);
}

// The host millisecond at which the tick after the one running at ms begins.
std::int64_t NextTickMs(std::int64_t ms) {
  const std::int64_t next = TickStartMs(TicksAt(ms) + 1);
  return next <= ms ? ms + 1 : next;
}

}  // namespace

std::int64_t Clock::NowMs() {
  pc_.WakeSoon();
  return pc_.host().NowMs();
}

// Once the moment has come the caller goes on to act on time: its next poll is a busy one.
bool Clock::Before(std::int64_t endMs) {
  if (pc_.host().NowMs() >= endMs) {
    pc_.WakeSoon();
    return false;
  }
  pc_.WakeBy(endMs);
  return true;
}

std::uint32_t Clock::Ticks() {
  const std::int64_t ms = pc_.host().NowMs();
  pc_.WakeBy(NextTickMs(ms));
  return static_cast<std::uint32_t>(TicksAt(ms));
}

void Clock::WaitTick() {
  const std::int64_t ms = pc_.host().NowMs();
  pc_.Sleep(NextTickMs(ms) - ms);
}

void Clock::Pause(std::int64_t ms) { pc_.Sleep(ms); }

}  // namespace corvane
