/*
 * Translates between scan codes, the characters they type and key names. BiosCharacter goes from a
 * code and the shift state to a character, and StrokeForChar searches the same kChars table the
 * other way. CodeByName and NameOfCode share the kNames list and fall back on the function keys,
 * kChars and plain numbers. Where several keys fit, the first match wins, so the order of the
 * tables matters.
 */
#include "mapedit/platform/scancodes.h"

#include <array>
#include <cctype>
#include <cstdlib>

#include "shared/dosname.h"

namespace qor5::scan {
namespace {

// A zero in `normal` marks a key that types nothing.
struct KeyChars {
  char normal;
  char shifted;
};

// Characters of the keys with one, by scan code (US layout).
constexpr std::array<KeyChars, 89> kChars = [] {
  // Codes 0 to 88; entries not set below stay zero. The loops rely on neighbouring keys having
  // consecutive codes: '1' is 2 and '=' is 13.
  std::array<KeyChars, 89> t{};
  auto set = [&t](int code, char n, char s) { t[static_cast<std::size_t>(code)] = {n, s}; };
  set(1, 27, 27);
  const char* digits = "1234567890-=";
  const char* shiftedDigits = "!@#$%^&*()_+";
  for (int i = 0; i < 12; ++i) set(2 + i, digits[i], shiftedDigits[i]);
  set(14, 8, 8);
  set(15, 9, 0);
  const char* row1 = "qwertyuiop[]";
  const char* row1s = "QWERTYUIOP{}";
  for (int i = 0; i < 12; ++i) set(16 + i, row1[i], row1s[i]);
  set(28, 13, 13);
  // The row runs on past Enter's place to the backquote key, code 41.
  const char* row2 = "asdfghjkl;'`";
  const char* row2s = "ASDFGHJKL:\"~";
  for (int i = 0; i < 12; ++i) set(30 + i, row2[i], row2s[i]);
  set(43, '\\', '|');
  const char* row3 = "zxcvbnm,./";
  const char* row3s = "ZXCVBNM<>?";
  for (int i = 0; i < 10; ++i) set(44 + i, row3[i], row3s[i]);
  set(55, '*', '*');
  set(57, ' ', ' ');
  set(74, '-', '-');
  set(78, '+', '+');
  return t;
}();

// Keypad digits given with Num Lock on, by scan code 71..83.
constexpr const char* kKeypadDigits = "789-456+1230.";

struct Named {
  const char* name;
  std::uint8_t code;
};
// NameOfCode returns the first entry for a code, so the preferred name stands before its synonyms:
// code 1 gives ESC, while ESCAPE is still understood.
constexpr Named kNames[] = {
    {"ESC", 1},      {"ESCAPE", 1},      {"BKSP", 14},      {"BACKSPACE", 14}, {"TAB", 15},
    {"ENTER", 28},   {"RETURN", 28},     {"CTRL", 29},      {"CONTROL", 29},   {"LSHIFT", 42},
    {"SHIFT", 42},   {"RSHIFT", 54},     {"PRTSC", 55},     {"ALT", 56},       {"SPACE", 57},
    {"CAPSLK", 58},  {"CAPSLOCK", 58},   {"NUMLK", 69},     {"NUMLOCK", 69},   {"SCRLLK", 70},
    {"SCROLLLOCK", 70}, {"HOME", 71},    {"UP", 72},        {"PGUP", 73},      {"PAGEUP", 73},
    {"LEFT", 75},    {"CENTER", 76},     {"RIGHT", 77},     {"END", 79},       {"DOWN", 80},
    {"PGDN", 81},    {"PAGEDOWN", 81},   {"INS", 82},       {"INSERT", 82},    {"DEL", 83},
    {"DELETE", 83},  {"F11", 87},        {"F12", 88},       {"MINUS", 12},     {"EQUALS", 13},
    {"LBRACKET", 26}, {"RBRACKET", 27},  {"SEMICOLON", 39}, {"QUOTE", 40},     {"BACKQUOTE", 41},
    {"BACKSLASH", 43}, {"COMMA", 51},    {"PERIOD", 52},    {"SLASH", 53},     {"PADMINUS", 74},
    {"PADPLUS", 78},
};

// Prefix and number (built by appending: GCC 12 at -O3 warns wrongly about "x" + string).
std::string Numbered(char prefix, int n) {
  std::string out(1, prefix);
  out.append(std::to_string(n));
  return out;
}

}  // namespace

bool IsModifier(std::uint8_t code) {
  return code == kCtrl || code == kLeftShift || code == kRightShift || code == kAlt || code == kCapsLock ||
         code == kNumLock || code == kScrollLock;
}

std::uint8_t BiosCharacter(std::uint8_t code, const ShiftState& state) {
  if (code >= 71 && code <= 83) {
    // The keypad's minus and plus type the same character whatever the shift state.
    if (code == 74 || code == 78) return static_cast<std::uint8_t>(kKeypadDigits[code - 71]);
    // Shift reverses Num Lock. With both on or both off the result is 0 and the key acts as a
    // cursor key: Up is then buffered as 0x4800.
    return state.numLock != state.shift ? static_cast<std::uint8_t>(kKeypadDigits[code - 71]) : 0;
  }
  if (code >= kChars.size()) return 0;
  KeyChars k = kChars[code];
  if (k.normal == 0) return 0;
  // Alt leaves only the scan code, so Alt-A is buffered as 0x1E00. It is tested before Ctrl and
  // wins over it.
  if (state.alt) return 0;
  bool letter = std::isalpha(static_cast<unsigned char>(k.normal)) != 0;
  if (state.ctrl) {
    // Letters are stored in lower case, so Ctrl-C gives 3.
    if (letter) return static_cast<std::uint8_t>(k.normal - 'a' + 1);
    if (code == kBackspace) return 127;
    if (code == kEnter) return 10;
    if (code == kEsc) return 27;
    return 0;
  }
  bool shifted = state.shift;
  // Caps Lock reverses Shift for letters only: with both on, A types 'a', while the 1 key still
  // types '!'.
  if (letter && state.capsLock) shifted = !shifted;
  return static_cast<std::uint8_t>(shifted ? k.shifted : k.normal);
}

std::optional<std::uint8_t> CodeByName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  // A code may be given as a number, decimal after # or hexadecimal after $: #28 and $1C both mean
  // Enter.
  if (name[0] == '#' || name[0] == '$') {
    std::string digits(name.substr(1));
    if (digits.empty()) return std::nullopt;
    char* end = nullptr;
    long v = std::strtol(digits.c_str(), &end, name[0] == '#' ? 10 : 16);
    // The whole text must be a number, and codes end at 127 because bit 7 marks a release.
    if (*end != '\0' || v < 1 || v > 127) return std::nullopt;
    return static_cast<std::uint8_t>(v);
  }
  std::string upper = kit::dos::Upper(name);
  for (const auto& n : kNames)
    if (upper == n.name) return n.code;
  if (upper.size() >= 2 && upper[0] == 'F' && upper.size() <= 3) {
    int f = std::atoi(upper.c_str() + 1);
    // Rebuilding the name rejects what atoi lets through, such as F01 or F1X. F11 and F12 were
    // already found in kNames.
    if (f >= 1 && f <= 10 && upper == Numbered('F', f)) return static_cast<std::uint8_t>(kF1 + f - 1);
  }
  if (upper.size() == 1) {
    char c = upper[0];
    // Only unshifted characters are compared, so "!" finds nothing. The main row comes first: "-"
    // gives 12, not the keypad's 74.
    for (std::size_t code = 0; code < kChars.size(); ++code)
      if (kChars[code].normal != 0 && kit::dos::Upper(kChars[code].normal) == c &&
          (std::isalnum(static_cast<unsigned char>(c)) || std::ispunct(static_cast<unsigned char>(c))))
        return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

std::string NameOfCode(std::uint8_t code) {
  for (const auto& n : kNames)
    if (n.code == code) return n.name;
  if (code >= kF1 && code <= kF10) return Numbered('F', code - kF1 + 1);
  if (code < kChars.size() && std::isgraph(static_cast<unsigned char>(kChars[code].normal)))
    return std::string(1, kit::dos::Upper(kChars[code].normal));
  // A code without a name or visible character, such as 84, becomes "#84", which CodeByName can
  // read back.
  return Numbered('#', code);
}

std::optional<Stroke> StrokeForChar(char c) {
  // A line feed is typed with Enter, whose character in the table is 13.
  if (c == '\n') c = 13;
  for (std::size_t code = 1; code < kChars.size(); ++code) {
    if (code == 55) continue;  // keypad '*': the main row's Shift-8 types it too
    // Zero marks an empty slot; without the test a zero character would match Shift-Tab.
    if (kChars[code].normal == c && c != 0) return Stroke{static_cast<std::uint8_t>(code), false};
    if (kChars[code].shifted == c && c != 0) return Stroke{static_cast<std::uint8_t>(code), true};
  }
  return std::nullopt;
}

}  // namespace qor5::scan
