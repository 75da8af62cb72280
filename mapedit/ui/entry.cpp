#include "mapedit/ui/entry.h"

#include <algorithm>

#include "mapedit/core/font.h"
#include "mapedit/ui/dialog.h"

namespace qor5 {
namespace {

// Five vertical retraces.
constexpr std::uint64_t kCursorBlinkUs = 5 * 1000000 / Machine::kRetracesPerSecond;

}  // namespace

bool InputString(Ui& ui, std::string& text, int maxLength) {
  Screen& s = ui.screen;
  Keyboard& keys = ui.keyboard;
  text.clear();
  bool was = s.TextInverse;
  s.TextInverse = false;
  bool entered = false;
  for (;;) {
    // The cursor alternates between its two glyphs every 5 retraces until a key comes; the
    // buffer is looked at all the while, so keys typed quickly follow each other at once.
    bool solid = false;
    std::optional<KeyWord> key;
    std::uint64_t blinkAt = 0;
    while (!(key = keys.TakeKey())) {
      const std::uint64_t now = ui.machine.Now();
      if (now >= blinkAt) {
        s.DrawChar(s.TextCol, s.TextRow, solid ? glyph::kCursorSolid : glyph::kCursorChecker);
        solid = !solid;
        blinkAt = now + kCursorBlinkUs;
      }
      ui.machine.Idle(blinkAt);
    }
    s.DrawChar(s.TextCol, s.TextRow, ' ');
    std::uint8_t c = CharOf(*key);
    if (c == 13) {
      entered = true;
      break;
    }
    if (c == 27) break;
    if (c == 8 || c == 127) {
      if (!text.empty()) {
        s.DrawChar(s.TextCol, s.TextRow, ' ');
        --s.TextCol;
        text.pop_back();
      }
    } else if (c >= 32 && c <= 122 && static_cast<int>(text.size()) < maxLength) {
      text += static_cast<char>(c);
      s.DrawChar(s.TextCol, s.TextRow, c);
      ++s.TextCol;
    }
  }
  s.TextInverse = was;
  keys.WaitRelease(scan::kEsc);
  if (entered) keys.WaitRelease(scan::kEnter);
  return entered;
}

void DrawEntryBox(Ui& ui, std::string_view prompt, int width) {
  ErrDialog(ui, std::string(prompt) + "\n" + std::string(static_cast<std::size_t>(width), ' '), "");
  const Screen::WindowRecord& w = ui.screen.lastWindow();
  int lines = 1 + static_cast<int>(std::count(prompt.begin(), prompt.end(), '\n'));
  ui.screen.TextCol = ui.screen.TextLeftMargin = w.col1 + 1;
  ui.screen.TextRow = w.row1 + 1 + lines;
}

namespace {

// The value of a number entry: "$" and hexadecimal digits (a non-digit keeps its place and
// adds nothing), "%" and binary digits (any other character makes it 0), else the leading
// decimal digits. Each step is reduced by `mask`, so the plain entry works in 16 bits as the
// editor's fields do.
std::uint32_t EntryValue(std::string_view text, std::uint32_t mask) {
  std::uint32_t value = 0;
  if (!text.empty() && text[0] == '$') {
    for (char c : text.substr(1)) {
      std::uint32_t digit = 0;
      if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
      value = (value * 16 + digit) & mask;
    }
  } else if (!text.empty() && text[0] == '%') {
    for (char c : text.substr(1)) {
      if (c != '0' && c != '1') return 0;
      value = (value * 2 + static_cast<std::uint32_t>(c - '0')) & mask;
    }
  } else {
    for (char c : text) {
      if (c < '0' || c > '9') break;
      value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & mask;
    }
  }
  return value;
}

}  // namespace

std::uint16_t ParseNumberEntry(std::string_view text) { return static_cast<std::uint16_t>(EntryValue(text, 0xFFFF)); }

std::uint16_t InputNumber(Ui& ui, int maxLength) {
  std::string text;
  if (!InputString(ui, text, maxLength)) return kInputEscaped;
  return ParseNumberEntry(text);
}

int ParseSignedEntry(std::string_view text) {
  bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  // Amounts are not cut to 16 bits: "70000" must reach the caller's range check as 70000, not
  // as 4464. The entry holds a few characters; eight of any form stay far inside an int.
  text = text.substr(0, 8);
  int value = static_cast<int>(EntryValue(text, 0x7FFFFFFF));
  return negative ? -value : value;
}

std::optional<int> InputSignedNumber(Ui& ui, int maxLength) {
  std::string text;
  if (!InputString(ui, text, maxLength)) return std::nullopt;
  return ParseSignedEntry(text);
}

}  // namespace qor5
