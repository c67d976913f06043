// The clock: the firmware's tick counter at 18.2 ticks a second, derived from host time, and the
// waits. Every wait goes through here so that the scripted host's virtual time governs them all.
#pragma once

#include <cstdint>

namespace corvane {

class Pc;

class Clock {
 public:
  static constexpr double kTicksPerSecond = 1193180.0 / 65536.0;  // 18.2

  explicit Clock(Pc& pc) : pc_(pc) {}

  std::int64_t NowMs();
  // The tick counter (0040:006C): ticks since the run began.
  std::uint32_t Ticks();
  // Waits until the tick counter changes once (the first change may come after less than a tick).
  void WaitTick();
  // A pause: presents the screen and lets ms pass. Counting loops of the system become these.
  void Pause(std::int64_t ms);

 private:
  Pc& pc_;
};

}  // namespace corvane
