#include "graphics/images/planar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace vexilo {

namespace {

// For a plane byte b: the bit of each of its 8 pixels placed where a pixel string keeps that
// pixel's lowest colour bit, so that plane k's contribution is the table value shifted by k.
// Four-bit pixels: byte m of the 32-bit value holds pixels 2m (bit 4) and 2m + 1 (bit 0).
constexpr std::array<std::uint32_t, 256> MakeNibbleSpread() {
  std::array<std::uint32_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    std::uint32_t v = 0;
    for (unsigned p = 0; p < 8; ++p) {
      if (!(b & (0x80u >> p))) continue;
      v |= (p % 2 == 0 ? 0x10u : 0x01u) << (8 * (p / 2));
    }
    t[b] = v;
  }
  return t;
}
// Eight-bit pixels: byte p of the 64-bit value holds pixel p (bit 0).
constexpr std::array<std::uint64_t, 256> MakeByteSpread() {
  std::array<std::uint64_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    std::uint64_t v = 0;
    for (unsigned p = 0; p < 8; ++p)
      if (b & (0x80u >> p)) v |= std::uint64_t{1} << (8 * p);
    t[b] = v;
  }
  return t;
}
constexpr std::array<std::uint32_t, 256> kNibbleSpread = MakeNibbleSpread();
constexpr std::array<std::uint64_t, 256> kByteSpread = MakeByteSpread();


}  // namespace

kit::Bytes PlanesToPixels(int bits, std::span<const std::uint8_t> source, std::size_t planeSize,
                          std::size_t planeOffset, std::size_t byteCount) {
  const int planes = bits == 5 ? 5 : 4;
  // Each plane copied into a buffer of exactly byteCount bytes, zero where the source ends.
  std::array<kit::Bytes, 5> plane;
  for (int k = 0; k < planes; ++k) {
    plane[static_cast<std::size_t>(k)].assign(byteCount, 0);
    const std::size_t from = planeOffset + static_cast<std::size_t>(k) * planeSize;
    if (from >= source.size()) continue;
    const std::size_t n = std::min(byteCount, source.size() - from);
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), n, plane[static_cast<std::size_t>(k)].begin());
  }

  kit::Bytes out;
  if (planes == 4) {
    out.resize(byteCount * 4);
    for (std::size_t i = 0; i < byteCount; ++i) {
      std::uint32_t v = kNibbleSpread[plane[0][i]] | kNibbleSpread[plane[1][i]] << 1 |
                        kNibbleSpread[plane[2][i]] << 2 | kNibbleSpread[plane[3][i]] << 3;
      for (int m = 0; m < 4; ++m) out[i * 4 + static_cast<std::size_t>(m)] = static_cast<std::uint8_t>(v >> (8 * m));
    }
  } else {
    out.resize(byteCount * 8);
    for (std::size_t i = 0; i < byteCount; ++i) {
      std::uint64_t v = kByteSpread[plane[0][i]] | kByteSpread[plane[1][i]] << 1 | kByteSpread[plane[2][i]] << 2 |
                        kByteSpread[plane[3][i]] << 3 | kByteSpread[plane[4][i]] << 4;
      for (int p = 0; p < 8; ++p) out[i * 8 + static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(v >> (8 * p));
    }
  }
  return out;
}

kit::Bytes MoveMaskLast(std::span<const std::uint8_t> picture, std::size_t planeSize) {
  kit::Bytes out(planeSize * 5, 0);
  for (std::size_t k = 0; k < 5; ++k) {
    // Source plane k goes to place k - 1; the mask (k = 0) to place 4.
    const std::size_t from = k * planeSize, to = (k == 0 ? 4 : k - 1) * planeSize;
    if (from >= picture.size()) continue;
    const std::size_t n = std::min(planeSize, picture.size() - from);
    std::copy_n(picture.begin() + static_cast<std::ptrdiff_t>(from), n, out.begin() + static_cast<std::ptrdiff_t>(to));
  }
  return out;
}

kit::Bytes PlaneSet::MaskLast() const {
  kit::Bytes out;
  out.reserve(length() * static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) out.insert(out.end(), plane[static_cast<std::size_t>(k)].begin(), plane[static_cast<std::size_t>(k)].end());
  return out;
}

kit::Bytes PlaneSet::MaskFirst() const {
  if (count != 5) return MaskLast();
  kit::Bytes out;
  out.reserve(length() * 5);
  for (std::size_t k : {4, 0, 1, 2, 3}) out.insert(out.end(), plane[k].begin(), plane[k].end());
  return out;
}

