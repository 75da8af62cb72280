#pragma once
// The MOX game's storage: the fixed places inside the one build of MOXY.EXE that the
// converter serves, and the game's map directory (the RLEW tag, 100 offsets of the packed map
// headers in GAMEMAPS.MOX, 100 packed header lengths), which sits inside MOXY.EXE and is also
// the layout of the MAPHEAD.MOX the converter writes.

#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/bytes.h"

namespace zunder3 {

inline constexpr char kGameExecutable[] = "MOXY.EXE";
inline constexpr char kGameMapsName[] = "GAMEMAPS.MOX";
inline constexpr char kEditorHeaderName[] = "MAPTHEAD.MOX";
inline constexpr char kMapTempName[] = "MAPTEMP.MOX";
inline constexpr char kMapHeadName[] = "MAPHEAD.MOX";
inline constexpr char kMapDictName[] = "MAPDICT.MOX";
inline constexpr char kGraphicsDictName[] = "EGADICT.MOX";
inline constexpr char kGraphicsHeadName[] = "EGAHEAD.MOX";
inline constexpr char kGfxInfoName[] = "GFXINFOE.MOX";

// Fixed places in MOXY.EXE.
inline constexpr std::size_t kGraphicsHeaderAt = 141216;  // 1949 offsets of 4 bytes
inline constexpr std::size_t kGraphicsChunks = 1949;
inline constexpr std::size_t kMapDirectoryAt = 149024;  // the tag; offsets follow at 149026
inline constexpr std::size_t kGraphicsDictAt = 181180;
inline constexpr std::size_t kGraphicsDictSize = 1024;
inline constexpr std::size_t kMapDictAt = 182204;  // 1020 bytes
// MOXY.EXE must reach at least to the end of the map dictionary, its last fixed place.
inline constexpr std::size_t kGameExecutableMinSize = kMapDictAt + 1020;

inline constexpr int kLevels = 100;

// The game's 16x16 tiles in its graphics archive, as GFXINFOE.MOX records them: how many
// unmasked and masked tiles there are, and the chunk of the first of each.
inline constexpr std::uint16_t kTiles16 = 648;
inline constexpr std::uint16_t kMaskedTiles16 = 864;
inline constexpr std::uint16_t kFirstTile16 = 436;
inline constexpr std::uint16_t kFirstMaskedTile16 = 1084;

struct MapDirectory {
  static constexpr std::size_t kSize = 502;
  static constexpr std::size_t kOffsetsAt = 2;
  static constexpr std::size_t kLengthsAt = 402;

  std::uint16_t rlewTag = 0xABCD;
  std::array<std::int32_t, kLevels> offset{};  // 0 = no level
  std::array<std::uint8_t, kLevels> length{};  // packed header length; 0 = no level

  // Reads the directory whose tag is at `at`.
  static MapDirectory Parse(const kit::ByteReader& in, std::size_t at);
  kit::Bytes Serialize() const;
};

}  // namespace zunder3
