#pragma once
// The keyboard side of the virtual PC: the keyboard interrupt with a chain of handlers, and
// the BIOS's own handler with its shift state and its type-ahead buffer. A program may hook
// the interrupt (as the editor does to keep a key-state table); the BIOS handler runs after
// the hook and files each key press in the buffer, which holds at most 15 keys.
//
// The port also knows whether the program has looked at the last code it was given, so that
// the machine hands over the next one only then and no quick tap goes unseen: a key press
// the BIOS filed counts as seen once the program has taken it out of the buffer (or the
// buffer was emptied) or has read that key's entry of its key-state table (`StateRead`); any
// other code (a release, a shift key) once the program has read the table or the buffer at
// all. A key only looked at in the buffer is not seen yet: a program that finds Alt+X there
// reads the Alt key next, which must still be down.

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

  // One code from the keyboard: runs the hook, then the BIOS handler. A code that is
  // `watched` is the one `seen()` then tells about (a typematic repeat is not).
  void Interrupt(std::uint8_t code, bool watched = true);
  // Whether the program has looked at the last watched code (true when there is none).
  bool seen() const { return watch_ == Watch::kNone; }
  // The program read the key-state entry of `code` (its own table, kept by its hook).
  void StateRead(std::uint8_t code);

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
  enum class Watch { kNone, kFiledKey, kAnyLook };

  // Returns whether the key was filed.
  bool BiosHandler(std::uint8_t code);
  bool Push(KeyWord key);
  // The program looked at the buffer; `taken`: the key filed as `serial` (none: the buffer was
  // empty) left it.
  void Looked(std::optional<std::uint64_t> taken) const;

  Hook hook_;
  static constexpr int kSlots = 16;  // one slot stays empty, so 15 keys fit
  std::array<KeyWord, kSlots> buffer_{};
  std::array<std::uint64_t, kSlots> serials_{};  // the order in which the keys were filed
  std::uint64_t nextSerial_ = 1;
  int head_ = 0;
  int tail_ = 0;
  std::uint64_t taken_ = 0;
  // What the program must look at before the next code (bookkeeping: looking at the buffer
  // through the const Peek counts too).
  mutable Watch watch_ = Watch::kNone;
  std::uint64_t watchedSerial_ = 0;  // kFiledKey: the key filed for the watched press
  std::uint8_t watchedCode_ = 0;
  scan::ShiftState shift_;
  bool leftShift_ = false;
  bool rightShift_ = false;
};

}  // namespace qor5
