#pragma once
// The chunk classes of the graphics archive as the export writes them: one BMP or raw file per
// item in the graphics folder and one LIST.TXT item line. Chunks are passed decoded.
//
//   font                  raw file xFONTnnnn.000
//   unmasked bitmap       4 planes (blue, green, red, intensity)      16-colour xBMPnnnn.BMP
//   masked bitmap         5 planes (mask first)                       256-colour xMBMPnnnn.BMP
//   sprite                5 planes, hit box drawn in a right half     256-colour xSPRnnnn.BMP
//   8x8 tiles             one chunk, 32 (masked 40) bytes per tile    xTIL-8-[UN]MASKED.BMP
//   16x16 tiles           one chunk of 128 (masked 160) bytes a tile  xTIL-16-[UN]MASKED.BMP, 18 per row
//   misc                  text, DOS screen, short chunk, terminator picture (2 colours), raw
//
// The readers (the import) turn such files back into chunk content, consulting the conversion
// cache for every BMP file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/base/context.h"
#include "graphics/base/fileops.h"
#include "graphics/images/conversion_cache.h"
#include "graphics/images/listfile.h"
#include "shared/bytes.h"

namespace vexilo {

// An entry of the picture table or the masked picture table.
struct PictureSize {
  std::size_t widthBytes = 0;  // width in pixels / 8
  std::size_t height = 0;
};
// An entry of the sprite table, in the game's units.
struct SpriteEntry {
  std::size_t widthBytes = 0, height = 0;
  std::int64_t originX = 0, originY = 0;
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  std::int64_t shifts = 0;
};
// Entry `index` of a table chunk; a table too short for it is a kit::FormatError naming
// `fileName`.
PictureSize PictureTableEntry(std::span<const std::uint8_t> table, std::size_t index, const std::string& fileName);
SpriteEntry SpriteTableEntry(std::span<const std::uint8_t> table, std::size_t index, const std::string& fileName);

// Writes graphics folder + `name` with `data` unchanged.
void WriteRawExportFile(Context& ctx, const std::string& name, std::span<const std::uint8_t> data);

// The writers. `chunk` is the chunk's number, `archiveFile` names the archive in errors: a
// table entry larger than an EGA plane (64 KB) can be is a kit::FormatError.
void ExportFont(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data);
void ExportUnmaskedBitmap(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                          const PictureSize& size, const std::string& archiveFile);
void ExportMaskedBitmap(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                        const PictureSize& size, const std::string& archiveFile);
void ExportSprite(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                  const SpriteEntry& entry, const std::string& archiveFile);
// All 8x8 tiles of one chunk in one sheet.
void ExportTiles8(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data, bool masked);
// One chunk per 16x16 tile, `firstChunk` being the first tile's number.
void ExportTiles16(Context& ctx, OutputFile& list, int firstChunk,
                   const std::vector<std::span<const std::uint8_t>>& tiles, bool masked);

// The kinds of misc chunk, tried in this order.
enum class MiscKind { Text, DosScreen, Short, Terminator, Other };
MiscKind ClassifyMiscChunk(std::span<const std::uint8_t> data);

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
// chunk content unpacked (the archive's u32 length prefix is not included). Pictures too
// large for the game's tables or planes end with ImageTooLargeForGame naming the file.

// The table chunks as the game reads them: 4 bytes per picture, 18 per sprite.
kit::Bytes PictureTableBytes(const std::vector<PictureSize>& entries);
kit::Bytes SpriteTableBytes(const std::vector<SpriteEntry>& entries);

// A font or a misc file taken as it is: the file must exist (fatal FileNotFound).
kit::Bytes ImportRawFile(Context& ctx, const std::string& name);

struct ImportedBitmap {
  kit::Bytes chunk;
  PictureSize size;
};
// A 16-colour BMP whose width is a multiple of 8 (fatal WidthNotEightPixels): four planes. A
// missing file gives the entry (1, 1) and 4 zero bytes.
ImportedBitmap ImportUnmaskedBitmap(Context& ctx, ConversionCache& cache, const std::string& name,
                                    std::optional<std::size_t> slot);
// A 256-colour BMP read whole (colours 16..31 transparent), width a multiple of 8 (fatal
// WidthNotEightPixels): five planes, mask first. A missing file gives (1, 1) and 5 zero bytes.
ImportedBitmap ImportMaskedBitmap(Context& ctx, ConversionCache& cache, const std::string& name,
                                  std::optional<std::size_t> slot);

struct ImportedSprite {
  kit::Bytes chunk;
  SpriteEntry entry;  // in game units
};
// A 256-colour BMP twice as wide as the sprite, its width a multiple of 16 (fatal
// WidthNotEightPixels): the left half becomes five planes, mask first. The hit box is the box
// around the colour-12 pixels of the right half (first and last in reading order), else the item's
// "(...)" field, else 0, 0, 0, 0; it is stored in the cache record's trailer. Origin from "[...]",
// shifts from the item. Values are multiplied by the sprite unit; one the sprite table cannot hold
// ends with SpriteValueOutOfRange. A missing file gives (1, 1, 0, 0, 0, 0, 0, 0, 1) and 5 zero
// bytes.
ImportedSprite ImportSprite(Context& ctx, ConversionCache& cache, const ArchiveItem& item,
                            std::optional<std::size_t> slot);

// A tile sheet (it must exist, fatal FileNotFound): 16 colours, or 256 when `masked`; a width or
// height not a multiple of the tile size is fatal NotWholeTiles. Tiles are taken left to right,
// bands top to bottom. 8x8: one chunk, per tile 8 bytes of each plane (mask first); at most 250
// unmasked or 200 masked tiles, which is what an export reads of the chunk. 16x16: one chunk per
// tile, 32 bytes of each plane (mask first). The sheet's slot is 40 + its place among the four.
kit::Bytes ImportTiles8(Context& ctx, ConversionCache& cache, const std::string& name, bool masked);
std::vector<kit::Bytes> ImportTiles16(Context& ctx, ConversionCache& cache, const std::string& name, bool masked);

// The misc section's reader. A file starting with "BM" is a terminator picture: a 2-colour BMP 200
// rows high whose leftmost column is black (fatal TerminatorNotBlackAtLeft), re-encoded as runs;
// terminator pictures take the fullscreen slots 0, 1, 2... in the order they are listed. A ".BIN"
// file is a DOS screen: 16000 bytes are cut to 4000, and 4000 bytes get the screen header and the
// end byte 0x1A (4008 bytes). Anything else is taken as it is. The file must exist (fatal
// FileNotFound).
class MiscImporter {
 public:
  kit::Bytes Import(Context& ctx, ConversionCache& cache, const std::string& name);

 private:
  int terminators_ = 0;
};

// The terminator picture of a 2-colour BMP's bytes as ReadBmp kept them.
kit::Bytes TerminatorChunk(std::span<const std::uint8_t> bmp, std::size_t width, const std::string& fileName);
// A DOS screen file as its chunk.
kit::Bytes DosScreenChunk(std::span<const std::uint8_t> file);

}  // namespace vexilo
