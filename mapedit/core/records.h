#pragma once
// The records of the editor's map files, read and written field by field:
// EditorHeader (the first 1096 bytes of MAPTHEAD), MapHeaderRecord (38 bytes before every
// map's planes) and GameHeader (MAPHEAD, and MTEMP.TMP for the compressed maps).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/bytes.h"

namespace qor5 {

inline constexpr int kMapSlots = 100;
inline constexpr int kMaxTileInfoPlanes = 10;
inline constexpr int kPlaneCount = 3;  // background, foreground, info
inline constexpr std::uint16_t kDefaultRlewTag = 0xABCD;
inline constexpr std::int32_t kEmptySlot = -1;
inline constexpr std::size_t kMaxPlaneBytes = 65536;
inline constexpr char kMapFileSignature[] = "QOR5v1.0";  // 8 bytes, no terminator
inline constexpr char kMapMarker[] = "!QZ!";

enum PlaneFlag : std::uint16_t { kBackgroundPlane = 1, kForegroundPlane = 2, kInfoPlane = 4 };

using PlaneName = std::array<std::uint8_t, 8>;  // zero-padded, not necessarily terminated

// Text of a fixed-size name field: up to the first zero byte.
std::string FieldText(std::span<const std::uint8_t> field);
// A fixed-size field holding `text`, cut to `size - 1` characters when it must stay
// terminated, else to `size`.
template <std::size_t N>
std::array<std::uint8_t, N> TextField(std::string_view text, bool terminated) {
  std::array<std::uint8_t, N> field{};
  std::size_t n = std::min(text.size(), terminated ? N - 1 : N);
  for (std::size_t i = 0; i < n; ++i) field[i] = static_cast<std::uint8_t>(text[i]);
  return field;
}

// One group of property planes (TILEINFO or TILEINFOM) as the header describes it.
struct TileInfoDirectory {
  std::uint16_t planes = 0;  // 0..10
  std::uint16_t tiles = 0;   // bytes per plane
  std::array<std::int32_t, kMaxTileInfoPlanes> offset{};
  std::array<std::uint16_t, kMaxTileInfoPlanes> length{};
  std::array<PlaneName, kMaxTileInfoPlanes> name{};
};

struct EditorHeader {
  static constexpr std::size_t kSize = 1096;
  static constexpr std::size_t kMapOffsetsAt = 294;
  static constexpr std::size_t kHeaderLengthsAt = 694;

  std::uint16_t planeFlags = kBackgroundPlane;
  std::uint16_t tileSize = 0;  // 1 = 8x8, 2 = 16x16, 3 = 32x32
  TileInfoDirectory tileInfo;
  TileInfoDirectory tileInfoM;
  std::uint16_t rlewTag = kDefaultRlewTag;
  std::array<std::int32_t, kMapSlots> mapOffset{};
  std::array<std::int32_t, kMapSlots> headerLength{};
  std::uint16_t iconRows = 0;

  // A new project's header: the default tag, every slot empty.
  static EditorHeader Empty();
  // Reads the first 1096 bytes and applies the load-time corrections (icon rows above 50
  // become 4, the background plane is always on). Plane counts above 10 are a FormatError.
  static EditorHeader Parse(const kit::ByteReader& in);
  kit::Bytes Serialize() const;

  bool HasPlane(int plane) const { return (planeFlags >> plane) & 1; }
  int PlaneCount() const { return HasPlane(0) + HasPlane(1) + HasPlane(2); }
  bool SlotUsed(int slot) const { return mapOffset[static_cast<std::size_t>(slot)] != kEmptySlot; }
};

struct MapHeaderRecord {
  static constexpr std::size_t kSize = 38;

  std::array<std::int32_t, kPlaneCount> planeStart{};
  std::array<std::uint16_t, kPlaneCount> planeLength{};  // 0 = plane absent
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::array<std::uint8_t, 16> name{};  // zero-terminated, at most 15 characters

  static MapHeaderRecord Parse(const kit::ByteReader& in, std::size_t offset);
  void AppendTo(kit::ByteWriter& out) const;

  std::string Name() const { return FieldText(name); }
  void SetName(std::string_view text) { name = TextField<16>(text, true); }
  std::size_t Cells() const { return std::size_t{width} * height; }
};

// The sizes a map may have: 1 to 32768 cells, so that a plane holds at most 65536 bytes. Every
// reader and writer of maps goes by this one rule. Any numbers are safe: the test divides
// instead of multiplying.
constexpr bool MapSizeAllowed(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxPlaneBytes / 2 / height;
}

// MAPHEAD: the tag, 100 map offsets, then every TILEINFO and TILEINFOM plane unpacked.
struct GameHeader {
  static constexpr std::size_t kOffsetsSize = 402;

  std::uint16_t rlewTag = kDefaultRlewTag;
  std::array<std::int32_t, kMapSlots> mapOffset{};
  std::vector<kit::Bytes> tileInfo;
  std::vector<kit::Bytes> tileInfoM;

  kit::Bytes Serialize() const;
  // Reads a header whose plane counts and sizes the reader knows (the file has no counts).
  static GameHeader Parse(const kit::ByteReader& in, int tileInfoPlanes, std::size_t tiles, int tileInfoMPlanes,
                          std::size_t maskedTiles);
};

// GFXINFO + graphics letter: the tile counts and first chunks of every tile size, twelve u16
// written by the tile grabber (and the level converter). Index 0, 1, 2 = 8x8, 16x16, 32x32.
struct GfxInfo {
  static constexpr std::size_t kSize = 24;

  std::array<std::uint16_t, 3> tiles{};
  std::array<std::uint16_t, 3> maskedTiles{};
  std::array<std::uint16_t, 3> firstTile{};
  std::array<std::uint16_t, 3> firstMaskedTile{};

  static GfxInfo Parse(const kit::ByteReader& in);
  // Writes the 24 bytes at the start of `file`, growing it if needed; later bytes are kept.
  void WriteInto(kit::Bytes& file) const;
};

}  // namespace qor5
