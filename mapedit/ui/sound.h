#pragma once
// Tones of the PC speaker, timed by polling the machine's clock.

#include <cstdint>

#include "mapedit/platform/machine.h"

namespace qor5 {

// Waits (polling) for the given time.
void WaitMicroseconds(Machine& machine, std::uint64_t microseconds);
// A tone of `hz` for `milliseconds`, then silence.
void Beep(Machine& machine, std::uint32_t hz, std::uint32_t milliseconds);
// Ten tones of 500, 1000, ... 5000 Hz, 5 ms each, then silence.
void BeepRising(Machine& machine);
// Two short low tones (500 Hz, 100 ms, 50 ms apart): a typed value is refused.
void ErrorBeeps(Machine& machine);

}  // namespace qor5
