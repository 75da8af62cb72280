#pragma once
// The event script of a headless run: timed key, mouse, wheel, screenshot, screen-text and
// title events, read from a text file (the format is described in the README). Every command
// happens at the script's current time; "wait" moves that time on, "press", "click" and
// "type" take 100 ms per key.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qor5 {

class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScriptEvent {
  enum class Kind { KeyDown, KeyUp, MouseMove, ButtonDown, ButtonUp, Wheel, Screenshot, Text, Title };
  std::uint64_t at = 0;  // microseconds after the start of the run
  Kind kind = Kind::KeyDown;
  int a = 0;  // key code, button bit, x, or the wheel's notches to the right
  int b = 0;  // y, or the wheel's notches down
  std::string name;     // screenshot or text file name
  bool pointer = true;  // screenshot shows the mouse pointer (when the program shows it)
  int line = 0;
};

struct Script {
  std::vector<ScriptEvent> events;  // in time order
  bool mouse = true;                // "nomouse": run without a mouse driver
  std::uint64_t startTimeOfDayMs = 8ull * 3600 * 1000;
  std::uint64_t endTime() const { return events.empty() ? 0 : events.back().at; }
};

// Time a "press" or "click" holds the key or button, and the time it takes in all.
constexpr std::uint64_t kPressHoldUs = 50000;
constexpr std::uint64_t kPressStepUs = 100000;

Script ParseScript(std::string_view text, const std::string& fileName);

}  // namespace qor5
