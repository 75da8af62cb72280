/*
 * Advances a virtual clock and replays a script of timed events against the machine. Poll picks
 * the next clock value, stops early at whatever falls due first, then hands over each script event
 * whose time has come. Deliver turns an event into a machine input call or into an output file
 * whose name joins the shots list. Poll and SoundChanged share the clock, so tone changes carry
 * the time of the latest poll.
 */
#include "mapedit/platform/headless.h"

#include <algorithm>

#include "mapedit/platform/machine.h"
#include "mapedit/platform/png.h"
#include "shared/files.h"

namespace qor5 {

// A null font is replaced here by the address of the ROM font, so the Text case can dereference
// the pointer without a check.
HeadlessBackend::HeadlessBackend(Script script, std::string shotsFolder, const TextFont* font)
    : script_(std::move(script)), shotsFolder_(std::move(shotsFolder)), font_(font ? font : &RomTextFont()) {}

void HeadlessBackend::Poll(Machine& machine, std::uint64_t waitingFor) {
  std::uint64_t target = waitingFor > now_ ? waitingFor : now_ + kPollStep;
  // The clock stops at the machine's next own event but never runs backwards, as an event already
  // overdue counts as now.
  target = std::min(target, std::max(now_, machine.NextTimedEvent()));
  if (next_ < script_.events.size()) {
    std::uint64_t due = script_.events[next_].at;
    // At clock 1000 a plain poll aims for 1100, but a script event at 1040 stops it at 1040. An
    // event left behind by the clock is delivered at the present time.
    if (due < target) target = std::max(due, now_);
  } else if (now_ > script_.endTime() + idleLimit_) {
    throw PlatformStop(2, script_.events.empty()
                              ? "QOR5: no script events, and QOR5 is waiting for input"
                              : "QOR5: the script has ended while QOR5 is still waiting for input");
  }
  // The clock is set before delivery because the machine reads it while it takes the input. Events
  // with equal times go out in script order within one poll.
  now_ = target;
  while (next_ < script_.events.size() && script_.events[next_].at <= now_) Deliver(machine, script_.events[next_++]);
}

void HeadlessBackend::Deliver(Machine& machine, const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEvent::Kind::KeyDown:
      machine.KeyEvent(static_cast<std::uint8_t>(event.a), true);
      break;
    case ScriptEvent::Kind::KeyUp:
      machine.KeyEvent(static_cast<std::uint8_t>(event.a), false);
      break;
    case ScriptEvent::Kind::MouseMove:
      machine.MouseMoveTo(event.a, event.b);
      break;
    case ScriptEvent::Kind::ButtonDown:
      machine.MouseButton(event.a, true);
      break;
    case ScriptEvent::Kind::ButtonUp:
      machine.MouseButton(event.a, false);
      break;
    case ScriptEvent::Kind::Wheel:
      machine.MouseWheel(event.a, event.b);
      break;
    case ScriptEvent::Kind::Title: {
      std::string name = shotsFolder_.empty() ? event.name : shotsFolder_ + "/" + event.name;
      kit::WriteFile(name, machine.title() + "\n");
      shots_.push_back(name);
      break;
    }
    case ScriptEvent::Kind::Screenshot: {
      std::string name = shotsFolder_.empty() ? event.name : shotsFolder_ + "/" + event.name;
      WriteScreenshot(machine, name, event.pointer);
      shots_.push_back(name);
      break;
    }
    case ScriptEvent::Kind::Text: {
      std::string name = shotsFolder_.empty() ? event.name : shotsFolder_ + "/" + event.name;
      kit::WriteFile(name, ScreenText(machine.display(), *font_));
      shots_.push_back(name);
      break;
    }
  }
}

void HeadlessBackend::SoundChanged(std::uint32_t hz) { tones_.push_back({now_, hz}); }

}  // namespace qor5
