#include "core/key_pause.h"

#include "platform/pc.h"

namespace corvane {

void PauseUntilKey(Pc& pc, std::int64_t ms) {
  const std::int64_t end = pc.clock.NowMs() + ms;
  for (;;) {
    const bool waiting = pc.clock.Before(end);  // the poll below sleeps no later than the end
    pc.Present();  // what the user waits in front of
    if (pc.keyboard.Waiting() > 0 || !waiting) return;
  }
}

}  // namespace corvane
