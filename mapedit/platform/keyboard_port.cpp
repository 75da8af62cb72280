/*
 * Turns raw keyboard codes into shift state and a ring buffer of key words. Interrupt passes a
 * code to the hook and then to BiosHandler, which updates the modifiers or pushes a key with its
 * character. Peek, Take, Flush and DropNewest work on the same ring through its head and tail.
 */
#include "mapedit/platform/keyboard_port.h"

namespace qor5 {

KeyboardPort::Hook KeyboardPort::SetHook(Hook hook) {
  Hook previous = std::move(hook_);
  hook_ = std::move(hook);
  return previous;
}

void KeyboardPort::Interrupt(std::uint8_t code) {
  if (hook_) hook_(code);
  BiosHandler(code);
}

void KeyboardPort::BiosHandler(std::uint8_t code) {
  // Bit 7 marks a release and the low seven bits name the key: 0x9E is the release of key 0x1E.
  bool release = (code & 0x80) != 0;
  std::uint8_t key = code & 0x7F;
  switch (key) {
    case scan::kLeftShift:
      leftShift_ = !release;
      break;
    case scan::kRightShift:
      rightShift_ = !release;
      break;
    case scan::kCtrl:
      shift_.ctrl = !release;
      break;
    case scan::kAlt:
      shift_.alt = !release;
      break;
    case scan::kCapsLock:
      if (!release) shift_.capsLock = !shift_.capsLock;
      break;
    case scan::kNumLock:
      if (!release) shift_.numLock = !shift_.numLock;
      break;
    case scan::kScrollLock:
      break;
    default:
      if (!release && key != 0) Push(static_cast<KeyWord>((key << 8) | scan::BiosCharacter(key, shift_)));
      break;
  }
  // Each side is tracked on its own, so letting go of one Shift while the other is held keeps the
  // state on.
  shift_.shift = leftShift_ || rightShift_;
}

void KeyboardPort::Push(KeyWord key) {
  int next = (tail_ + 1) % kSlots;
  // A tail that caught up with the head would read as empty, hence the slot left unused.
  if (next == head_) return;  // buffer full: the BIOS drops the key
  buffer_[static_cast<std::size_t>(tail_)] = key;
  tail_ = next;
}

std::optional<KeyWord> KeyboardPort::Peek() const {
  if (head_ == tail_) return std::nullopt;
  return buffer_[static_cast<std::size_t>(head_)];
}

std::optional<KeyWord> KeyboardPort::Take() {
  if (head_ == tail_) return std::nullopt;
  KeyWord k = buffer_[static_cast<std::size_t>(head_)];
  head_ = (head_ + 1) % kSlots;
  ++taken_;
  return k;
}

void KeyboardPort::Flush() {
  // A flush adds one however many keys it discards; Machine needs only to see that the count
  // moved.
  if (head_ != tail_) ++taken_;
  head_ = tail_ = 0;
}

bool KeyboardPort::DropNewest(std::uint8_t scan) {
  if (head_ == tail_) return false;
  // Adding kSlots first keeps the step back in range: a tail of 0 gives slot 15.
  const int newest = (tail_ + kSlots - 1) % kSlots;
  if (ScanOf(buffer_[static_cast<std::size_t>(newest)]) != scan) return false;
  tail_ = newest;
  ++taken_;
  return true;
}

int KeyboardPort::count() const { return (tail_ - head_ + kSlots) % kSlots; }

}  // namespace qor5
