#pragma once
// The screen read back as text, so scripts and tests can say in words what a menu or a dialog
// shows. In the graphics modes every 8 x 8 character cell is matched against a font (one byte
// per glyph row, most significant bit leftmost, a set bit is paper): paper is white (colour 3,
// 15 or 255 by mode), ink is colour 0, and a cell matches a glyph drawn normally or inverse.
// Printable characters (32-126) are tried first, so a blank cell reads as a space; a cell that
// is a drawing glyph, or no glyph at all, reads as '?'. A text row whose bottom pixel row is
// ink across the whole screen (the line under the menu bar) is read by the top seven pixel
// rows of its cells. In text mode the character bytes are read directly.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapedit/platform/display.h"

namespace qor5 {

using TextFont = std::array<std::array<std::uint8_t, 8>, 128>;

// The character ROM's first 128 glyphs as paper bits: the font to read with when the program
// gives none of its own.
const TextFont& RomTextFont();

struct TextCell {
  char ch = ' ';
  bool inverse = false;  // drawn with ink and paper exchanged
};

// One row of cells per text row of the visible picture (40 or 80 cells a row).
std::vector<std::vector<TextCell>> ReadTextCells(const Display& display, const TextFont& font);

// The characters alone: one line per text row, each ended by a line feed.
std::string ScreenText(const Display& display, const TextFont& font);

}  // namespace qor5
