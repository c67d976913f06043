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

}  // namespace

std::int64_t Clock::NowMs() { return pc_.host().NowMs(); }

std::uint32_t Clock::Ticks() {
  const std::int64_t ms = NowMs();
  if (ms <= 0) return 0;
  return static_cast<std::uint32_t>(static_cast<double>(ms) * kTicksPerSecond / 1000.0);
}

void Clock::WaitTick() {
  const std::int64_t ms = NowMs();
  const std::int64_t ticks = ms <= 0 ? 0 : static_cast<std::int64_t>(static_cast<double>(ms) * kTicksPerSecond / 1000.0);
  std::int64_t next = TickStartMs(ticks + 1);
  if (next <= ms) next = ms + 1;
  pc_.Present();
  pc_.host().Sleep(next - ms);
}

void Clock::Pause(std::int64_t ms) {
  pc_.Present();
  if (ms > 0) pc_.host().Sleep(ms);
}

}  // namespace corvane
