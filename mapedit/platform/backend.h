#pragma once
// What stands behind the virtual PC: a real window (SDL) or the headless backend of tests
// and scripts. The machine asks its backend at every poll of the program to hand over the
// input that is due and to keep the picture current; the backend owns the clock.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qor5 {

class Machine;

// The run ends for a reason outside the program (the window was closed, a script ran out
// while the program still waited for input). Carries the exit status and the line to print.
class PlatformStop : public std::runtime_error {
 public:
  PlatformStop(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Microseconds since the run started.
  virtual std::uint64_t Now() const = 0;
  // One poll: deliver due input to the machine, present the picture when due. `waitingFor`
  // (0 when none) is a moment the program is waiting for, so a virtual clock may move there
  // at once and a real one may sleep until then.
  virtual void Poll(Machine& machine, std::uint64_t waitingFor) = 0;
  // The program has nothing to do until input comes or the moment `until`: a real window
  // waits for its events (showing the picture first), a virtual clock moves on. The default
  // is a poll waiting for `until`.
  virtual void Idle(Machine& machine, std::uint64_t until) { Poll(machine, until); }
  // The speaker's frequency changed (0 = silent).
  virtual void SoundChanged(std::uint32_t /*hz*/) {}
  // The program moved the pointer itself (screen pixels of the current mode).
  virtual void PointerMoved(int /*x*/, int /*y*/) {}
  // The program named what it shows (a window's title).
  virtual void TitleChanged(const std::string& /*title*/) {}
  // True when no more input can ever come (a script has run out).
  virtual bool InputExhausted() const { return false; }
  // The time of day, in milliseconds after midnight, at which the run started.
  virtual std::uint64_t StartTimeOfDayMs() const = 0;
};

}  // namespace qor5
