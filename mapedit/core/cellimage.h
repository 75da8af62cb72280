#pragma once
// Composed map cells as the picture dump and the map overview read them: the EGA cell image
// (four planes blue, green, red, intensity one after the other, each P rows of P/8 bytes,
// the leftmost pixel in the most significant bit), and the rule that turns a cell's plane
// values into the arguments of the screen's cell composer.

#include <cstdint>
#include <functional>
#include <span>

namespace qor5 {

// Pixels per side of a tile for the tile size code (1 = 8x8, 2 = 16x16, 3 = 32x32).
constexpr std::uint32_t TilePixels(int tileSize) { return 4u << tileSize; }
// Bytes of one EGA cell image: 4 planes of P rows of P/8 bytes (32, 128 or 512).
constexpr std::size_t EgaCellBytes(std::uint32_t pixels) { return std::size_t{4} * pixels * (pixels / 8); }

// Supplies the composed EGA image of the cell at (column, row), counted from the area's
// top-left cell. The span only has to stay valid until the next call (the screen composes
// every cell into the same buffer). An empty span abandons the work (the escape key).
using CellImageSource = std::function<std::span<const std::uint8_t>(std::uint32_t column, std::uint32_t row)>;

// The arguments of the cell composer for one cell.
struct CellLayers {
  int background = 0;  // a tile number, or minus a colour for a plain fill
  int foreground = 0;  // a tile index (masked tiles follow the unmasked ones), 0 = none
  int info = 0;        // likewise
};

// One cell's values as the map view shows them: a plane not in `shownPlanes` (bit 0
// background, bit 1 foreground, bit 2 info) gives the background colour's fill or nothing;
// the foreground and info values of a shown plane count past the `unmaskedTiles` tiles.
constexpr CellLayers ComposeLayers(std::uint16_t background, std::uint16_t foreground, std::uint16_t info,
                                   std::uint16_t shownPlanes, std::uint16_t unmaskedTiles,
                                   std::uint16_t backgroundColour) {
  CellLayers l;
  l.background = (shownPlanes & 1) ? int{background} : -int{backgroundColour};
  l.foreground = (shownPlanes & 2) ? int{foreground} + unmaskedTiles : 0;
  l.info = (shownPlanes & 4) ? int{info} + unmaskedTiles : 0;
  return l;
}

}  // namespace qor5
