// Pauses that a key press ends early.
#pragma once

#include <cstdint>

namespace corvane {

class Pc;

// Lets ms pass, or less when a key is pressed; the key is left waiting for the next read. The screen
// is presented while the pause waits.
void PauseUntilKey(Pc& pc, std::int64_t ms);

}  // namespace corvane
