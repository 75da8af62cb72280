#pragma once
// Text and number entry at the text cursor: typed characters are printed as they come, with
// a blinking cursor glyph after them; Backspace takes the last one back, Enter ends the
// entry and Escape cancels it.

#include <cstdint>
#include <optional>
#include <string>

#include "mapedit/ui/ui.h"

namespace qor5 {

// Reads up to `maxLength` characters (32-122; the rest are ignored) into `text`: true on
// Enter, false on Escape (`text` then holds what was typed so far). Returns once the Escape
// key, and after Enter also the Enter key, is up again.
bool InputString(Ui& ui, std::string& text, int maxLength);

// A message box of `prompt` with an empty line of `width` cells under it, left on the screen
// (its background saved: RestoreBackground removes it); the text cursor is put at the start
// of that line, ready for an entry.
void DrawEntryBox(Ui& ui, std::string_view prompt, int width);

// The value InputNumber gives when the entry is escaped.
constexpr std::uint16_t kInputEscaped = 0xDEAF;

// Reads a 16-bit number of up to `maxLength` characters: decimal (its leading digits; empty
// is 0), "$" and hexadecimal digits, or "%" and binary digits (anything but 0 and 1 after
// the "%" gives 0). Values wrap to 16 bits. 0xDEAF when escaped.
std::uint16_t InputNumber(Ui& ui, int maxLength);
// The number value of an entry's text, as InputNumber reads it.
std::uint16_t ParseNumberEntry(std::string_view text);

// A signed amount for "+ or -" questions: the same forms, with a leading "-" negating (and
// a leading "+" allowed), not cut to 16 bits (the caller checks the range). Empty
// (std::nullopt) when escaped.
std::optional<int> InputSignedNumber(Ui& ui, int maxLength);
int ParseSignedEntry(std::string_view text);

}  // namespace qor5
