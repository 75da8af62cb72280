#pragma once
// PC keyboard scan codes (set 1, make codes; a break code is the make code + 128), the
// characters the BIOS gives for them on a US keyboard, and the key names scripts use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor5::scan {

constexpr std::uint8_t kEsc = 1;
constexpr std::uint8_t kBackspace = 14;
constexpr std::uint8_t kTab = 15;
constexpr std::uint8_t kEnter = 28;
constexpr std::uint8_t kCtrl = 29;
constexpr std::uint8_t kLeftShift = 42;
constexpr std::uint8_t kRightShift = 54;
constexpr std::uint8_t kAlt = 56;
constexpr std::uint8_t kSpace = 57;
constexpr std::uint8_t kCapsLock = 58;
constexpr std::uint8_t kF1 = 59;
constexpr std::uint8_t kF10 = 68;
constexpr std::uint8_t kNumLock = 69;
constexpr std::uint8_t kScrollLock = 70;
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kPageUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPageDown = 81;
constexpr std::uint8_t kInsert = 82;
constexpr std::uint8_t kDelete = 83;
constexpr std::uint8_t kF11 = 87;
constexpr std::uint8_t kF12 = 88;

bool IsModifier(std::uint8_t code);

// The character the BIOS stores with a key press (0 for keys without one).
struct ShiftState {
  bool shift = false, ctrl = false, alt = false, capsLock = false, numLock = false;
};
std::uint8_t BiosCharacter(std::uint8_t code, const ShiftState& state);

// A key by the name scripts use ("ENTER", "A", "F10", "LSHIFT", "#57", "$39"), any case.
std::optional<std::uint8_t> CodeByName(std::string_view name);
// The name of a code, for messages ("ENTER", "A", "#100" for unnamed codes).
std::string NameOfCode(std::uint8_t code);

// The key (and whether Shift is needed) that types a printable character or Enter,
// Backspace, Tab and Escape.
struct Stroke {
  std::uint8_t code = 0;
  bool shift = false;
};
std::optional<Stroke> StrokeForChar(char c);

}  // namespace qor5::scan
