#include "mapedit/ui/keyboard.h"

namespace qor5 {

// The hook holds `this`, so it must be gone before the object is.
Keyboard::~Keyboard() { RemoveKeyboardHandler(); }

void Keyboard::Handler(std::uint8_t code) {
  if (code & 0x80) {
    keyDown_[code & 0x7F] = 0;
  } else {
    // A press of a key that is down already is a repeat: it takes the place of the repeat
    // still waiting, so a held key leaves one key in the buffer, not a backlog.
    if (keyDown_[code]) machine_.keyboard().DropNewest(code);
    keyDown_[code] = 1;
  }
  if (previous_) previous_(code);
}

void Keyboard::InstallKeyboardHandler() {
  // The table is cleared even when the handler is already installed.
  keyDown_.fill(0);
  machine_.keyboard().Flush();
  if (installed_) return;
  previous_ = machine_.keyboard().SetHook([this](std::uint8_t code) { Handler(code); });
  installed_ = true;
}

void Keyboard::RemoveKeyboardHandler() {
  if (!installed_) return;
  machine_.keyboard().SetHook(std::move(previous_));
  previous_ = nullptr;
  installed_ = false;
}

void Keyboard::ClearKeys() {
  machine_.keyboard().Flush();
  keyDown_.fill(0);
}

bool Keyboard::KeyDown(std::uint8_t code) {
  machine_.Poll();
  return IsDown(code);
}

bool Keyboard::IsDown(std::uint8_t code) const { return keyDown_[code & 0x7F] != 0; }

std::optional<KeyWord> Keyboard::KeyWaiting() {
  machine_.Poll();
  return machine_.keyboard().Peek();
}

std::optional<KeyWord> Keyboard::TakeKey() {
  machine_.Poll();
  return machine_.keyboard().Take();
}

KeyWord Keyboard::WaitKey() {
  for (;;) {
    if (auto key = TakeKey()) return *key;
    machine_.Idle();
  }
}

void Keyboard::WaitRelease(std::uint8_t code) {
  while (KeyDown(code)) machine_.Idle();
}

}  // namespace qor5
