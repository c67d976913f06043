// The speaker: tones of a frequency and a length. The timer-divisor arithmetic of the firmware is
// done by the callers; the speaker hears the resulting frequency.
#pragma once

namespace corvane {

class Pc;

class Speaker {
 public:
  explicit Speaker(Pc& pc) : pc_(pc) {}

  // Sounds hz for ms milliseconds and lets that time pass.
  void Tone(int hz, int ms);
  // Sounds hz for a number of clock ticks, waiting for each tick.
  void ToneTicks(int hz, int ticks);
  // Silence for ms milliseconds (a rest in a note string).
  void Rest(int ms);

 private:
  Pc& pc_;
};

}  // namespace corvane
