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
// The importers are beside the exporters: they rebuild the header from nothing and assemble
// the plane file in plane buffers that several of them append to.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <list>

#include "graphics/base/context.h"
#include "graphics/base/fileops.h"
#include "graphics/images/conversion_cache.h"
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

// ---- Import

// A picture or table too large for the game's fields: a kit::FileError naming `file`.
[[noreturn]] void RefuseTooLarge(const std::string& file, const std::string& why);
// An index read from LIST.TXT for a table whose count is a u16: 0..65534, else refused.
std::size_t TableIndex(std::int64_t index, const std::string& listPath, const std::string& line);

// What the importers of one episode share.
class OwnFilesImport {
 public:
  OwnFilesImport(Context& ctx, ConversionCache& cache, std::string listText);

  ConversionCache& cache;
  const std::string listText;  // LIST.TXT after the line-end repair
  const std::string listPath;  // graphics folder + "LIST.TXT", as errors name it
  kit::Bytes header;           // the header being rebuilt
  PlaneBuffers planes;         // the plane file (or tile or sprite file) being assembled
  std::size_t planeSize = 0;   // one tile plane of a tile file; the plane size once written

  void PutU16(std::size_t at, std::uint32_t value);  // the header grows as needed
  void PutU32(std::size_t at, std::uint32_t value);
  std::size_t redLength() const { return planes.plane[2].size(); }

  // A game file to be written. Every file of an import is written when the whole import has
  // succeeded (Finish), so a failed import leaves the game as it was.
  OutputFile& Open(Context& ctx, const std::string& name);
  void Finish();

 private:
  std::list<OutputFile> outputs_;
};

struct TileSheetImportParams {
  int countOffset = 0;
  int locationOffset = 0;  // below 1: the header's first 4 bytes are copied to countOffset + 2
  std::size_t tileSize = 8;
  std::size_t slot = 0;    // the backup slot
  bool startFresh = false; // empty the plane buffers first
  std::string prefix;
  std::string description;
};
// The sheet (episode digit + prefix + "0000.BMP", it must exist: fatal FileNotFound) back into the
// plane buffers, every tile place a tile: width and height a multiple of the tile size (fatal
// NotWholeTiles), more than 256 8x8 tiles warning TooManyFontTiles. The count and where the set
// begins go into the header. With `tileFile`, the tiles (larger than 8 pixels, episodes 9, 11, 13)
// go into it instead, each its four planes of planeSize bytes in turn, "MsDos" after them for
// episode 9.
void ImportTileSheet(Context& ctx, OwnFilesImport& in, const TileSheetImportParams& p, OutputFile* tileFile = nullptr);

// The "~UNMASKED IMAGES:" section back into the plane buffers and the image table, which goes
// to the end of the header. A missing BMP leaves an empty entry; a width not a multiple of 8
// is fatal WidthNotEightPixels.
void ImportLatchImages(Context& ctx, OwnFilesImport& in, int countOffset);

// The plane file: the plane size is the red buffer's length rounded up to 16, every plane is
// padded to it, and the four planes are written one after the other.
void WritePlaneFile(OwnFilesImport& in, OutputFile& file);

}  // namespace vexilo