namespace {

// One byte of each plane from a group of pixel-string bytes, a whole group at once: the bit
// of every pixel is moved to its place in the plane byte by one multiplication, whose partial
// products never meet (their bit positions differ), so nothing carries.
//
// Eight 256-colour pixels, the first in the low byte: pixel s's bit goes to bit 7 - s.
constexpr std::uint64_t kEightLowBits = 0x0101010101010101ull;
constexpr std::uint64_t kGatherEight = [] {
  std::uint64_t m = 0;
  for (int s = 0; s < 8; ++s) m |= std::uint64_t{1} << (63 - 9 * s);
  return m;
}();
// Four bytes of two 16-colour pixels each, the first in the low byte: the high nibble's bit of
// byte j goes to bit 7 - 2j, the low nibble's to bit 6 - 2j.
constexpr std::uint64_t kFourLowBits = 0x01010101ull;
constexpr std::uint64_t kGatherHigh = [] {
  std::uint64_t m = 0;
  for (int j = 0; j < 4; ++j) m |= std::uint64_t{1} << (63 - 10 * j);
  return m;
}();
constexpr std::uint64_t kGatherLow = kGatherHigh >> 1;

std::uint8_t GatherEight(std::uint64_t bytes, int k) {
  return static_cast<std::uint8_t>((((bytes >> k) & kEightLowBits) * kGatherEight) >> 56);
}
std::uint8_t GatherFour(std::uint64_t bytes, int k) {
  return static_cast<std::uint8_t>(((((bytes >> (4 + k)) & kFourLowBits) * kGatherHigh) >> 56) |
                                   ((((bytes >> k) & kFourLowBits) * kGatherLow) >> 56));
}

// `n` bytes of the pixel string from `at` as a little-endian number; missing bytes are 0.
std::uint64_t GroupAt(std::span<const std::uint8_t> pixels, std::size_t at, std::size_t n) {
  std::uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (at + n <= pixels.size()) {
      std::memcpy(&v, pixels.data() + at, n);
      return v;
    }
  }
  for (std::size_t s = 0; s < n && at + s < pixels.size(); ++s) v |= std::uint64_t{pixels[at + s]} << (8 * s);
  return v;
}

}  // namespace

PlaneSet PixelsToPlanes(int bits, std::span<const std::uint8_t> pixels) {
  PlaneSet result;
  result.count = bits == 5 ? 5 : 4;
  const std::size_t group = bits == 5 ? 8 : 4;  // pixel-string bytes per plane byte
  const std::size_t length = (pixels.size() + group - 1) / group;
  std::array<std::uint8_t*, 5> out{};
  for (int k = 0; k < result.count; ++k) {
    result.plane[static_cast<std::size_t>(k)].resize(length);
    out[static_cast<std::size_t>(k)] = result.plane[static_cast<std::size_t>(k)].data();
  }
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t v = GroupAt(pixels, i * group, group);
    if (result.count == 4) {
      for (int k = 0; k < 4; ++k) out[static_cast<std::size_t>(k)][i] = GatherFour(v, k);
    } else {
      for (int k = 0; k < 5; ++k) out[static_cast<std::size_t>(k)][i] = GatherEight(v, k);
    }
  }
  return result;
}

kit::Bytes TileOrder(std::span<const std::uint8_t> pixels, std::size_t width, std::size_t height, std::size_t size,
                     bool wide) {
  const std::size_t rowBytes = wide ? width : width / 2, tileRow = wide ? size : size / 2;
  kit::Bytes out;
  out.reserve(pixels.size());
  for (std::size_t band = 0; band < height / size; ++band)
    for (std::size_t column = 0; column < width / size; ++column)
      for (std::size_t r = 0; r < size; ++r) {
        const auto from = pixels.begin() + static_cast<std::ptrdiff_t>((band * size + r) * rowBytes + column * tileRow);
        out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(tileRow));
      }
  return out;
}

void PlaneBuffers::Clear() {
  for (auto& p : plane) p.clear();
}

void PlaneBuffers::Append(const PlaneSet& picture) {
  for (int k = 0; k < picture.count; ++k) {
    const kit::Bytes& from = picture.plane[static_cast<std::size_t>(k)];
    plane[static_cast<std::size_t>(k)].insert(plane[static_cast<std::size_t>(k)].end(), from.begin(), from.end());
  }
}

std::size_t PlaneBuffers::RoundedPlaneSize() const { return (plane[2].size() + 15) / 16 * 16; }

void PlaneBuffers::PadTo(std::size_t planeSize, bool withMask) {
  for (std::size_t k = 0; k < (withMask ? 5u : 4u); ++k)
    if (plane[k].size() < planeSize) plane[k].resize(planeSize, 0);
}

kit::Bytes PlaneBuffers::Joined(bool withMask) const {
  kit::Bytes out;
  for (std::size_t k = 0; k < (withMask ? 5u : 4u); ++k) out.insert(out.end(), plane[k].begin(), plane[k].end());
  return out;
}

}  // namespace vexilo
