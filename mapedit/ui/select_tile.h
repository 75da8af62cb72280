#pragma once
// The tile screen: a full screen of tiles in rows of 36, 18 or 9 (8x8, 16x16, 32x32) with the
// tabs " Tiles ", " Masked ", " Icons " and " Exit " and the current selections. A click on a
// tile selects it for its plane; in COPY MODE ("C") the two buttons set the corners of a
// rectangle of tiles, which Exit (or Enter) makes the copy buffer's contents.
//
// Rows shown: 18, 8 or 3 in the 320-pixel modes, under a title row, with the tabs and the
// selections below them; 49, 26 or 15 in 640 x 480 from the top of the screen, with the title,
// the tabs and the selections at the right.

#include <array>
#include <string_view>

#include "mapedit/ui/editor.h"

namespace qor5 {

inline constexpr std::array<std::string_view, 4> kTileTabTexts = {" Tiles ", " Masked ", " Icons ", " Exit "};
inline constexpr std::string_view kTileScreenTitle = "SELECT TILE";
inline constexpr std::string_view kTileCopyTitle = "COPY MODE";

// Where the tile screen puts its parts for a video mode and tile size.
struct TileScreenLayout {
  int perRow = 18;      // tiles in a row
  int rows = 8;         // rows shown
  int cellPixels = 16;  // pixels per tile side
  int top = 8;          // pixel row of the first tile row
  CellPoint title;      // text cell of the title
  std::array<CellPoint, 4> tabs;        // first text cell of each tab (Tiles, Masked, Icons, Exit)
  std::array<CellPoint, 3> selections;  // the background, foreground and icon selections
};
TileScreenLayout TileScreenLayoutFor(int videoMode, int tileSize);

// What the tabs show, in selector columns and rows counted from the top of the whole list:
// the Tiles tab tiles 0..N-1; the Masked tab the masked tiles after the icons (N + icon rows x
// per row onward); the Icons tab the icon tiles (N onward, icon rows x per row of them).
struct TileTabs {
  TileNumbering tiles;
  // The tab's rows in all.
  int Rows(int tab) const;
  // The tile number at a selector cell of the tab, -1 where the tab has none.
  int TileAt(int tab, int column, int row) const;
};

// Shows the tile screen at `tab` (1 Tiles, 2 Masked, 3 Icons; 0 the tab shown last) until
// Exit, Enter or Escape, then draws the editor's screen again.
void SelectTile(Editor& editor, int tab);

}  // namespace qor5
