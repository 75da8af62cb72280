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
// Bytes in, pictures out and back; the files, their names and LIST.TXT are the own-files
// procedures' (procedures/latch_items.h).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/base/palette.h"
#include "graphics/images/bmp.h"
#include "graphics/images/planar.h"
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

// A sheet's tiles in the game's files and in the picture.
struct TileSheetLayout {
  int countOffset = 0;     // u16 tile count in the header
  int locationSource = 0;  // see tiles::
  std::size_t tileSize = 8;
  std::size_t tilesPerRow = 16;
};
struct TileSheet {
  BmpImage image;
  std::size_t count = 0;  // tiles
};
// One 16-colour sheet of `tilesPerRow` tiles a row. Tile t is placed at tile row t /
// tilesPerRow, column t % tilesPerRow; places after the last tile of a partial last row stay
// colour 0 (the import reads them back as blank tiles). Tile data outside the file is a
// kit::FormatError naming it, `what` naming the tiles.
TileSheet TileSheetPicture(const GameData& header, const PlanarSource& source, const TileSheetLayout& layout,
                           const std::string& what, const Palette& palette);

// The image table of a header: its entries, and where the images' data start in the planes.
struct LatchImage {
  std::size_t width = 0, height = 0;  // pixels
  std::size_t offset = 0;             // from the image data start
  std::string name;                   // up to the first zero byte
};
struct LatchImageTable {
  std::size_t dataStart = 0;
  std::vector<LatchImage> images;
};
// `countOffset` holds the u16 image count, the u32 after it the image data start (8 above it
// in episode 9's headers, `lowered`). A table outside the header, or a start below 8 that
// cannot be lowered, is a kit::FormatError naming the header.
LatchImageTable ReadLatchImageTable(const GameData& header, int countOffset, bool lowered);
// Image `index` of the table as a 16-colour picture; planes outside the file are a
// kit::FormatError naming it.
BmpImage LatchImagePicture(const PlanarSource& planes, const LatchImageTable& table, std::size_t index,
                           const Palette& palette);
// The 16 bytes of an image table entry; the name is cut or padded to 8 bytes.
kit::Bytes LatchImageEntry(std::size_t widthBytes, std::size_t height, std::size_t offset, const std::string& name);

// The start of a font inside an executable: one byte before 65 zero bytes followed by the
// u16 770; npos when there is none.
std::size_t FindMonoFont(std::span<const std::uint8_t> executable);
// The monochrome font as the 384 x 384 16-colour sheet of 24 x 24 cells, each glyph in its
// cell (cells bordered in colour 3, inside colour 11; a glyph pixel 0 or 7, its masked-out
// pixels 8 or 15). Glyphs outside the font are a kit::FormatError naming `fileName`.
BmpImage MonoFontSheet(std::span<const std::uint8_t> font, const std::string& fileName, const Palette& palette);

// ---- Import

// A picture or table too large for the game's fields: a kit::FileError naming `file`.
[[noreturn]] void RefuseTooLarge(const std::string& file, const std::string& why);
// An index read from LIST.TXT for a table whose count is a u16: 0..65534, else refused.
std::size_t TableIndex(std::int64_t index, const std::string& listPath, const std::string& line);

// The tiles of a sheet read back: width and height a multiple of the tile size (fatal
// NotWholeTiles), at most 65535 tiles. Returns the number of tiles.
std::size_t LatchSheetTileCount(const BmpPicture& sheet, std::size_t tileSize);
// A tile file of the tiles in plane buffers (in tile order): each tile's four planes of
// `tilePlane` bytes in turn.
kit::Bytes TileFileOf(const PlaneBuffers& planes, std::size_t tilePlane);

// The most a plane file may hold: far more than any game's, far less than a LIST.TXT naming
// one large picture thousands of times would make.
constexpr std::uint64_t kLargestPlaneFile = std::uint64_t{16} << 20;

}  // namespace vexilo
