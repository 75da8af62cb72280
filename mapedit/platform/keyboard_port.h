#pragma once
// The keyboard side of the virtual PC: the keyboard interrupt with a chain of handlers, and
// the BIOS's own handler with its shift state and its type-ahead buffer. A program may hook
// the interrupt (as the editor does to keep a key-state table); the BIOS handler runs after
// the hook and files each key press in the buffer, which holds at most 15 keys.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "mapedit/platform/scancodes.h"

namespace qor5 {

// A key in the BIOS buffer: scan code in the high byte, character in the low byte.
using KeyWord = std::uint16_t;
inline std::uint8_t ScanOf(KeyWord k) { return static_cast<std::uint8_t>(k >> 8); }
inline std::uint8_t CharOf(KeyWord k) { return static_cast<std::uint8_t>(k & 0xFF); }

class KeyboardPort {
 public:
  // A handler hooked on the interrupt gets every code read from the keyboard port.
  using Hook = std::function<void(std::uint8_t code)>;

  // Installs a hook and returns the one it replaces (empty when none).
  Hook SetHook(Hook hook);
  bool hooked() const { return static_cast<bool>(hook_); }

  // One code from the keyboard: runs the hook, then the BIOS handler.
  void Interrupt(std::uint8_t code);

  // The BIOS keyboard service.
  std::optional<KeyWord> Peek() const;
  std::optional<KeyWord> Take();
  void Flush();
  // Takes the newest key out of the buffer when it has this scan code (a held key's repeat
  // then replaces its waiting one); false when the newest key is another or none.
  bool DropNewest(std::uint8_t scan);
  int count() const;
  // How many keys the program has taken out of the buffer (or had emptied out of it).
  std::uint64_t taken() const { return taken_; }
  const scan::ShiftState& shiftState() const { return shift_; }

 private:
  void BiosHandler(std::uint8_t code);
  void Push(KeyWord key);

  Hook hook_;
  static constexpr int kSlots = 16;  // one slot stays empty, so 15 keys fit
  std::array<KeyWord, kSlots> buffer_{};
  int head_ = 0;
  int tail_ = 0;
  std::uint64_t taken_ = 0;
  scan::ShiftState shift_;
  bool leftShift_ = false;
  bool rightShift_ = false;
};

}  // namespace qor5
