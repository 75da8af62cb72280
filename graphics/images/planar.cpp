#include "graphics/images/planar.h"

#include <algorithm>
#include <array>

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

// One byte of each plane from a group of pixel-string bytes.
//
// Eight 256-colour pixels, the first in the low byte of a number: one multiplication moves the
// bit of every pixel to its place (pixel s's to bit 7 - s), its partial products never meeting
// (their bit positions differ), so that nothing carries.
constexpr std::uint64_t kEightLowBits = 0x0101010101010101ull;
constexpr std::uint64_t kGatherEight = [] {
  std::uint64_t m = 0;
  for (int s = 0; s < 8; ++s) m |= std::uint64_t{1} << (63 - 9 * s);
  return m;
}();
std::uint8_t GatherEight(std::uint64_t bytes, int k) {
  return static_cast<std::uint8_t>((((bytes >> k) & kEightLowBits) * kGatherEight) >> 56);
}

// A byte of two 16-colour pixels: byte k of the value holds bit k of the left pixel in bit 1
// and bit k of the right pixel in bit 0, so that four such values, shifted by 6, 4, 2 and 0,
// add up to one byte of each plane.
constexpr std::array<std::uint32_t, 256> kNibbleGather = [] {
  std::array<std::uint32_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    std::uint32_t v = 0;
    for (unsigned k = 0; k < 4; ++k) v |= (((b >> (4 + k)) & 1) << 1 | ((b >> k) & 1)) << (8 * k);
    t[b] = v;
  }
  return t;
}();
std::uint32_t GatherFour(const std::uint8_t* b) {
  return kNibbleGather[b[0]] << 6 | kNibbleGather[b[1]] << 4 | kNibbleGather[b[2]] << 2 | kNibbleGather[b[3]];
}

// Planes `Planes` (4 or 5) from `Group` pixel-string bytes per plane byte; a short last group
// counts its missing bytes as 0.
template <int Planes, std::size_t Group>
PlaneSet Gather(std::span<const std::uint8_t> pixels) {
  PlaneSet result;
  result.count = Planes;
  const std::size_t length = (pixels.size() + Group - 1) / Group;
  std::array<std::uint8_t*, Planes> out{};
  for (int k = 0; k < Planes; ++k) {
    result.plane[static_cast<std::size_t>(k)].resize(length);
    out[static_cast<std::size_t>(k)] = result.plane[static_cast<std::size_t>(k)].data();
  }
  auto one = [&](std::size_t i, const std::uint8_t* group) {
    if constexpr (Planes == 4) {
      const std::uint32_t v = GatherFour(group);
      for (int k = 0; k < 4; ++k) out[static_cast<std::size_t>(k)][i] = static_cast<std::uint8_t>(v >> (8 * k));
    } else {
      std::uint64_t v = 0;
      for (std::size_t s = 0; s < 8; ++s) v |= std::uint64_t{group[s]} << (8 * s);
      for (int k = 0; k < 5; ++k) out[static_cast<std::size_t>(k)][i] = GatherEight(v, k);
    }
  };
  const std::size_t whole = pixels.size() / Group;
  for (std::size_t i = 0; i < whole; ++i) one(i, pixels.data() + i * Group);
  if (whole < length) {
    std::array<std::uint8_t, Group> last{};
    std::copy(pixels.begin() + static_cast<std::ptrdiff_t>(whole * Group), pixels.end(), last.begin());
    one(whole, last.data());
  }
  return result;
}

}  // namespace

PlaneSet PixelsToPlanes(int bits, std::span<const std::uint8_t> pixels) {
  return bits == 5 ? Gather<5, 8>(pixels) : Gather<4, 4>(pixels);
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
