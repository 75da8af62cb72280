#pragma once
// The plane-file pictures of the episodes without a graphics archive as files of the graphics
// folder and sections of LIST.TXT: tile sheets, latch images and the monochrome font on
// export; tile sheets and latch images back into the header and plane buffers on import, with
// the state every importer of one episode shares. The conversions are images/latch_pictures.h.

#include <cstddef>
#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <string_view>

#include "graphics/base/context.h"
#include "graphics/base/fileops.h"
#include "graphics/images/conversion_cache.h"
#include "graphics/images/latch_pictures.h"
#include "graphics/images/planar.h"
#include "shared/bytes.h"

namespace vexilo {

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

// The sheet of TileSheetPicture as `bmpName`, with its console line.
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

// ---- Import

// What the importers of one episode share.
class OwnFilesImport {
 public:
  OwnFilesImport(Context& ctx, ConversionCache& cache, std::string listText, kit::FileSet& files);

  ConversionCache& cache;
  const std::string listText;  // LIST.TXT after the line-end repair
  const std::string listPath;  // graphics folder + "LIST.TXT", as errors name it
  kit::Bytes header;           // the header being rebuilt
  PlaneBuffers planes;         // the plane file (or tile or sprite file) being assembled
  std::size_t planeSize = 0;   // one tile plane of a tile file; the plane size once written

  void PutU16(std::size_t at, std::uint32_t value);  // the header grows as needed
  void PutU32(std::size_t at, std::uint32_t value);
  // Copies `bytes` into the header at `at`, growing it as needed.
  void Put(std::size_t at, std::span<const std::uint8_t> bytes);
  std::size_t redLength() const { return planes.plane[2].size(); }

  // A game file to be written. Every file of an import joins the import's files when the
  // whole import has succeeded (Finish), so a failed import leaves the game as it was.
  OutputFile& Open(Context& ctx, const std::string& name);
  void Finish(Context& ctx);

 private:
  std::list<OutputFile> outputs_;
  kit::FileSet& files_;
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
// The sheet (episode digit + prefix + "0000.BMP", it must exist: fatal FileNotFound) back into
// the plane buffers, every tile place a tile (LatchSheetTileCount); more than 256 8x8 tiles
// warning TooManyFontTiles. The count and where the set begins go into the header. With
// `tileFile`, the tiles (larger than 8 pixels, episodes 9, 11, 13) go into it instead
// (TileFileOf with planeSize bytes a tile plane), "MsDos" after them for episode 9.
void ImportTileSheet(Context& ctx, OwnFilesImport& in, const TileSheetImportParams& p, OutputFile* tileFile = nullptr);

// The "~UNMASKED IMAGES:" section back into the plane buffers and the image table, which goes
// to the end of the header. A missing BMP leaves an empty entry; a width not a multiple of 8
// is fatal WidthNotEightPixels.
void ImportLatchImages(Context& ctx, OwnFilesImport& in, int countOffset);

// The plane file: the plane size is the red buffer's length rounded up to 16, every plane is
// padded to it, and the four planes are written one after the other.
void WritePlaneFile(OwnFilesImport& in, OutputFile& file);

}  // namespace vexilo
