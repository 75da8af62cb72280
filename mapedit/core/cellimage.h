#pragma once
// Composed map cells as the picture dump and the map overview read them: the EGA cell image
// (four planes blue, green, red, intensity one after the other, each P rows of P/8 bytes,
// the leftmost pixel in the most significant bit). The cell's plane values become a picture
// the way the map view decides it (cellview.h DecideCell).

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

}  // namespace qor5
