#pragma once
// EGA planar pictures and chunky pixel strings. A plane holds 8 horizontally adjacent pixels
// per byte, the most significant bit leftmost; plane 0 is blue, 1 green, 2 red, 3 intensity
// and a fifth plane, when present, sets bit 4 (16) of the colour: the mask, set bit =
// transparent. A pixel string holds two 16-colour pixels per byte (the left one in the high
// nibble) or one pixel per byte when a fifth plane is converted.
//
// The import's PixelsToPlanes belongs beside PlanesToPixels, in this file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "shared/bytes.h"

namespace vexilo {

// Converts `byteCount` bytes of each plane: `bits` 4 gives 4-bit pixels from planes 0..3,
// `bits` 5 gives 8-bit pixels from planes 0..4. Plane k is read at planeOffset + k *
// planeSize of `source`; bytes beyond the end of `source` read as 0. The result keeps the
// planes' byte order (and so their row structure): 4 or 8 bytes per plane byte.
kit::Bytes PlanesToPixels(int bits, std::span<const std::uint8_t> source, std::size_t planeSize,
                          std::size_t planeOffset, std::size_t byteCount);

// A five-plane picture stored mask first (mask, blue, green, red, intensity, each
// `planeSize` bytes) with the mask moved behind the colour planes, so that it lands in bit 4
// of the pixel. Bytes the source lacks are 0.
kit::Bytes MoveMaskLast(std::span<const std::uint8_t> picture, std::size_t planeSize);

}  // namespace vexilo
