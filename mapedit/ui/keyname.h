#pragma once
// The names the pull-downs show for hot keys, by scan code: words for the special keys
// ("ESC", "ENTER", "F1" .. "F12", "PGUP" ...), arrow glyphs of the program font for the
// cursor keys, and the key cap's one character for the rest.

#include <cstdint>
#include <string>

namespace qor5 {

// Only the low 7 bits of the scan code count; scan code 0 shows a blank.
std::string KeyName(std::uint8_t scanCode);

}  // namespace qor5
