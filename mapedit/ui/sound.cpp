/*
 * Makes its sounds by switching a tone on, polling the clock and switching it off, so each call
 * holds up the program until it is over.
 */
#include "mapedit/ui/sound.h"

namespace qor5 {

void WaitMicroseconds(Machine& machine, std::uint64_t microseconds) {
  std::uint64_t until = machine.Now() + microseconds;
  while (machine.Microseconds(until) < until) {
  }
}

void Beep(Machine& machine, std::uint32_t hz, std::uint32_t milliseconds) {
  machine.Sound(hz);
  WaitMicroseconds(machine, static_cast<std::uint64_t>(milliseconds) * 1000);
  machine.NoSound();
}

void BeepRising(Machine& machine) {
  for (std::uint32_t hz = 500; hz <= 5000; hz += 500) {
    // Each tone replaces the last without a gap; the sweep takes 10 x 5 = 50 ms.
    machine.Sound(hz);
    WaitMicroseconds(machine, 5000);
  }
  machine.NoSound();
}

void ErrorBeeps(Machine& machine) {
  for (int i = 0; i < 2; ++i) {
    Beep(machine, 500, 100);
    // The pause also follows the second tone, so the call takes 2 x 150 = 300 ms.
    WaitMicroseconds(machine, 50000);
  }
}

}  // namespace qor5
