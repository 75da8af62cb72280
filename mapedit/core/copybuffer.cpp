/*
 * Holds one copied rectangle and turns it into cell writes. A map copy keeps its cell values in
 * planes laid out like the map, while a tile copy keeps only a selector rectangle and computes
 * tile numbers on demand. PlannedWrite resolves either kind into a CellWrite for one offset;
 * ApplyPaste stores that result in the map, and PreviewPaste merges it with the current values
 * without changing the map. After the map is switched or resized, FitToMap must run before the
 * copy is used again, because the plane layout depends on the map's size.
 */
#include "mapedit/core/copybuffer.h"

#include <algorithm>

namespace qor5 {

// Works on its own copy of the old values, so planes outside the mask come back unchanged.
CellValues CellWrite::Over(CellValues old) const {
  for (int p = 0; p < kPlaneCount; ++p)
    if (Writes(p)) old[static_cast<std::size_t>(p)] = value[static_cast<std::size_t>(p)];
  return old;
}

// The bounds and empty-plane test comes before the row-by-row index, so a plane the map lacks
// reads as 0 instead of past its end.
std::uint16_t CopyBuffer::At(int plane, int x, int y) const {
  const auto& cells = planes[static_cast<std::size_t>(plane)];
  if (x < 0 || y < 0 || x >= planeWidth || y >= planeHeight || cells.empty()) return 0;
  return cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(planeWidth) + static_cast<std::size_t>(x)];
}

namespace {

// Copy planes of the map's size for every plane the map has, all cells 0.
void SizeLike(CopyBuffer& copy, const MapData& map) {
  // Only the planes and their size change here; rect, source and planeMask still describe the
  // earlier copy, and the caller must bring them in line.
  copy.planeWidth = MapWidth(map);
  copy.planeHeight = MapHeight(map);
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    if (map.planes[p].empty())
      copy.planes[p].clear();
    else
      copy.planes[p].assign(map.planes[p].size(), 0);
  }
}

}  // namespace

void CopyBuffer::CopyFromMap(const MapData& map, CellRect wanted, std::uint8_t mask) {
  // The buffer keeps planes of the map's size; planes of another map are replaced.
  bool sized = planeWidth == MapWidth(map) && planeHeight == MapHeight(map);
  // Equal width and height are not enough: two maps of one size can differ in which planes they
  // have.
  for (std::size_t p = 0; p < kPlaneCount; ++p) sized = sized && planes[p].size() == map.planes[p].size();
  if (!sized) SizeLike(*this, map);
  // A rectangle wholly outside the map becomes empty, so the loops copy nothing and HasCopy turns
  // false.
  CellRect r = wanted.Intersect(CellRect{0, 0, MapWidth(map), MapHeight(map)});
  rect = r;
  source = CopySource::kMap;
  // Dropping planes the map lacks keeps the copy loop below from indexing an empty vector.
  planeMask = static_cast<std::uint8_t>(mask & MapPlaneMask(map));
  tilesPerRow = 0;
  copyMade = true;
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    if (!((planeMask >> p) & 1)) continue;
    for (int y = r.y; y < r.Bottom(); ++y) {
      // One offset serves both sides, because the buffer's planes have the map's layout by now.
      auto first = static_cast<std::ptrdiff_t>(CellIndex(map, r.x, y));
      std::copy(map.planes[p].begin() + first, map.planes[p].begin() + first + r.width, planes[p].begin() + first);
    }
  }
}

// No cell values are read or stored; the planes keep their old contents, and TileAt works out the
// numbers from rect and tilesPerRow.
void CopyBuffer::CopyFromTiles(CopySource tiles, CellRect selectorRect, int perRow) {
  rect = selectorRect;
  source = tiles;
  planeMask = tiles == CopySource::kTiles ? kBackgroundPlane : kForegroundPlane;
  tilesPerRow = perRow;
  copyMade = true;
}

