#pragma once
// The graphics files of the episodes without a graphics archive (1-3, 9-13): the header
// record, the MX2 executable's fixed places and TILEHEAD.
//
// Header (header name + extension), offsets from 0:
//   0 u32 plane size of the plane file      4 u32 plane size of the sprite file (1-3, 10)
//   8 u32 image table position (48 or 64)  12 u32 sprite table position
//  16 u16 8x8 font tiles                   18 u32 their position in each plane
//  28 u16 16x16 tiles (1-3, 10, 11, 13)    30 u32 their position (1-3, 10)
//  34 u16 images (1-3, 10) / 16x16 tiles (9)  36 u32 image data start (1-3, 10)
//  40 u16 images (9, 13) / sprites (1-3, 10, 11)  42 u32 image data start (9, 13) / sprite base
//  46 u16 sprites (9, 13); low byte: LZW flag (1-3, 10)  48 u32 sprite base (9, 13)
// The image table (16 bytes an image) and the sprite table (128 bytes a sprite) follow.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shared/bytes.h"

namespace vexilo {

namespace latchheader {
constexpr std::size_t kPlaneSize = 0;
constexpr std::size_t kSpritePlaneSize = 4;
constexpr std::size_t kImageTable = 8;
constexpr std::size_t kLzwFlag = 46;
constexpr std::size_t kFixedPartLatch = 48;  // episodes 1-3, 10
constexpr std::size_t kFixedPartOwn = 64;    // episodes 9, 11, 13
}  // namespace latchheader

// GLOOMIN.EXE, unpacked, holds the MX2 header and latch planes at fixed places.
namespace mx2 {
constexpr std::size_t kExecutableSize = 215536;
constexpr std::size_t kHeaderOffset = 74896, kHeaderSize = 26192;
constexpr std::size_t kLatchOffset = 101096, kLatchSize = 52928;
constexpr std::size_t kLatchPlaneLimit = 13232;  // kLatchSize / 4
constexpr std::size_t kFontPlaneLimit = 248;     // the font's room at the start of each plane
}  // namespace mx2

// TILEHEAD + extension: 16-byte slots, slot k naming the extra tile set of level k in its
// first 15 bytes (padded with zero bytes); an all-zero slot is unused.
namespace tilehead {
constexpr std::size_t kSlotBytes = 16, kNameBytes = 15;
constexpr std::size_t kMinimumSize = 1456;  // 91 slots
}  // namespace tilehead

struct TileSetSlot {
  std::size_t level = 0;
  std::string nameBytes;  // the 15 bytes as they are
  std::string fileName;   // up to the first zero byte
  bool firstUse = false;  // the 15 bytes occur first at this slot
};
// The used slots in order.
std::vector<TileSetSlot> ReadTileHead(std::span<const std::uint8_t> tilehead);
// The BMP a tile set is exported to: its name up to and including the first ".", then ".BMP"
// (TILES.VN1 gives TILES..BMP).
std::string TileSetBmpName(const std::string& fileName);

}  // namespace vexilo
