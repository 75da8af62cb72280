#include "mapedit/ui/entry.h"

#include <algorithm>

#include "mapedit/ui/dialog.h"
#include "mapedit/ui/font.h"

namespace qor5 {

bool InputString(Ui& ui, std::string& text, int maxLength) {
  Screen& s = ui.screen;
  Keyboard& keys = ui.keyboard;
  text.clear();
  bool was = s.TextInverse;
  s.TextInverse = false;
  bool entered = false;
  for (;;) {
    // The cursor alternates between its two glyphs every 5 retraces until a key comes.
    bool solid = false;
    std::optional<KeyWord> key;
    while (!(key = keys.TakeKey())) {
      s.DrawChar(s.TextCol, s.TextRow, solid ? glyph::kCursorSolid : glyph::kCursorChecker);
      solid = !solid;
      s.WaitRetrace(5);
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

std::uint16_t ParseNumberEntry(std::string_view text) {
  std::uint32_t value = 0;
  if (!text.empty() && text[0] == '$') {
    for (char c : text.substr(1)) {
      std::uint32_t digit = 0;
      if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
      value = (value * 16 + digit) & 0xFFFF;  // a non-digit keeps its place and adds nothing
    }
  } else if (!text.empty() && text[0] == '%') {
    for (char c : text.substr(1)) {
      if (c != '0' && c != '1') return 0;
      value = (value * 2 + static_cast<std::uint32_t>(c - '0')) & 0xFFFF;
    }
  } else {
    for (char c : text) {
      if (c < '0' || c > '9') break;
      value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & 0xFFFF;
    }
  }
  return static_cast<std::uint16_t>(value);
}

std::uint16_t InputNumber(Ui& ui, int maxLength) {
  std::string text;
  if (!InputString(ui, text, maxLength)) return kInputEscaped;
  return ParseNumberEntry(text);
}

int ParseSignedEntry(std::string_view text) {
  bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  int value = ParseNumberEntry(text);
  return negative ? -value : value;
}

std::optional<int> InputSignedNumber(Ui& ui, int maxLength) {
  std::string text;
  if (!InputString(ui, text, maxLength)) return std::nullopt;
  return ParseSignedEntry(text);
}

}  // namespace qor5