// Cells have to leave the planes before SizeLike zeroes them and changes the row length, hence the
// detour through a packed buffer.
void CopyBuffer::FitToMap(const MapData& map) {
  // The copied cells, set aside row by row before the planes change size.
  std::array<std::vector<std::uint16_t>, kPlaneCount> aside;
  bool mapCopy = source == CopySource::kMap && HasCopy();
  if (mapCopy)
    for (std::size_t p = 0; p < kPlaneCount; ++p) {
      if (!((planeMask >> p) & 1) || planes[p].empty()) continue;
      aside[p].reserve(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
      for (int y = rect.y; y < rect.Bottom(); ++y)
        for (int x = rect.x; x < rect.Right(); ++x) aside[p].push_back(At(static_cast<int>(p), x, y));
    }
  // Rows set aside keep this stride even when the cut is narrower. With a copy 5 wide cut to 3,
  // row 1 starts at entry 5, not 3.
  int oldWidth = rect.width;
  SizeLike(*this, map);
  if (!mapCopy) return;
  // Back at 0,0, cut to the new map.
  CellRect cut{0, 0, std::min(rect.width, MapWidth(map)), std::min(rect.height, MapHeight(map))};
  // Planes the new map lacks leave the mask for good; a later switch back does not restore them.
  planeMask = static_cast<std::uint8_t>(planeMask & MapPlaneMask(map));
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    if (aside[p].empty() || planes[p].empty()) continue;
    for (int y = 0; y < cut.height; ++y)
      for (int x = 0; x < cut.width; ++x)
        planes[p][CellIndex(map, x, y)] =
            aside[p][static_cast<std::size_t>(y) * static_cast<std::size_t>(oldWidth) + static_cast<std::size_t>(x)];
  }
  rect = cut;
}

// Selector positions count row by row. With 18 tiles per row and rect at column 2, row 1, offset
// (1, 0) gives 1 * 18 + 3 = 21. For a map copy the index stays -1.
int CopyBuffer::TileAt(int column, int row, const TileNumbering& tiles) const {
  long col = static_cast<long>(rect.x) + column;
  long line = static_cast<long>(rect.y) + row;
  if (col < 0 || line < 0) return -1;
  long index = -1;
  if (source == CopySource::kTiles) {
    index = line * tilesPerRow + col;
    if (index >= tiles.tiles) return -1;
  } else if (source == CopySource::kMaskedTiles) {
    index = tiles.tiles + col + static_cast<long>(tilesPerRow) * (line + tiles.iconRows);
    if (index >= static_cast<long>(tiles.tiles) + tiles.maskedTiles) return -1;
  }
  return static_cast<int>(index);
}

CellWrite PlannedWrite(const CopyBuffer& copy, int column, int row, const MapData& map, const EditContext& context,
                       bool keepZeros) {
  CellWrite w;
  if (copy.source == CopySource::kMap) {
    for (int p = 0; p < kPlaneCount; ++p) {
      if (!((copy.planeMask >> p) & 1) || !MapHasPlane(map, p)) continue;
      std::uint16_t v = copy.At(p, copy.rect.x + column, copy.rect.y + row);
      // Background 0 is written regardless of keepZeros; only the other planes treat 0 as a hole
      // that leaves the map's cell alone.
      if (p != kBackground && v == 0 && !keepZeros) continue;
      w.mask = static_cast<std::uint8_t>(w.mask | (1 << p));
      w.value[static_cast<std::size_t>(p)] = v;
    }
    return w;
  }
  int tile = copy.TileAt(column, row, context.tiles);
  // Present takes the full tile number, so the test comes before the unmasked count is subtracted.
  // An empty mask tells the caller to write nothing.
  if (tile < 0 || !context.Present(tile)) return w;
  int plane = copy.source == CopySource::kTiles ? kBackground : kForeground;
  if (!MapHasPlane(map, plane)) return w;
  w.mask = static_cast<std::uint8_t>(1 << plane);
  // Foreground cells count from the first masked tile: number 139 with 100 unmasked tiles is
  // stored as 39.
  w.value[static_cast<std::size_t>(plane)] =
      static_cast<std::uint16_t>(plane == kBackground ? tile : tile - context.tiles.tiles);
  return w;
}

// Values are filled in for all planes, active or not; the mask alone decides which of them reach
// the map.
CellWrite SelectionWrite(const MapData& map, const EditContext& context) {
  CellWrite w;
  w.mask = context.planes.ActiveMask(map);
  for (int p = 0; p < kPlaneCount; ++p) w.value[static_cast<std::size_t>(p)] = context.selection.PlaneValue(p, context.tiles);
  return w;
}

