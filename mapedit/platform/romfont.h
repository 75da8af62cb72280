#pragma once
// The display adapter's character ROM: 256 glyphs of code page 437, 8 x 8 pixels, one byte
// per row, most significant bit leftmost, set bit = foreground. Generated at build time from
// a Debian console font.

#include <array>
#include <cstdint>

namespace qor5 {

extern const std::array<std::array<std::uint8_t, 8>, 256> kRomFont;

}  // namespace qor5
