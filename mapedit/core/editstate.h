#pragma once
// The small pieces of editing state every map operation reads: cell rectangles and the values
// of one cell, the project's tile numbering with its info icons, the current selection, the
// plane switches with their keys, the editing modes and the two corners of a rectangle.
//
// Tile numbering: unmasked tiles are 0..N-1, masked tile k is N+k. The background plane holds
// unmasked tile numbers, the foreground plane k for masked tile N+k (0 = nothing), the info
// plane small values v drawn as masked tile N+v (0 = nothing).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "mapedit/core/mapfiles.h"

namespace qor5 {

inline constexpr int kBackground = 0;
inline constexpr int kForeground = 1;
inline constexpr int kInfo = 2;

struct CellPoint {
  int x = 0, y = 0;
  bool operator==(const CellPoint&) const = default;
};

// A rectangle of cells; width 0 is empty.
struct CellRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  int Right() const { return x + width; }    // one past the last column
  int Bottom() const { return y + height; }  // one past the last row
  bool Contains(int cx, int cy) const { return cx >= x && cx < Right() && cy >= y && cy < Bottom(); }
  // The part of this rectangle inside `other` (empty when they do not meet).
  CellRect Intersect(const CellRect& other) const;
  // The smallest rectangle holding this one and the cell.
  CellRect Including(int cx, int cy) const;
  bool operator==(const CellRect&) const = default;
};

// The three plane values of one cell (0 for a plane the map does not have).
using CellValues = std::array<std::uint16_t, kPlaneCount>;

// Cell access on a map's planes. A plane the map does not have is empty.
inline int MapWidth(const MapData& map) { return map.record.width; }
inline int MapHeight(const MapData& map) { return map.record.height; }
inline bool MapHasPlane(const MapData& map, int plane) {
  return !map.planes[static_cast<std::size_t>(plane)].empty();
}
inline bool InsideMap(const MapData& map, int x, int y) {
  return x >= 0 && y >= 0 && x < MapWidth(map) && y < MapHeight(map);
}
inline std::size_t CellIndex(const MapData& map, int x, int y) {
  return static_cast<std::size_t>(y) * map.record.width + static_cast<std::size_t>(x);
}
CellValues ValuesAt(const MapData& map, int x, int y);
// Bit p set for every plane the map has.
std::uint8_t MapPlaneMask(const MapData& map);

// How selector rows are laid out and which masked tiles are info icons, for one project.
struct TileNumbering {
  int tiles = 0;        // N, unmasked tiles
  int maskedTiles = 0;  // M
  int tileSize = 1;     // 1 = 8x8, 2 = 16x16, 3 = 32x32
  int iconRows = 0;

  static TileNumbering Of(const MapProject& project);

  // Tiles per row of the tile-selection screen: 36, 18, 9.
  int PerSelectorRow() const;
  // The highest tile number drawn as an info icon: N + icon rows x 36, 18 or 7 (for 32x32
  // tiles 7, not 9). An info value v with N + v above it also gets its number printed.
  int IconLimit() const;
  bool HasMaskedTiles() const { return maskedTiles > 0; }
  // The first masked tile the Masked tab shows (after the icon rows).
  int FirstMaskedAfterIcons() const { return tiles + iconRows * PerSelectorRow(); }
};

// Whether a tile number has graphics (its chunk was not empty); supplied by the graphics
// installation. Only called with numbers 0..N+M-1.
using TilePresent = std::function<bool(int index)>;

// The current selection: background tile b (0..N-1), foreground f and info i in tile
// numbering (f = N: no foreground, i = N: no icon).
struct EditSelection {
  int b = 0, f = 0, i = 0;

  // The values after a graphics installation: b = 0, no foreground, no icon.
  static EditSelection Fresh(const TileNumbering& tiles);
  // What drawing writes into a plane: b, f - N or i - N.
  std::uint16_t PlaneValue(int plane, const TileNumbering& tiles) const;
  // Takes a plane value back into the selection (the right-button pick-up).
  void PickUp(int plane, std::uint16_t value, const TileNumbering& tiles);
  // The info selection for an entered INFOPLANE value v: i = v + N.
  void SetInfoValue(int value, const TileNumbering& tiles) { i = value + tiles.tiles; }
  bool operator==(const EditSelection&) const = default;
};

// Which planes the project lets the plane keys switch.
struct PlaneAvailability {
  bool maskedTiles = false;  // the project has masked tiles
  bool foreground = false;   // the foreground plane is enabled
  bool info = false;         // the info plane is enabled
  static PlaneAvailability Of(const MapProject& project);
};

// A visible and an active flag per plane. Drawing, fills and pastes write only active
// planes, only visible planes are drawn, and a hidden plane is never active.
struct PlaneSwitches {
  std::array<bool, kPlaneCount> visible{true, true, true};
  std::array<bool, kPlaneCount> active{false, true, false};

  // The settings byte of the project: bit 6 background active, 5 foreground active, 4 info
  // active, bit 2 background visible, 1 foreground visible, 0 info visible. An active bit
  // of a hidden plane is dropped.
  static PlaneSwitches FromByte(std::uint8_t bits);
  std::uint8_t ToByte() const;
  static constexpr std::uint8_t kNewProject = 0x27;

  // The planes that are active and present in the map (bit p for plane p).
  std::uint8_t ActiveMask(const MapData& map) const;
  // How many of them there are, and the one plane when there is exactly one (else -1).
  int ActiveCount(const MapData& map) const;
  int SingleActive(const MapData& map) const;
  bool Writes(const MapData& map, int plane) const {
    return active[static_cast<std::size_t>(plane)] && MapHasPlane(map, plane);
  }
};

// The plane keys "1".."6": 1-3 toggle background, foreground, info active (only a visible,
// available plane), 4-6 toggle them visible (hiding deactivates). Returns false when the key
// does nothing.
bool PlaneKey(PlaneSwitches& switches, int key, const PlaneAvailability& available);

// The keys "+" and "-": the selection of every plane that is active and in the map steps by
// `delta` (1 or -1) round its range: the background through the tiles 0..N-1, the foreground
// through no tile (N) and the masked tiles N+1..N+M-1, the info plane through no icon (N) and
// the values up to the icon limit. False when no active plane has a range to step through.
bool StepSelection(EditSelection& selection, const PlaneSwitches& planes, const MapData& map,
                   const TileNumbering& tiles, int delta);

// At most one editing mode is on at a time.
enum class EditMode { kNone, kCopy, kPaste, kBlockFill, kFloodFill, kTileSearch };

// The two corners of a copy or block fill rectangle; -1 = unset. Both are set together.
struct Corners {
  int x1 = -1, y1 = -1, x2 = -1, y2 = -1;

  bool IsSet() const { return x1 >= 0 && y1 >= 0 && x2 >= 0 && y2 >= 0; }
  void Unset() { *this = Corners{}; }
  // Left button: the first corner becomes the cell; when the second is unset or lies left
  // of or above it, the second becomes the cell too.
  void SetFirst(int x, int y);
  // Right button: the second corner becomes the cell; when the first is unset, or the cell
  // lies left of or above it, the first becomes the cell too (the rectangle collapses).
  void SetSecond(int x, int y);
  // The rectangle with the corners put in order; empty when unset.
  CellRect Ordered() const;
};

}  // namespace qor5
