#pragma once
// The pictures of the episodes without a graphics archive that live in plane files: tile
// sheets (fonts and tiles, from latch planes or tile files), the unmasked latch images with
// their table in the header, and the monochrome proportional font.
//
//   header data   counts (u16) and offsets (u32) at offsets the callers give; u32 at 8 is the
//                 position of the image table inside the header
//   image table   16 bytes an image: u16 width in bytes, u16 height, u32 offset from the image
//                 data start (in every plane), 8-byte name padded with zero bytes
//   latch planes  four planes (blue, green, red, intensity), PlaneSize bytes apart
//   mono font     u16 height, 256 u16 glyph offsets, 256 u8 widths (at 514), glyph rows of
//                 ceil(width / 8) bytes, each glyph followed by its mask
//
// The importers belong beside the exporters, in this file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "graphics/frontend/context.h"
#include "graphics/frontend/fileops.h"
#include "shared/bytes.h"

namespace vexilo {

// A game file's bytes with the name its errors give.
struct GameData {
  std::span<const std::uint8_t> bytes;
  std::string fileName;
};

// Plane data an export converts: plane k of a picture at offset o lies at o + k * planeSize.
struct PlanarSource {
  GameData data;
  std::size_t planeSize = 0;
};

// Where the tiles of a sheet come from.
namespace tiles {
constexpr int kOwnHeader = -1;  // a tile-set file: plane size u16 at 4, tiles start at its u32 at 14
constexpr int kTileFile = 0;    // a tile file of whole tiles, each its four planes of planeSize bytes
// Any positive value: the header offset of the u32 where the tiles start in the latch planes.
}  // namespace tiles

struct TileSheetParams {
  int countOffset = 0;     // u16 tile count in the header
  int locationSource = 0;  // see tiles::
  std::size_t tileSize = 8;
  std::size_t tilesPerRow = 16;
  std::string bmpName;  // in the graphics folder
  std::string description;
};
// The episode's digit, `prefix` and "0000.BMP": "1FON0000.BMP".
std::string TileSheetName(const Context& ctx, std::string_view prefix);

// One 16-colour sheet of `tilesPerRow` tiles a row. Tile t is placed at tile row t /
// tilesPerRow, column t % tilesPerRow; places after the last tile of a partial last row
// stay colour 0 (the import reads them back as blank tiles). Tile data outside the file is a
// kit::FormatError naming it.
void ExportTileSheet(Context& ctx, const GameData& header, const PlanarSource& source, const TileSheetParams& p);

// The image table and every image: a 16-colour BMP xBMPnnnn.BMP per image and the
// "~UNMASKED IMAGES:" section of LIST.TXT. `countOffset` holds the u16 image count, the u32
// after it the image data start (lowered by 8 for episode 9).
void ExportLatchImages(Context& ctx, OutputFile& list, const GameData& header, const PlanarSource& planes,
                       int countOffset);

// The monochrome font: EGAFONT0 + extension when the files folder holds it, else the font
// found in `fontSource` (an executable in the files folder; empty: none), as the 384 x 384
// sheet xFONT0001.BMP of 24 x 24 cells. Nothing happens when there is no font.
void ExportMonoFont(Context& ctx, const std::string& fontSource);

// The start of a font inside an executable: one byte before 65 zero bytes followed by the
// u16 770; npos when there is none.
std::size_t FindMonoFont(std::span<const std::uint8_t> executable);

}  // namespace vexilo
