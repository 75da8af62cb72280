#pragma once
// "Edit TILEINFO/M Values" (Alt-T): a full-screen dialog that lists the tiles of one group
// with the values every property plane of that group gives them. The " Tileinfo " tab lists
// the unmasked tiles with the TILEINFO planes, " TileinfoM " the masked tiles with the
// TILEINFOM planes (only when there are masked tiles); " Exit " or Escape ends.
//
// Each row shows the tile's number in hexadecimal and decimal and its picture (masked tiles
// over the background colour); each plane column, headed by the plane's name, the byte in
// hexadecimal and decimal. Left click on a value: it becomes the current value (shown at the
// bottom); right click: the clicked value becomes the current one. Space: numbers are
// entered from the value under the pointer on, one plane after the other, until the last
// plane or an escaped entry (a number above 255 is refused with two beeps). Up/Down move one
// tile, Page Up/Page Down eight, Home/End to the first and last tile, Left/Right one plane;
// Page Up, Page Down, Left and Right act once per press unless Ctrl is held. With Ctrl held
// when the command starts, the tab follows the active plane (Tileinfo when the background is
// active) and the list starts at the selected tile.

#include "mapedit/ui/editor.h"

namespace qor5 {

// Where the parts of the list are, relative to the dialog's text area.
struct TileInfoLayout {
  int width = 38, height = 23;  // the text area: the whole screen inside the frame
  int lines = 1;                // text rows per tile: 1, 2 or 4 (8, 16, 32 pixels)
  int visibleTiles = 16;        // 16, 8, 4 in the 320-pixel modes; 52, 26, 13 at 640 x 480
  int columns = 3;              // plane columns shown (7 cells each)
  int pictureColumn = 12;       // the tile's picture
  int firstPlaneColumn = 14;
  int headingRow = 4;           // the plane names
  int firstTileRow = 5;
  int statusRow = 22;           // the current value
  static constexpr int kColumnWidth = 7;
};
TileInfoLayout TileInfoLayoutFor(int screenColumns, int screenRows, int tileSize);

void EditTileInfoValues(Editor& editor);

}  // namespace qor5
