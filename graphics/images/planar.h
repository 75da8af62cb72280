#pragma once
// EGA planar pictures and chunky pixel strings. A plane holds 8 horizontally adjacent pixels
// per byte, the most significant bit leftmost; plane 0 is blue, 1 green, 2 red, 3 intensity
// and a fifth plane, when present, sets bit 4 (16) of the colour: the mask, set bit =
// transparent. A pixel string holds two 16-colour pixels per byte (the left one in the high
// nibble) or one pixel per byte when a fifth plane is converted.
//
// PlanesToPixels serves the export, PixelsToPlanes the import; PlaneBuffers collects the planes of
// several pictures that one game file holds one after the other.

#include <array>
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

// The planes of one picture: plane[0..3] blue, green, red, intensity and, when `count` is 5,
// plane[4] the mask. All planes have the same length.
struct PlaneSet {
  int count = 4;
  std::array<kit::Bytes, 5> plane;

  std::size_t length() const { return plane[0].size(); }
  // The planes one after the other: blue, green, red, intensity, then the mask.
  kit::Bytes MaskLast() const;
  // The mask first, then blue, green, red, intensity: the order of the archive's five-plane
  // chunks. Four planes come out as by MaskLast.
  kit::Bytes MaskFirst() const;
};

// The reverse of PlanesToPixels. `bits` 4: `pixels` holds two pixels a byte (the left one in
// the high nibble), every 4 bytes give one byte of each of four planes. `bits` 5: one pixel a
// byte, every 8 bytes give one byte of each of five planes, bit 4 of the pixel (16) going to
// the mask plane and bits above it being ignored. Pixels fill plane bytes one after the other
// without regard to rows, so rows must be a multiple of 8 pixels wide; a short last group
// counts its missing bytes as 0.
PlaneSet PixelsToPlanes(int bits, std::span<const std::uint8_t> pixels);

// The pixel string of a sheet of `size`-pixel tiles re-ordered into tile order: tiles left to
// right, bands top to bottom, each tile's rows top to bottom, so that its planes hold one tile
// after the other. `wide`: one pixel a byte (256 colours), else two.
kit::Bytes TileOrder(std::span<const std::uint8_t> pixels, std::size_t width, std::size_t height, std::size_t size,
                     bool wide);

// Plane buffers that several pictures are appended to, for game files that keep each plane of
// all their pictures together.
struct PlaneBuffers {
  std::array<kit::Bytes, 5> plane;  // blue, green, red, intensity, mask

  void Clear();
  // Appends the planes of `picture` (its mask only when it has one).
  void Append(const PlaneSet& picture);
  // The red buffer's length rounded up to a multiple of 16: the plane size of a file whose
  // planes start on paragraph boundaries.
  std::size_t RoundedPlaneSize() const;
  // Pads every buffer (the mask only `withMask`) with zero bytes up to `planeSize`; longer
  // buffers stay as they are.
  void PadTo(std::size_t planeSize, bool withMask);
  // Blue, green, red, intensity and, `withMask`, the mask, one after the other.
  kit::Bytes Joined(bool withMask) const;
};

}  // namespace vexilo
