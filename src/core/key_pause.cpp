#include "core/key_pause.h"

#include "platform/pc.h"

namespace corvane {

void PauseUntilKey(Pc& pc, std::int64_t ms) {
  const std::int64_t end = pc.clock.NowMs() + ms;
  for (;;) {
    pc.Present();  // what the user waits in front of
    if (pc.keyboard.Waiting() > 0) return;
    const std::int64_t left = end - pc.clock.NowMs();
    if (left <= 0) return;
    pc.Pump(left);
  }
}

}  // namespace corvane
