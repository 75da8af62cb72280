/*
 * Does the arithmetic and bookkeeping that map edits rest on: rectangles held as corner and size,
 * conversion between plane values and tile numbers, plane flags and the two corners. The selection
 * uses one tile numbering throughout, so PickUp adds the unmasked tile count for foreground and
 * info, and PlaneValue takes it off again. The masks, counts and stepping ask Writes, which needs
 * both an active flag and a plane present in the map.
 */
#include "mapedit/core/editstate.h"

#include <algorithm>
#include <cstdlib>

namespace qor5 {

CellRect CellRect::Intersect(const CellRect& other) const {
  int left = std::max(x, other.x), top = std::max(y, other.y);
  int right = std::min(Right(), other.Right()), bottom = std::min(Bottom(), other.Bottom());
  // Rectangles that only touch count as empty. As an overlap, {2,2,4,4} and {4,0,5,3} give
  // {4,2,2,1}.
  if (right <= left || bottom <= top) return CellRect{left, top, 0, 0};
  return CellRect{left, top, right - left, bottom - top};
}

CellRect CellRect::Including(int cx, int cy) const {
  // An empty rectangle's position is ignored; otherwise its stale corner would stretch the result.
  if (Empty()) return CellRect{cx, cy, 1, 1};
  int left = std::min(x, cx), top = std::min(y, cy);
  int right = std::max(Right(), cx + 1), bottom = std::max(Bottom(), cy + 1);
  return CellRect{left, top, right - left, bottom - top};
}

CellValues ValuesAt(const MapData& map, int x, int y) {
  CellValues v{};
  // There is no range check here, so the cell must lie inside the map.
  std::size_t at = CellIndex(map, x, y);
  for (std::size_t p = 0; p < kPlaneCount; ++p)
    if (!map.planes[p].empty()) v[p] = map.planes[p][at];
  return v;
}

std::uint8_t MapPlaneMask(const MapData& map) {
  std::uint8_t mask = 0;
  for (int p = 0; p < kPlaneCount; ++p)
    if (MapHasPlane(map, p)) mask = static_cast<std::uint8_t>(mask | (1 << p));
  return mask;
}

TileNumbering TileNumbering::Of(const MapProject& project) {
  return TileNumbering{project.tileCount, project.maskedTileCount, project.header.tileSize, project.header.iconRows};
}

int TileNumbering::PerSelectorRow() const {
  switch (tileSize) {
    case 1:
      return 36;
    case 2:
      return 18;
    default:
      return 9;
  }
}

int TileNumbering::IconLimit() const {
  // Differs from PerSelectorRow for 32x32 tiles: with 100 tiles and 2 icon rows the limit is 114,
  // not 118.
  int perRow = tileSize == 1 ? 36 : tileSize == 2 ? 18 : 7;
  return tiles + iconRows * perRow;
}

EditSelection EditSelection::Fresh(const TileNumbering& tiles) { return EditSelection{0, tiles.tiles, tiles.tiles}; }

std::uint16_t EditSelection::PlaneValue(int plane, const TileNumbering& tiles) const {
  int value = plane == kBackground ? b : (plane == kForeground ? f : i) - tiles.tiles;
  // Clamping stops a selection below the tile count from wrapping to a huge value. With 100 tiles,
  // foreground 105 writes 5 and foreground 98 writes 0.
  return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
}

void EditSelection::PickUp(int plane, std::uint16_t value, const TileNumbering& tiles) {
  if (plane == kBackground)
    b = value;
  else if (plane == kForeground)
    f = value + tiles.tiles;
  else
    i = value + tiles.tiles;
}

PlaneAvailability PlaneAvailability::Of(const MapProject& project) {
  return PlaneAvailability{project.maskedTileCount > 0, project.header.HasPlane(kForeground),
                           project.header.HasPlane(kInfo)};
}

PlaneSwitches PlaneSwitches::FromByte(std::uint8_t bits) {
  PlaneSwitches s;
  for (int p = 0; p < kPlaneCount; ++p) {
    auto i = static_cast<std::size_t>(p);
    // Planes count up while their bits count down. 0x27 makes all three planes visible and only
    // the foreground active.
    s.visible[i] = (bits >> (2 - p)) & 1;
    s.active[i] = s.visible[i] && ((bits >> (6 - p)) & 1);
  }
  return s;
}

std::uint8_t PlaneSwitches::ToByte() const {
  unsigned bits = 0;
  for (int p = 0; p < kPlaneCount; ++p) {
    auto i = static_cast<std::size_t>(p);
    if (visible[i]) bits |= 1u << (2 - p);
    if (active[i]) bits |= 1u << (6 - p);
  }
  return static_cast<std::uint8_t>(bits);
}

std::uint8_t PlaneSwitches::ActiveMask(const MapData& map) const {
  std::uint8_t mask = 0;
  for (int p = 0; p < kPlaneCount; ++p)
    if (Writes(map, p)) mask = static_cast<std::uint8_t>(mask | (1 << p));
  return mask;
}

int PlaneSwitches::ActiveCount(const MapData& map) const {
  int n = 0;
  for (int p = 0; p < kPlaneCount; ++p) n += Writes(map, p);
  return n;
}

int PlaneSwitches::SingleActive(const MapData& map) const {
  if (ActiveCount(map) != 1) return -1;
  for (int p = 0; p < kPlaneCount; ++p)
    if (Writes(map, p)) return p;
  return -1;
}

bool StepSelection(EditSelection& selection, const PlaneSwitches& planes, const MapData& map,
                   const TileNumbering& tiles, int delta) {
  bool stepped = false;
  auto step = [&](int& value, int first, int last) {
    if (last < first) return;
    const int count = last - first + 1;
    // The remainder of a negative number is negative in C++, hence the added count. Stepping
    // background 0 by -1 among 100 tiles gives 99, and a value outside the range is brought back
    // into it.
    value = first + ((value - first + delta) % count + count) % count;
    stepped = true;
  };
  const int n = tiles.tiles;
  if (planes.Writes(map, kBackground)) step(selection.b, 0, n - 1);
  if (tiles.HasMaskedTiles()) {
    if (planes.Writes(map, kForeground)) step(selection.f, n, n + tiles.maskedTiles - 1);
    // The top is the lower of icon limit and last masked tile. With 100 tiles, 50 masked, 8x8 size
    // and one icon row, that is 136; with 20 masked it is 119.
    if (planes.Writes(map, kInfo)) step(selection.i, n, std::min(tiles.IconLimit(), n + tiles.maskedTiles - 1));
  }
  return stepped;
}

bool PlaneKey(PlaneSwitches& s, int key, const PlaneAvailability& available) {
  // Whether the project lets the key touch the plane at all.
  auto allowed = [&](int plane) {
    if (plane == kForeground) return available.maskedTiles && available.foreground;
    if (plane == kInfo) return available.info;
    return true;
  };
  if (key >= 1 && key <= 3) {
    int plane = key - 1;
    auto i = static_cast<std::size_t>(plane);
    if (!allowed(plane) || !s.visible[i]) return false;
    s.active[i] = !s.active[i];
    return true;
  }
  if (key >= 4 && key <= 6) {
    int plane = key - 4;
    auto i = static_cast<std::size_t>(plane);
    if (!allowed(plane)) return false;
    s.visible[i] = !s.visible[i];
    // Keeps a hidden plane from being active. Showing it again does not reactivate it.
    if (!s.visible[i]) s.active[i] = false;
    return true;
  }
  return false;
}

void Corners::SetFirst(int x, int y) {
  x1 = x;
  y1 = y;
  // With the second corner at (3,8), a first corner at (5,5) moves both to (5,5), since 3 lies
  // left of 5.
  if (x2 < 0 || y2 < 0 || x2 < x || y2 < y) {
    x2 = x;
    y2 = y;
  }
}

void Corners::SetSecond(int x, int y) {
  x2 = x;
  y2 = y;
  if (x1 < 0 || y1 < 0 || x < x1 || y < y1) {
    x1 = x;
    y1 = y;
  }
}

CellRect Corners::Ordered() const {
  if (!IsSet()) return CellRect{};
  int left = std::min(x1, x2), top = std::min(y1, y2);
  // Both corners belong to the rectangle, hence the added 1: (2,3) and (5,3) give {2,3,4,1}.
  return CellRect{left, top, std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1};
}

}  // namespace qor5
