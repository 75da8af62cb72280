#pragma once
// The headless backend: no window; input comes from an event script, time is a virtual
// clock that moves on at every poll of the program (a tenth of a millisecond, or at once to
// the moment the program waits for, such as the next retrace or the end of a tone),
// screenshot events write PNG files and text events write the screen's characters as a text
// file, read back through the program's font. Tests and scripted runs use it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mapedit/platform/backend.h"
#include "mapedit/platform/screen_text.h"
#include "mapedit/platform/script.h"

namespace qor5 {

class HeadlessBackend : public Backend {
 public:
  static constexpr std::uint64_t kPollStep = 100;  // microseconds per poll
  // After the script's last event the program may run on this long; a poll after that means
  // it still waits for input that will never come.
  static constexpr std::uint64_t kIdleLimit = 10000000;

  // Screenshots and text files go to `shotsFolder` (the current folder when empty); text
  // is read through `font` (the character ROM's glyphs when null), which must outlive the
  // backend.
  explicit HeadlessBackend(Script script = {}, std::string shotsFolder = {}, const TextFont* font = nullptr);

  std::uint64_t Now() const override { return now_; }
  void Poll(Machine& machine, std::uint64_t waitingFor) override;
  void SoundChanged(std::uint32_t hz) override;
  bool InputExhausted() const override { return next_ >= script_.events.size(); }
  std::uint64_t StartTimeOfDayMs() const override { return script_.startTimeOfDayMs; }

  // The speaker's history: each change with its time (0 Hz = silence).
  struct Tone {
    std::uint64_t at;
    std::uint32_t hz;
  };
  const std::vector<Tone>& tones() const { return tones_; }
  // Names of the screenshots and text files written so far, as written.
  const std::vector<std::string>& screenshots() const { return shots_; }
  const Script& script() const { return script_; }
  void SetIdleLimit(std::uint64_t microseconds) { idleLimit_ = microseconds; }

 private:
  void Deliver(Machine& machine, const ScriptEvent& event);

  Script script_;
  std::string shotsFolder_;
  const TextFont* font_;
  std::size_t next_ = 0;
  std::uint64_t now_ = 0;
  std::uint64_t idleLimit_ = kIdleLimit;
  std::vector<Tone> tones_;
  std::vector<std::string> shots_;
};

}  // namespace qor5
