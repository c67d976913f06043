// The speaker: the host sounds the tone; the time it lasts passes here.
#include "platform/speaker.h"

#include "platform/pc.h"

namespace corvane {

void Speaker::Tone(int hz, int ms) {
  if (ms <= 0) return;
  if (hz > 0) pc_.host().Tone(hz, ms);
  pc_.Sleep(ms);
}

void Speaker::ToneTicks(int hz, int ticks) {
  if (ticks <= 0) return;
  const std::int64_t start = pc_.host().NowMs();
  const std::uint32_t first = pc_.clock.Ticks();
  // The length the tone will have: up to the tick boundary that ends the last of its ticks.
  const double endMs = (static_cast<double>(first) + ticks) * 1000.0 / Clock::kTicksPerSecond;
  const auto ms = static_cast<int>(endMs - static_cast<double>(start) + 0.999);
  if (hz > 0 && ms > 0) pc_.host().Tone(hz, ms);
  for (int i = 0; i < ticks; ++i) pc_.clock.WaitTick();
}

void Speaker::Rest(int ms) {
  if (ms <= 0) return;
  pc_.Sleep(ms);
}

}  // namespace corvane
