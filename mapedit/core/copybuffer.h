#pragma once
// The copy buffer and pasting. A copy is either a rectangle of the map (each cell kept at
// its own map position in planes of the map's size) or a rectangle of the tile-selection
// screen (selector columns and rows of the Tiles or Masked tab). Pastes, pattern fills and
// the paste preview all read it through `PlannedWrite`, so the preview shows exactly what a
// paste writes.

#include <array>
#include <cstdint>
#include <vector>

#include "mapedit/core/editstate.h"

namespace qor5 {

enum class CopySource : int { kMap = 0, kTiles = 1, kMaskedTiles = 2 };

// What one operation writes into one cell: the planes of `mask` get `value`.
struct CellWrite {
  std::uint8_t mask = 0;
  CellValues value{};
  bool Writes(int plane) const { return (mask >> plane) & 1; }
  // The cell's values after the write.
  CellValues Over(CellValues old) const;
};

struct CopyBuffer {
  // Copy planes of the map's size; a plane the map lacks stays empty.
  std::array<std::vector<std::uint16_t>, kPlaneCount> planes;
  int planeWidth = 0, planeHeight = 0;
  // The copied rectangle: map cells for a map copy, selector columns and rows for tiles.
  CellRect rect;
  CopySource source = CopySource::kMap;
  std::uint8_t planeMask = 0;  // bit 0 background, 1 foreground, 2 info
  int tilesPerRow = 0;         // of the selector, for tile copies
  bool copyMade = false;

  bool HasCopy() const { return !rect.Empty(); }
  // A copy plane value by map position (0 outside the planes).
  std::uint16_t At(int plane, int x, int y) const;

  // Copies the rectangle of every plane in `mask` from the map into the same cells of the
  // buffer (the buffer takes the map's size first). The rectangle is cut to the map.
  void CopyFromMap(const MapData& map, CellRect rect, std::uint8_t mask);
  // A rectangle of the tile-selection screen becomes the copy: columns and rows of the Tiles
  // tab (source 1) or of the Masked tab counted after the icon rows (source 2).
  void CopyFromTiles(CopySource tiles, CellRect selectorRect, int perRow);

  // Carries the copy across a map switch (or a change of the map's size): the buffer takes
  // the new map's size and a map copy is put back at 0,0, cut to the new width and height,
  // so no later paste or pattern reads outside the planes. Tile copies keep their rectangle.
  void FitToMap(const MapData& map);

  // The tile number a tile copy gives at selector offset (column, row) from its own corner,
  // or -1 when the number lies outside the tab's tiles (unmasked 0..N-1, masked N..N+M-1).
  int TileAt(int column, int row, const TileNumbering& tiles) const;
};

// What drawing or pasting needs to know besides the map and the copy.
struct EditContext {
  TileNumbering tiles;
  EditSelection selection;
  PlaneSwitches planes;
  TilePresent present;  // null: every tile is present
  bool pasteZeros = false;

  bool Present(int index) const { return index >= 0 && (!present || present(index)); }
};

// What the copy puts into a cell at offset (column, row) of its rectangle:
// - a map copy: the copy cell (rect.x + column, rect.y + row) in every plane of the mask the
//   map has; with `keepZeros` off, foreground and info cells of value 0 are left out;
// - a tile copy: the tile at that selector offset into the background (unmasked tiles) or,
//   as its number minus N, into the foreground (masked tiles); tiles out of the tab's range
//   or without graphics write nothing.
CellWrite PlannedWrite(const CopyBuffer& copy, int column, int row, const MapData& map, const EditContext& context,
                       bool keepZeros);
// The selection written into the active planes.
CellWrite SelectionWrite(const MapData& map, const EditContext& context);
void ApplyWrite(MapData& map, int x, int y, const CellWrite& write);

// Snap-paste: the preview and the paste go to the grid of the copy's size through the
// origin chosen when snap was switched on.
struct SnapGrid {
  bool on = false;
  int width = 1, height = 1;
  int originX = 0, originY = 0;
  // Switches snap on with the copy's size as grid and the mouse cell reduced modulo the grid
  // as origin.
  static SnapGrid At(CellPoint mouseCell, const CopyBuffer& copy);
};

// The first visible column and row and the view's size in cells.
struct ViewWindow {
  int x = 0, y = 0, columns = 0, rows = 0;
  CellRect Rect() const { return CellRect{x, y, columns, rows}; }
};

// Where a paste goes for the cell under the mouse. With snap, x becomes (x / grid) * grid +
// origin, then moves one grid step right if that fell left of the view and one step back if
// it fell past the view's right edge; y likewise.
CellPoint PastePosition(CellPoint mouseCell, const SnapGrid& snap, const ViewWindow& view);

// Whether the copy's rectangle fits in the map with its top-left at `at`.
bool PasteFits(const CopyBuffer& copy, const MapData& map, CellPoint at);
// Writes the copy at `at` (the caller has checked the fit and taken the undo step).
void ApplyPaste(MapData& map, const CopyBuffer& copy, CellPoint at, const EditContext& context);

// The paste preview: for every cell of the pasted rectangle inside the map and the view, the
// values the cell would have after the paste.
struct PreviewCell {
  int x = 0, y = 0;
  CellValues values{};
};
struct PastePreview {
  CellRect area;     // the clipped rectangle, map cells
  bool fits = false;  // whether a paste here would be made
  std::vector<PreviewCell> cells;
};
PastePreview PreviewPaste(const MapData& map, const CopyBuffer& copy, CellPoint at, const ViewWindow& view,
                          const EditContext& context);

}  // namespace qor5
