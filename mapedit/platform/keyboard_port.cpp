#include "mapedit/platform/keyboard_port.h"

namespace qor5 {

KeyboardPort::Hook KeyboardPort::SetHook(Hook hook) {
  Hook previous = std::move(hook_);
  hook_ = std::move(hook);
  return previous;
}

void KeyboardPort::Interrupt(std::uint8_t code, bool watched) {
  if (hook_) hook_(code);
  const std::uint64_t serial = nextSerial_;
  const bool filed = BiosHandler(code);
  if (!watched) return;
  if (filed) {
    watch_ = Watch::kFiledKey;
    watchedSerial_ = serial;
    watchedCode_ = code & 0x7F;
  } else {
    watch_ = Watch::kAnyLook;
  }
}

void KeyboardPort::StateRead(std::uint8_t code) {
  if (watch_ == Watch::kAnyLook || (watch_ == Watch::kFiledKey && (code & 0x7F) == watchedCode_)) watch_ = Watch::kNone;
}

void KeyboardPort::Looked(std::optional<std::uint64_t> taken) const {
  if (watch_ == Watch::kAnyLook || (watch_ == Watch::kFiledKey && taken && *taken >= watchedSerial_))
    watch_ = Watch::kNone;
}

bool KeyboardPort::BiosHandler(std::uint8_t code) {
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
      if (!release && key != 0) {
        shift_.shift = leftShift_ || rightShift_;
        return Push(static_cast<KeyWord>((key << 8) | scan::BiosCharacter(key, shift_)));
      }
      break;
  }
  shift_.shift = leftShift_ || rightShift_;
  return false;
}

bool KeyboardPort::Push(KeyWord key) {
  int next = (tail_ + 1) % kSlots;
  if (next == head_) return false;  // buffer full: the BIOS drops the key
  buffer_[static_cast<std::size_t>(tail_)] = key;
  serials_[static_cast<std::size_t>(tail_)] = nextSerial_++;
  tail_ = next;
  return true;
}

std::optional<KeyWord> KeyboardPort::Peek() const {
  Looked(std::nullopt);
  if (head_ == tail_) return std::nullopt;
  return buffer_[static_cast<std::size_t>(head_)];
}

std::optional<KeyWord> KeyboardPort::Take() {
  if (head_ == tail_) {
    Looked(std::nullopt);
    return std::nullopt;
  }
  Looked(serials_[static_cast<std::size_t>(head_)]);
  KeyWord k = buffer_[static_cast<std::size_t>(head_)];
  head_ = (head_ + 1) % kSlots;
  ++taken_;
  return k;
}

void KeyboardPort::Flush() {
  if (head_ != tail_) ++taken_;
  head_ = tail_ = 0;
  Looked(nextSerial_);
}

bool KeyboardPort::DropNewest(std::uint8_t scan) {
  if (head_ == tail_) return false;
  const int newest = (tail_ + kSlots - 1) % kSlots;
  if (ScanOf(buffer_[static_cast<std::size_t>(newest)]) != scan) return false;
  if (watch_ == Watch::kFiledKey && serials_[static_cast<std::size_t>(newest)] == watchedSerial_) watch_ = Watch::kNone;
  tail_ = newest;
  ++taken_;
  return true;
}

int KeyboardPort::count() const { return (tail_ - head_ + kSlots) % kSlots; }

}  // namespace qor5
