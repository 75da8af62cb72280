#pragma once
// The program font: 128 glyphs of 8 x 8 pixels, most significant bit leftmost, a set bit is
// paper (white) and a clear bit ink (colour 0), so text is dark on light. Codes 32-127 are the
// printable characters (from the character ROM); the low codes are the program's drawing
// glyphs: window frame 1-8, entry cursor 9 and 10, arrows 11, 12, 14 and 31, button frames
// 15-22 (default style) and 23-30 (plain style).

#include <array>
#include <cstdint>

namespace qor5 {

using Glyph = std::array<std::uint8_t, 8>;

const std::array<Glyph, 128>& ProgramFont();

namespace glyph {
constexpr std::uint8_t kFrameTopLeft = 1, kFrameTop = 2, kFrameTopRight = 3, kFrameLeft = 4, kFrameRight = 5,
                       kFrameBottomLeft = 6, kFrameBottom = 7, kFrameBottomRight = 8;
constexpr std::uint8_t kCursorChecker = 9, kCursorSolid = 10, kArrowUp = 11, kArrowDown = 12, kArrowLeft = 14,
                       kArrowRight = 31;
constexpr std::uint8_t kDefaultButtonFirst = 15, kPlainButtonFirst = 23;
}  // namespace glyph

}  // namespace qor5
