#pragma once
// The archive's chunk classes as the files of the graphics folder and the items of LIST.TXT:
// the export writes one file per item and its LIST.TXT line, the import reads an item's file
// back into its chunk content (consulting the conversion cache for every BMP file). The
// conversions themselves are images/archive_classes.h.
//
//   font                  raw file xFONTnnnn.000
//   unmasked bitmap       16-colour xBMPnnnn.BMP
//   masked bitmap         256-colour xMBMPnnnn.BMP
//   sprite                256-colour xSPRnnnn.BMP
//   8x8 tiles             xTIL-8-[UN]MASKED.BMP
//   16x16 tiles           xTIL-16-[UN]MASKED.BMP
//   misc                  xTXTnnnn.TXT, DOS-SCREENn.BIN, DEMOn.ext, xTERMnnnn.BMP, xMSCnnnn.ext

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/base/context.h"
#include "graphics/base/fileops.h"
#include "graphics/images/archive_classes.h"
#include "graphics/images/conversion_cache.h"
#include "graphics/images/listfile.h"
#include "shared/bytes.h"

namespace vexilo {

// Writes graphics folder + `name` with `data` unchanged.
void WriteRawExportFile(Context& ctx, const std::string& name, std::span<const std::uint8_t> data);

// The writers. `chunk` is the chunk's number, `archiveFile` names the archive in errors.
void ExportFont(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data);
void ExportUnmaskedBitmap(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                          const PictureSize& size, const std::string& archiveFile);
void ExportMaskedBitmap(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                        const PictureSize& size, const std::string& archiveFile);
// The sprite's line gives its hit box when the picture cannot show it, its origin and shifts.
void ExportSprite(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                  const SpriteEntry& entry, const std::string& archiveFile);
// All 8x8 tiles of one chunk in one sheet.
void ExportTiles8(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data, bool masked);
// One chunk per 16x16 tile, `firstChunk` being the first tile's number.
void ExportTiles16(Context& ctx, OutputFile& list, int firstChunk,
                   const std::vector<std::span<const std::uint8_t>>& tiles, bool masked);

// The misc section's writer; it numbers DOS screens, short chunks and terminator pictures
// across the section.
class MiscExporter {
 public:
  void Export(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
              const std::string& archiveFile);

 private:
  int dosScreens_ = 0;
  int terminators_ = 0;
  std::optional<int> firstShort_;
};

// ---- The readers. Each takes the item's file name in the graphics folder and returns the
// chunk content unpacked (the archive's u32 length prefix is not included). Each reads its file
// once (none for an empty name), through the context's read-ahead when it has one.

// A font or a misc file taken as it is: the file must exist (fatal FileNotFound).
kit::Bytes ImportRawFile(Context& ctx, const std::string& name);

struct ImportedBitmap {
  kit::Bytes chunk;
  PictureSize size;
};
// A 16-colour BMP (CheckBitmapPicture): four planes. A missing file gives the entry (1, 1) and
// 4 zero bytes.
ImportedBitmap ImportUnmaskedBitmap(Context& ctx, ConversionCache& cache, const std::string& name,
                                    std::optional<std::size_t> slot);
// A 256-colour BMP read whole (colours 16..31 transparent, CheckBitmapPicture): five planes,
// mask first. A missing file gives (1, 1) and 5 zero bytes.
ImportedBitmap ImportMaskedBitmap(Context& ctx, ConversionCache& cache, const std::string& name,
                                  std::optional<std::size_t> slot);

struct ImportedSprite {
  kit::Bytes chunk;
  SpriteEntry entry;  // in game units
};
// A 256-colour BMP twice as wide as the sprite (SpriteOfPicture, in the run's sprite unit): the
// left half becomes five planes, mask first, the hit box goes into the cache record's trailer.
// A missing file gives (1, 1, 0, 0, 0, 0, 0, 0, 1) and 5 zero bytes.
ImportedSprite ImportSprite(Context& ctx, ConversionCache& cache, const ArchiveItem& item,
                            std::optional<std::size_t> slot);

// A tile sheet (it must exist, fatal FileNotFound): 16 colours, or 256 when `masked`
// (SheetTileCount). Tiles are taken left to right, bands top to bottom. 8x8: one chunk, per
// tile 8 bytes of each plane (mask first); at most MaxTiles8. 16x16: one chunk per tile, 32
// bytes of each plane (mask first). The sheet's slot is 40 + its place among the four.
kit::Bytes ImportTiles8(Context& ctx, ConversionCache& cache, const std::string& name, bool masked);
std::vector<kit::Bytes> ImportTiles16(Context& ctx, ConversionCache& cache, const std::string& name, bool masked);

// The misc section's reader. A file starting with "BM" is a terminator picture: a 2-colour BMP
// 200 rows high (TerminatorChunk); terminator pictures take the fullscreen slots 0, 1, 2... in
// the order they are listed. A ".BIN" file is a DOS screen (DosScreenChunk). Anything else is
// taken as it is. The file must exist (fatal FileNotFound).
class MiscImporter {
 public:
  kit::Bytes Import(Context& ctx, ConversionCache& cache, const std::string& name);

 private:
  int terminators_ = 0;
};

}  // namespace vexilo
