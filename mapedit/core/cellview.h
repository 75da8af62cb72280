#pragma once
// What the map view shows for one cell, and the texts of the status bar, decided without a
// screen: the UI passes the decision to its cell composer and prints the marker over it.

#include <cstdint>
#include <string>
#include <string_view>

#include "mapedit/core/editstate.h"

namespace qor5 {

// What to compose for a cell.
struct CellPicture {
  // The background tile, or -colour for a hidden background (see `backgroundHidden`: colour
  // 0 gives 0, which alone cannot be told from tile 0).
  int background = 0;
  bool backgroundHidden = false;
  int foreground = 0;  // masked tile number N + value, 0 = none
  int info = 0;        // icon tile number N + value, 0 = none
  std::string marker;  // text printed over the cell (tile search mark or an info number), "" = none
  bool operator==(const CellPicture&) const = default;
};

// What the decision depends on besides the cell's values.
struct CellViewState {
  TileNumbering tiles;
  PlaneSwitches planes;
  std::uint8_t mapPlanes = kBackgroundPlane;  // the planes the map has (bit p)
  int backgroundColour = 0;
  bool tileSearch = false;
  int searchPlane = -1;  // the single active plane in tile search mode
  EditSelection selection;
};

// Background: the tile when visible, else the background colour. Foreground and info: N +
// value when visible and not 0; info only up to the icon limit. Then in tile search mode a
// matching cell gets its marker; otherwise, with the info plane visible, an info value above
// the icon limit gets its number printed the same way.
CellPicture DecideCell(const CellValues& values, const CellViewState& state);

// Whether a plane value equals the selection for that plane (b, f - N or i - N).
bool TileSearchMatch(int plane, std::uint16_t value, const EditSelection& selection, const TileNumbering& tiles);

// A value printed over a cell: "#" for 8x8 tiles; for 16x16 two hexadecimal digits on each of
// two lines, high byte then low byte ("12\n34"); for 32x32 "$" and four hexadecimal digits.
std::string MarkerText(std::uint16_t value, int tileSize);

// The icon bounds of the cell composer: info tiles above `lower` and at most `upper` are
// drawn as icons.
struct IconBounds {
  int lower = 0, upper = 0;
};
IconBounds IconBoundsOf(const TileNumbering& tiles);

// The status bar's mode text ("" when no mode is on).
std::string_view ModeText(EditMode mode);
// The active-plane letters "BFI" and visible-plane letters "bfi", a space for a plane that
// is not active (not visible).
std::string ActivePlaneLetters(const PlaneSwitches& planes);
std::string VisiblePlaneLetters(const PlaneSwitches& planes);
// The tile the status bar shows for the info selection: masked tile N for a value above the
// icon limit.
int StatusInfoTile(const EditSelection& selection, const TileNumbering& tiles);

}  // namespace qor5
