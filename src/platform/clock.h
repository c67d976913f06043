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

  // Host milliseconds. A poll after this read wakes within a few milliseconds, since the reader
  // may compare the time with anything; a loop that waits for a moment says so with Before.
  std::int64_t NowMs();
  // True while the host time is before endMs; a poll after it wakes at endMs at the latest.
  bool Before(std::int64_t endMs);
  // The tick counter (0040:006C): ticks since the run began. A poll after it wakes at the next tick.
  std::uint32_t Ticks();
  // Waits until the tick counter changes once (the first change may come after less than a tick).
  void WaitTick();
  // A pause: presents the screen and lets ms pass. Counting loops of the system become these.
  void Pause(std::int64_t ms);

 private:
  Pc& pc_;
};

}  // namespace corvane
