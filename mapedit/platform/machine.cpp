/*
 * Connects a polling program with its backend, the display, the keyboard and the mouse driver.
 * Backend input enters through Queue and leaves through DeliverInput, which spaces out transitions
 * by counting Idle calls, polls and time. Poll, Microseconds and Idle let the backend act first,
 * then AfterPoll runs key repeats and the waiting input. The progress counters tell Idle whether
 * the program has something new to look at before the backend may rest.
 */
#include "mapedit/platform/machine.h"

namespace qor5 {

Machine::Machine(Backend& backend, bool mousePresent) : backend_(backend), mousePresent_(mousePresent) {
  SetBiosMode(bios_mode::kText80);
}

bool Machine::SetBiosMode(std::uint8_t biosMode) {
  // A refused mode returns before the mouse driver is told, so its limits and pointer shape stay
  // as they were.
  if (!display_.SetMode(biosMode)) return false;
  mouse_.ModeChanged(biosMode);
  return true;
}

void Machine::Poll() {
  ++polls_;
  backend_.Poll(*this, 0);
  AfterPoll(backend_.Now());
}

std::uint64_t Machine::Microseconds(std::uint64_t waitingFor) {
  ++polls_;
  backend_.Poll(*this, waitingFor);
  std::uint64_t now = backend_.Now();
  AfterPoll(now);
  return now;
}

void Machine::AfterPoll(std::uint64_t now) {
  // Repeats go first, so those already due are sent before a waiting release ends them.
  Typematic(now);
  DeliverInput(now);
}

void Machine::Idle(std::uint64_t until) {
  ++idleCalls_;
  std::uint64_t now = backend_.Now();
  // A wake moment that has come is spent; left in place it would turn each later pass into a plain
  // poll.
  if (wakeBy_ <= now) wakeBy_ = UINT64_MAX;
  // Something happened since the last pass: the program looks again before anyone rests.
  if (Progress() != idleMark_ || InputDeliverable(now)) {
    // The mark is taken before the poll, so input which that poll delivers counts as new progress
    // at the next Idle.
    idleMark_ = Progress();
    Poll();
    return;
  }
  until = std::min({until, wakeBy_, NextTimedEvent()});
  if (until <= now) {
    Poll();
    return;
  }
  ++polls_;
  backend_.Idle(*this, until);
  AfterPoll(backend_.Now());
}

std::uint64_t Machine::TicksToMicroseconds(std::uint32_t ticks) {
  // Adding the divisor less one rounds up: one tick is 54925.4 microseconds and gives 54926, so a
  // wait never ends before its tick.
  return (static_cast<std::uint64_t>(ticks) * 65536ull * 1000000ull + 1193181) / 1193182;
}

std::uint32_t Machine::Ticks() {
  std::uint64_t now = Microseconds();
  std::uint64_t sinceMidnight = backend_.StartTimeOfDayMs() * 1000 + now;
  // Multiplying before dividing keeps the fraction of a tick, and the modulo wraps the count to 0
  // at midnight.
  return static_cast<std::uint32_t>(sinceMidnight * 1193182 / (65536ull * 1000000ull) % kTicksPerDay);
}

bool Machine::InRetrace() {
  std::uint64_t now = backend_.Now();
  // Frame k starts at the first whole microsecond at or after k / 70 seconds.
  std::uint64_t k = now * kRetracesPerSecond / 1000000;
  // At 14286 microseconds k is 1 and the frame starts at 14286, so the retrace lasts until 15286.
  // From there the next change is frame 2, at 28572.
  std::uint64_t start = (k * 1000000 + kRetracesPerSecond - 1) / kRetracesPerSecond;
  bool inRetrace = now < start + kRetraceMicroseconds;
  std::uint64_t next = inRetrace ? start + kRetraceMicroseconds
                                 : ((k + 1) * 1000000 + kRetracesPerSecond - 1) / kRetracesPerSecond;
  // The answer was worked out before this call, since the poll may move the clock past the state
  // being reported.
  Microseconds(next);
  return inRetrace;
}

void Machine::Sound(std::uint32_t hz) {
  if (hz == soundHz_) return;
  soundHz_ = hz;
  backend_.SoundChanged(hz);
}

void Machine::KeyEvent(std::uint8_t code, bool down) {
  code &= 0x7F;
  if (code != 0) Queue({Input::Kind::kKey, code, 0, down});
}

void Machine::Queue(const Input& input) {
  // Moves, and wheel turns, waiting one after the other are one.
  if (!inputQueue_.empty() && inputQueue_.back().kind == input.kind) {
    // Only the last entry may be merged, which keeps the order against keys and buttons. Moves
    // replace the position, while wheel turns add up.
    Input& last = inputQueue_.back();
    if (input.kind == Input::Kind::kMove) {
      last.a = input.a, last.b = input.b;
      return;
    }
    if (input.kind == Input::Kind::kWheel) {
      last.a += input.a, last.b += input.b;
      return;
    }
  }
  // The limit comes after merging, so a full queue still takes a newer position for a move at its
  // end.
  if (inputQueue_.size() >= kKeyQueueLimit) return;
  inputQueue_.push_back(input);
  // Input that need not wait is handed over at once, without another poll.
  DeliverInput(backend_.Now());
}

bool Machine::InputDeliverable(std::uint64_t now) const {
  // Before the first transition there is nothing to wait for, so waiting input may go immediately.
  if (inputQueue_.empty() || !given_) return !inputQueue_.empty();
  // A move waits only for a press to be seen where it was made.
  if (inputQueue_.front().kind == Input::Kind::kMove && !lastPress_) return true;
  return PassedSinceLast(now);
}

void Machine::DeliverInput(std::uint64_t now) {
  while (InputDeliverable(now)) {
    const Input in = inputQueue_.front();
    inputQueue_.pop_front();
    bool transition = true;
    switch (in.kind) {
      case Input::Kind::kKey: {
        const auto code = static_cast<std::uint8_t>(in.a);
        ++progress_;
        if (in.down) {
          repeatingKey_ = code;
          nextRepeat_ = now + kRepeatDelay;
          keyboard_.Interrupt(code);
        } else {
          if (code == repeatingKey_) repeatingKey_ = 0;
          keyboard_.Interrupt(static_cast<std::uint8_t>(code | 0x80));
        }
        break;
      }
      case Input::Kind::kButton:
        // A press of a button already down is no progress, though it still counts as a transition
        // for the spacing.
        if (((mouse_.buttons() & in.a) != 0) != in.down) ++progress_;
        mouse_.SetButton(in.a, in.down);
        break;
      case Input::Kind::kMove: {
        // While a button is down a move is a transition: the program sees the drag reach here.
        transition = mouse_.buttons() != 0;
        // The driver counts 640 units across, so pixel 100 of a 320-pixel mode becomes unit 200.
        const int unitsPerPixel = display_.width() == 320 ? 2 : 1;
        const int oldX = mouse_.x(), oldY = mouse_.y();
        mouse_.MoveTo(in.a * unitsPerPixel, in.b);
        if (mouse_.x() != oldX || mouse_.y() != oldY) ++progress_;
        break;
      }
      case Input::Kind::kWheel:
        // Merged turns can cancel out, such as one notch down and one up; the entry is then
        // dropped without delaying what follows.
        if (in.a == 0 && in.b == 0) continue;
        mouse_.Wheel(in.a, in.b);
        ++progress_;
        break;
    }
    if (!transition) continue;
    given_ = true;
    lastPress_ = in.kind == Input::Kind::kButton && in.down;
    // These stamps start the wait that PassedSinceLast measures, so the loop usually stops after
    // one transition.
    lastIdle_ = idleCalls_, lastPoll_ = polls_, lastAt_ = now;
  }
}

void Machine::Typematic(std::uint64_t now) {
  int repeats = 0;
  while (repeatingKey_ != 0 && now >= nextRepeat_) {
    keyboard_.Interrupt(repeatingKey_);
    ++progress_;
    // Stepping from the due time rather than from now keeps the repeat rate steady when a poll
    // comes late.
    nextRepeat_ += kRepeatPeriod;
    if (++repeats == 32) {  // after a long jump of a virtual clock, do not replay every repeat
      nextRepeat_ = now + kRepeatPeriod;
      break;
    }
  }
}

std::uint64_t Machine::NextTimedEvent() const {
  std::uint64_t next = repeatingKey_ ? nextRepeat_ : UINT64_MAX;
  const std::uint64_t now = backend_.Now();
  // What waits for a pass goes now once it may; else the patience's moment while it is still
  // to come (after it, only polls end the patience).
  auto waiting = [&](bool ready, std::uint64_t since) {
    // Returning now makes a virtual clock stand still for this poll, so ready input is delivered
    // without skipping time.
    if (ready) next = std::min(next, now);
    else if (since + kKeyPatience > now) next = std::min(next, since + kKeyPatience);
  };
  if (!inputQueue_.empty()) waiting(InputDeliverable(now), lastAt_);
  return next;
}

void Machine::MouseMoveTo(int x, int y) { Queue({Input::Kind::kMove, x, y, false}); }

void Machine::MouseButton(int bit, bool down) { Queue({Input::Kind::kButton, bit, 0, down}); }

void Machine::MouseWheel(int dx, int dy) {
  if (dx != 0 || dy != 0) Queue({Input::Kind::kWheel, dx, dy, false});
}

void Machine::SetTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  backend_.TitleChanged(title_);
}

int Machine::PointerPixelX() const { return mouse_.x() * display_.width() / 640; }
int Machine::PointerPixelY() const { return mouse_.y(); }

void Machine::PointerMovedByProgram() { backend_.PointerMoved(PointerPixelX(), PointerPixelY()); }

void Machine::Render(Frame& frame, bool withPointer) const {
  display_.Render(frame);
  if (withPointer && mousePresent_) mouse_.DrawPointer(frame, display_.mode());
}

}  // namespace qor5
