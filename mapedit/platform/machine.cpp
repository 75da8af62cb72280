/*
 * Joins the display, keyboard, mouse driver and speaker to a backend that owns the clock. A poll
 * lets the backend call the input methods here, and Typematic then sends the key repeats that have
 * fallen due. Since they run inside a poll, the input methods read the clock without polling
 * again.
 */
#include "mapedit/platform/machine.h"

namespace qor5 {

Machine::Machine(Backend& backend, bool mousePresent) : backend_(backend), mousePresent_(mousePresent) {
  SetBiosMode(bios_mode::kText80);
}

bool Machine::SetBiosMode(std::uint8_t biosMode) {
  if (!display_.SetMode(biosMode)) return false;
  // Reached only when the display accepts the mode, so a refused mode leaves the mouse driver as
  // it was.
  mouse_.ModeChanged(biosMode);
  return true;
}

void Machine::Poll() {
  backend_.Poll(*this, 0);
  Typematic(backend_.Now());
}

std::uint64_t Machine::Microseconds(std::uint64_t waitingFor) {
  backend_.Poll(*this, waitingFor);
  std::uint64_t now = backend_.Now();
  Typematic(now);
  return now;
}

std::uint32_t Machine::Ticks() {
  std::uint64_t now = Microseconds();
  std::uint64_t sinceMidnight = backend_.StartTimeOfDayMs() * 1000 + now;
  // Multiplying before dividing keeps the fraction of a tick: one second after midnight gives 18.
  return static_cast<std::uint32_t>(sinceMidnight * 1193182 / (65536ull * 1000000ull) % kTicksPerDay);
}

bool Machine::InRetrace() {
  std::uint64_t now = backend_.Now();
  // Frame k starts at the first whole microsecond at or after k / 70 seconds.
  std::uint64_t k = now * kRetracesPerSecond / 1000000;
  // Rounded up: frame 1 starts at 14286, so a poll at 15000 is in retrace and aims for its end at
  // 15286. The answer is taken before the clock moves, so a waiting loop sees each state.
  std::uint64_t start = (k * 1000000 + kRetracesPerSecond - 1) / kRetracesPerSecond;
  bool inRetrace = now < start + kRetraceMicroseconds;
  std::uint64_t next = inRetrace ? start + kRetraceMicroseconds
                                 : ((k + 1) * 1000000 + kRetracesPerSecond - 1) / kRetracesPerSecond;
  Microseconds(next);
  return inRetrace;
}

void Machine::Sound(std::uint32_t hz) {
  // Only real changes reach the backend.
  if (hz == soundHz_) return;
  soundHz_ = hz;
  backend_.SoundChanged(hz);
}

void Machine::KeyEvent(std::uint8_t code, bool down) {
  code &= 0x7F;
  if (code == 0) return;
  if (down) {
    repeatingKey_ = code;
    nextRepeat_ = backend_.Now() + kRepeatDelay;
    keyboard_.Interrupt(code);
  } else {
    // Only the key pressed last repeats, so releasing another one leaves the repeat running.
    if (code == repeatingKey_) repeatingKey_ = 0;
    keyboard_.Interrupt(static_cast<std::uint8_t>(code | 0x80));
  }
}

void Machine::Typematic(std::uint64_t now) {
  int repeats = 0;
  while (repeatingKey_ != 0 && now >= nextRepeat_) {
    keyboard_.Interrupt(repeatingKey_);
    // Counted from the due time, not from now, so late polls do not slow the rate.
    nextRepeat_ += kRepeatPeriod;
    if (++repeats == 32) {  // after a long jump of a virtual clock, do not replay every repeat
      nextRepeat_ = now + kRepeatPeriod;
      break;
    }
  }
}

std::uint64_t Machine::NextTimedEvent() const { return repeatingKey_ ? nextRepeat_ : UINT64_MAX; }

void Machine::MouseMoveTo(int x, int y) {
  // Pixel 100 of a 320-pixel mode becomes unit 200; PointerPixelX turns it back.
  int unitsPerPixel = display_.width() == 320 ? 2 : 1;
  mouse_.MoveTo(x * unitsPerPixel, y);
}

void Machine::MouseButton(int bit, bool down) { mouse_.SetButton(bit, down); }

int Machine::PointerPixelX() const { return mouse_.x() * display_.width() / 640; }
int Machine::PointerPixelY() const { return mouse_.y(); }

void Machine::PointerMovedByProgram() { backend_.PointerMoved(PointerPixelX(), PointerPixelY()); }

void Machine::Render(Frame& frame, bool withPointer) const {
  display_.Render(frame);
  if (withPointer && mousePresent_) mouse_.DrawPointer(frame, display_.mode());
}

}  // namespace qor5
