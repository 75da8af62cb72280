#pragma once
// An independent reader of uncompressed Windows BMP files with a palette, written from the
// format's definition for the tests: it checks the header fields a standard reader relies on
// and returns the palette and the colour index of every pixel, top row first.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/bytes.h"

namespace vexilo::test {

struct DecodedBmp {
  std::string error;  // empty when the file is a valid BMP
  std::uint32_t width = 0, height = 0;
  int bitsPerPixel = 0;
  std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue
  std::vector<std::uint8_t> indices;                 // width * height, top row first
  std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return indices[y * width + x]; }
};

inline DecodedBmp DecodeBmp(const kit::Bytes& f) {
  DecodedBmp d;
  auto u16 = [&](std::size_t o) { return static_cast<std::uint32_t>(f[o] | f[o + 1] << 8); };
  auto u32 = [&](std::size_t o) { return u16(o) | u16(o + 2) << 16; };
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return d.error = "no BMP signature", d;
  if (u32(2) != f.size()) return d.error = "file size field " + std::to_string(u32(2)) + " but " + std::to_string(f.size()) + " bytes", d;
  if (u32(14) != 40) return d.error = "not a 40-byte info header", d;
  if (u16(26) != 1) return d.error = "planes field is not 1", d;
  if (u32(30) != 0) return d.error = "compressed", d;
  d.width = u32(18);
  d.height = u32(22);
  d.bitsPerPixel = static_cast<int>(u16(28));
  if (d.bitsPerPixel != 1 && d.bitsPerPixel != 4 && d.bitsPerPixel != 8) return d.error = "unexpected bit count", d;
  std::uint32_t colours = u32(46) ? u32(46) : 1u << d.bitsPerPixel;
  const std::size_t dataOffset = u32(10);
  if (dataOffset < 54 + 4 * colours) return d.error = "pixel data overlaps the palette", d;
  for (std::uint32_t c = 0; c < colours; ++c) {
    const std::size_t o = 54 + 4 * c;
    d.palette.push_back({f[o + 2], f[o + 1], f[o]});
  }
  const std::size_t stride = (static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.bitsPerPixel) + 31) / 32 * 4;
  if (dataOffset + stride * d.height > f.size()) return d.error = "pixel rows run past the end", d;
  d.indices.resize(static_cast<std::size_t>(d.width) * d.height);
  for (std::uint32_t y = 0; y < d.height; ++y) {
    const std::size_t row = dataOffset + (d.height - 1 - y) * stride;  // bottom row first
    for (std::uint32_t x = 0; x < d.width; ++x) {
      std::uint8_t v = 0;
      switch (d.bitsPerPixel) {
        case 1: v = (f[row + x / 8] >> (7 - x % 8)) & 1; break;
        case 4: v = (f[row + x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
        default: v = f[row + x]; break;
      }
      d.indices[static_cast<std::size_t>(y) * d.width + x] = v;
    }
  }
  return d;
}

}  // namespace vexilo::test
