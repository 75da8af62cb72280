#include "mapedit/platform/machine.h"

namespace qor5 {

Machine::Machine(Backend& backend, bool mousePresent) : backend_(backend), mousePresent_(mousePresent) {
  SetBiosMode(bios_mode::kText80);
}

bool Machine::SetBiosMode(std::uint8_t biosMode) {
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
  Typematic(now);
  DeliverKeys(now);
  DeliverReleases(now);
}

void Machine::Idle(std::uint64_t until) {
  ++idleCalls_;
  std::uint64_t now = backend_.Now();
  if (wakeBy_ <= now) wakeBy_ = UINT64_MAX;
  // Something happened since the last pass: the program looks again before anyone rests.
  if (Progress() != idleMark_ || KeyDeliverable(now) || (pendingReleases_ && ReleaseDeliverable(now))) {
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
  return (static_cast<std::uint64_t>(ticks) * 65536ull * 1000000ull + 1193181) / 1193182;
}

std::uint32_t Machine::Ticks() {
  std::uint64_t now = Microseconds();
  std::uint64_t sinceMidnight = backend_.StartTimeOfDayMs() * 1000 + now;
  return static_cast<std::uint32_t>(sinceMidnight * 1193182 / (65536ull * 1000000ull) % kTicksPerDay);
}

bool Machine::InRetrace() {
  std::uint64_t now = backend_.Now();
  // Frame k starts at the first whole microsecond at or after k / 70 seconds.
  std::uint64_t k = now * kRetracesPerSecond / 1000000;
  std::uint64_t start = (k * 1000000 + kRetracesPerSecond - 1) / kRetracesPerSecond;
  bool inRetrace = now < start + kRetraceMicroseconds;
  std::uint64_t next = inRetrace ? start + kRetraceMicroseconds
                                 : ((k + 1) * 1000000 + kRetracesPerSecond - 1) / kRetracesPerSecond;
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
  if (code == 0 || keyQueue_.size() >= kKeyQueueLimit) return;
  keyQueue_.push_back({code, down});
  DeliverKeys(backend_.Now());
}

bool Machine::KeyDeliverable(std::uint64_t now) const {
  return !keyQueue_.empty() && (!keyGiven_ || PassedSince(lastKeyIdle_, lastKeyPoll_, lastKeyAt_, now));
}

void Machine::DeliverKeys(std::uint64_t now) {
  while (KeyDeliverable(now)) {
    const KeyTransition t = keyQueue_.front();
    keyQueue_.pop_front();
    keyGiven_ = true;
    lastKeyIdle_ = idleCalls_, lastKeyPoll_ = polls_, lastKeyAt_ = now;
    ++progress_;
    if (t.down) {
      repeatingKey_ = t.code;
      nextRepeat_ = now + kRepeatDelay;
      keyboard_.Interrupt(t.code);
    } else {
      if (t.code == repeatingKey_) repeatingKey_ = 0;
      keyboard_.Interrupt(static_cast<std::uint8_t>(t.code | 0x80));
    }
  }
}

void Machine::Typematic(std::uint64_t now) {
  int repeats = 0;
  while (repeatingKey_ != 0 && now >= nextRepeat_) {
    keyboard_.Interrupt(repeatingKey_);
    ++progress_;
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
    if (ready) next = std::min(next, now);
    else if (since + kKeyPatience > now) next = std::min(next, since + kKeyPatience);
  };
  if (!keyQueue_.empty()) waiting(KeyDeliverable(now), lastKeyAt_);
  if (pendingReleases_) waiting(ReleaseDeliverable(now), lastPressAt_);
  return next;
}

void Machine::MouseMoveTo(int x, int y) {
  int unitsPerPixel = display_.width() == 320 ? 2 : 1;
  const int oldX = mouse_.x(), oldY = mouse_.y();
  mouse_.MoveTo(x * unitsPerPixel, y);
  if (mouse_.x() != oldX || mouse_.y() != oldY) ++progress_;
}

void Machine::MouseButton(int bit, bool down) {
  const std::uint64_t now = backend_.Now();
  if (down) {
    // A press while the button's release still waits: the two clicks are one long press.
    pendingReleases_ &= ~bit;
    lastPressIdle_ = idleCalls_, lastPressPoll_ = polls_, lastPressAt_ = now;
  } else if ((mouse_.buttons() & bit) != 0 && !ReleaseDeliverable(now)) {
    pendingReleases_ |= bit;
    return;
  }
  if (((mouse_.buttons() & bit) != 0) != down) ++progress_;
  mouse_.SetButton(bit, down);
}

bool Machine::ReleaseDeliverable(std::uint64_t now) const {
  return PassedSince(lastPressIdle_, lastPressPoll_, lastPressAt_, now);
}

void Machine::DeliverReleases(std::uint64_t now) {
  if (pendingReleases_ == 0 || !ReleaseDeliverable(now)) return;
  for (int bit : {MouseDriver::kLeft, MouseDriver::kRight, MouseDriver::kMiddle})
    if (pendingReleases_ & bit) mouse_.SetButton(bit, false);
  pendingReleases_ = 0;
  ++progress_;
}

void Machine::MouseWheel(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  mouse_.Wheel(dx, dy);
  ++progress_;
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
