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
// Each class's reader (the import) belongs beside its writer, in this file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/frontend/context.h"
#include "graphics/frontend/fileops.h"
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

}  // namespace vexilo
