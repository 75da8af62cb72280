#pragma once
// The editor's keyboard: a handler hooked on the keyboard interrupt keeps the key-state
// table `KeyDown` (one flag per scan code). The BIOS buffer keeps every key pressed, in
// order; a held key's repeats never pile up there (a repeat replaces its own waiting one).
// Reading the table or the buffer is a poll of the machine.

#include <array>
#include <cstdint>
#include <optional>

#include "mapedit/platform/keyboard_port.h"
#include "mapedit/platform/machine.h"

namespace qor5 {

class Keyboard {
 public:
  explicit Keyboard(Machine& machine) : machine_(machine) {}
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  void InstallKeyboardHandler();
  void RemoveKeyboardHandler();
  bool installed() const { return installed_; }
  // Empties the BIOS buffer and clears the key-state table.
  void ClearKeys();

  // Whether the key with this scan code is down (after a poll).
  bool KeyDown(std::uint8_t code);
  // The same as the table stands, without a poll (for a pass that has polled already).
  bool IsDown(std::uint8_t code) const;
  // The key waiting in the BIOS buffer, left there; the key taken out of it.
  std::optional<KeyWord> KeyWaiting();
  std::optional<KeyWord> TakeKey();
  // Waits until a key is in the buffer and takes it.
  KeyWord WaitKey();
  // Waits until the key is released.
  void WaitRelease(std::uint8_t code);

  Machine& machine() { return machine_; }
  // The table as it stands, without a poll.
  const std::array<std::uint8_t, 128>& table() const { return keyDown_; }

 private:
  void Handler(std::uint8_t code);

  Machine& machine_;
  std::array<std::uint8_t, 128> keyDown_{};
  KeyboardPort::Hook previous_;
  bool installed_ = false;
};

}  // namespace qor5
