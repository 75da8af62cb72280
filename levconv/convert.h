#pragma once
// Both directions of the level converter as work on bytes in memory: the callers read the
// inputs whole and write the results only when everything has been converted, so a damaged
// input never leaves half-written files behind.
//
// Extraction: MOXY.EXE and GAMEMAPS.MOX -> MAPTHEAD.MOX and MAPTEMP.MOX (the editor's files,
// planes in their RLEW form without Huffman packing), plus EGADICT.MOX, EGAHEAD.MOX and the
// 16x16 tile fields of GFXINFOE.MOX. Building: MAPTHEAD.MOX and MAPTEMP.MOX -> GAMEMAPS.MOX,
// MAPHEAD.MOX and MAPDICT.MOX, packed under the identity dictionary so that the game's
// expander passes the bytes through unchanged.

#include <optional>
#include <span>

#include "shared/bytes.h"
#include "shared/console.h"

namespace zunder3 {

// MAPTEMP.MOX keeps its map records together at its start: the signature and 18 records,
// filled up with blanks. More levels than that get a larger area, so that records never run
// into plane data.
inline constexpr std::size_t kMapTempHeaderArea = 692;
inline constexpr std::size_t kSignatureSize = 8;
inline constexpr char kPlaneMarker[] = "!QZ!";

struct EditorFiles {
  kit::Bytes editorHeader;  // MAPTHEAD.MOX
  kit::Bytes mapTemp;       // MAPTEMP.MOX
};

struct GraphicsFiles {
  kit::Bytes dictionary;  // EGADICT.MOX
  kit::Bytes header;      // EGAHEAD.MOX
};

struct GameFiles {
  kit::Bytes gameMaps;    // GAMEMAPS.MOX
  kit::Bytes mapHead;     // MAPHEAD.MOX
  kit::Bytes dictionary;  // MAPDICT.MOX
};

// Checks that MOXY.EXE reaches every fixed place the converter reads.
void CheckGameExecutable(std::span<const std::uint8_t> executable);

// Prints "Decompressing level N ..." for every level it converts.
EditorFiles ExtractLevels(std::span<const std::uint8_t> executable, std::span<const std::uint8_t> gameMaps,
                          kit::Console& console);
GraphicsFiles ExtractGraphics(std::span<const std::uint8_t> executable);
// GFXINFOE.MOX with the MOX game's 16x16 tile counts and first chunks set; the other bytes
// of an existing file are kept, a new file holds zeros elsewhere. At least 46 bytes long.
kit::Bytes UpdateGfxInfo(std::optional<kit::Bytes> existing);

// Prints "Converting level N ..." for every level it converts.
GameFiles BuildGameFiles(std::span<const std::uint8_t> editorHeader, std::span<const std::uint8_t> mapTemp,
                         kit::Console& console);

}  // namespace zunder3