// Does no bounds check of its own, so x and y must lie inside the map. Planes the map lacks are
// skipped even if the mask names them.
void ApplyWrite(MapData& map, int x, int y, const CellWrite& write) {
  std::size_t at = CellIndex(map, x, y);
  for (std::size_t p = 0; p < kPlaneCount; ++p)
    if (write.Writes(static_cast<int>(p)) && !map.planes[p].empty()) map.planes[p][at] = write.value[p];
}

// The minimum of 1 keeps the modulo from dividing by zero when nothing is copied. A mouse at x 7
// with a copy 3 wide gives origin 1, and SnapAxis then maps 7 back to 6 + 1 = 7.
SnapGrid SnapGrid::At(CellPoint mouseCell, const CopyBuffer& copy) {
  SnapGrid g;
  g.on = true;
  g.width = std::max(1, copy.rect.width);
  g.height = std::max(1, copy.rect.height);
  g.originX = mouseCell.x % g.width;
  g.originY = mouseCell.y % g.height;
  return g;
}

namespace {

// The origin is added after rounding down, so the result can pass the mouse: 6 with grid 3 and
// origin 1 becomes 7. In a view of columns 0 to 6 that is too far, and one step back gives 4. With
// a grid larger than the view the result can still lie outside, even below 0, which PasteFits
// refuses.
int SnapAxis(int v, int grid, int origin, int first, int count) {
  if (grid <= 0) return v;
  v = (v / grid) * grid + origin;
  if (v < first) v += grid;
  if (v >= first + count) v -= grid;
  return v;
}

}  // namespace

CellPoint PastePosition(CellPoint mouseCell, const SnapGrid& snap, const ViewWindow& view) {
  if (!snap.on) return mouseCell;
  return CellPoint{SnapAxis(mouseCell.x, snap.width, snap.originX, view.x, view.columns),
                   SnapAxis(mouseCell.y, snap.height, snap.originY, view.y, view.rows)};
}

bool PasteFits(const CopyBuffer& copy, const MapData& map, CellPoint at) {
  if (!copy.HasCopy() || at.x < 0 || at.y < 0) return false;
  return static_cast<long>(at.x) + copy.rect.width <= MapWidth(map) &&
         static_cast<long>(at.y) + copy.rect.height <= MapHeight(map);
}

// The fit is tested for the whole rectangle first, so a paste is made in full or not at all.
// Values come from the buffer and not from the map, so pasting over the copied area cannot pick up
// cells written a moment ago.
void ApplyPaste(MapData& map, const CopyBuffer& copy, CellPoint at, const EditContext& context) {
  if (!PasteFits(copy, map, at)) return;
  for (int r = 0; r < copy.rect.height; ++r)
    for (int c = 0; c < copy.rect.width; ++c)
      ApplyWrite(map, at.x + c, at.y + r, PlannedWrite(copy, c, r, map, context, context.pasteZeros));
}

PastePreview PreviewPaste(const MapData& map, const CopyBuffer& copy, CellPoint at, const ViewWindow& view,
                          const EditContext& context) {
  PastePreview preview;
  // Judged on the unclipped rectangle, so a preview can hold cells and still report that the paste
  // would be refused.
  preview.fits = PasteFits(copy, map, at);
  if (!copy.HasCopy()) return preview;
  CellRect pasted{at.x, at.y, copy.rect.width, copy.rect.height};
  preview.area = pasted.Intersect(CellRect{0, 0, MapWidth(map), MapHeight(map)}).Intersect(view.Rect());
  if (preview.area.Empty()) return preview;
  preview.cells.reserve(static_cast<std::size_t>(preview.area.width) * static_cast<std::size_t>(preview.area.height));
  for (int y = preview.area.y; y < preview.area.Bottom(); ++y)
    for (int x = preview.area.x; x < preview.area.Right(); ++x) {
      // Offsets count from the paste corner, not the clipped one: with at.x = -2, map column 0
      // shows copy column 2.
      CellWrite w = PlannedWrite(copy, x - at.x, y - at.y, map, context, context.pasteZeros);
      preview.cells.push_back(PreviewCell{x, y, w.Over(ValuesAt(map, x, y))});
    }
  return preview;
}

}  // namespace qor5
