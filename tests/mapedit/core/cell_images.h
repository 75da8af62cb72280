#pragma once
// Composed EGA cell images for the dump and overview tests, built pixel by pixel from a
// colour rule so that every test knows the colour of every pixel without the code under test.

#include <cstdint>
#include <functional>

#include "shared/bytes.h"

namespace qor5::test {

// The colour of map pixel (x, y) inside cell (column, row).
using PixelColour = std::function<std::uint8_t(std::uint32_t column, std::uint32_t row, std::uint32_t x, std::uint32_t y)>;

// A rule that gives neighbouring pixels and cells different colours.
inline std::uint8_t MixedColour(std::uint32_t column, std::uint32_t row, std::uint32_t x, std::uint32_t y) {
  return static_cast<std::uint8_t>((column * 7 + row * 11 + x * 3 + y * 5 + (x * y) % 4) % 16);
}

// The four-plane image of one cell of `pixels` pixels: plane p holds bit p of every colour,
// P rows of P/8 bytes, the leftmost pixel in the top bit.
inline kit::Bytes CellImage(std::uint32_t pixels, std::uint32_t column, std::uint32_t row, const PixelColour& colour) {
  const std::uint32_t rowBytes = pixels / 8;
  kit::Bytes image(std::size_t{4} * pixels * rowBytes, 0);
  for (std::uint32_t y = 0; y < pixels; ++y)
    for (std::uint32_t x = 0; x < pixels; ++x) {
      const std::uint8_t c = colour(column, row, x, y);
      for (std::uint32_t p = 0; p < 4; ++p)
        if ((c >> p) & 1) image[p * pixels * rowBytes + y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  return image;
}

}  // namespace qor5::test
