#pragma once
// The chunk classes of the graphics archive as pictures and records, both ways. Chunks are
// passed decoded; pictures come out as BMP files in memory and go in as ReadBmp found them.
//
//   font                  the chunk as it is
//   unmasked bitmap       4 planes (blue, green, red, intensity)      16 colours
//   masked bitmap         5 planes (mask first)                       256 colours
//   sprite                5 planes, hit box drawn in a right half     256 colours
//   8x8 tiles             one chunk, 32 (masked 40) bytes per tile    one sheet
//   16x16 tiles           one chunk of 128 (masked 160) bytes a tile  one sheet, 18 per row
//   misc                  text, DOS screen, short chunk, terminator picture (2 colours), raw
//
// Nothing here touches a file or the run: the files, their names and LIST.TXT are the
// archive procedures' (procedures/archive_items.h).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/base/palette.h"
#include "graphics/images/bmp.h"
#include "graphics/images/conversion_cache.h"
#include "graphics/images/listfile.h"
#include "graphics/images/planar.h"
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

// The table chunks as the game reads them: 4 bytes per picture, 18 per sprite.
kit::Bytes PictureTableBytes(const std::vector<PictureSize>& entries);
kit::Bytes SpriteTableBytes(const std::vector<SpriteEntry>& entries);

// ---- Chunks to pictures. `chunk` is the chunk's number and `archiveFile` names the archive
// in errors: a table entry larger than an EGA plane (64 KB) can be is a kit::FormatError.

BmpImage UnmaskedBitmapPicture(std::span<const std::uint8_t> data, const PictureSize& size, int chunk,
                               const std::string& archiveFile, const Palette& palette);
BmpImage MaskedBitmapPicture(std::span<const std::uint8_t> data, const PictureSize& size, int chunk,
                             const std::string& archiveFile, const Palette& palette);

// A sprite twice as wide as the sprite: the sprite on the left; on the right colour 8 and, when
// the picture can show the hit box (inside the sprite and not inverted), the box in colour 12.
struct SpritePicture {
  BmpImage image;
  HitBox box;          // the table's values divided by the sprite unit
  bool boxDrawn = false;  // otherwise LIST.TXT has to give the box
};
SpritePicture SpriteSheetPicture(std::span<const std::uint8_t> data, const SpriteEntry& entry, std::int64_t unit,
                                 int chunk, const std::string& archiveFile, const Palette& palette);

// All 8x8 tiles of one chunk in one sheet, 16 tiles a row (fewer when the count is not a
// multiple of 16).
BmpImage Tiles8Picture(std::span<const std::uint8_t> data, bool masked, const Palette& palette);
// One chunk per 16x16 tile in one sheet of 18 a row; the places after the last tile are black
// (an empty masked tile is all transparent).
BmpImage Tiles16Picture(const std::vector<std::span<const std::uint8_t>>& tiles, bool masked, const Palette& palette);

// The kinds of misc chunk, tried in this order.
enum class MiscKind { Text, DosScreen, Short, Terminator, Other };
MiscKind ClassifyMiscChunk(std::span<const std::uint8_t> data);
// The screen file of a DOS screen chunk: 4008-byte chunks lose their 7-byte header and end byte.
std::span<const std::uint8_t> DosScreenFileOf(std::span<const std::uint8_t> data);
// A terminator picture (u16 height 200, u16 width, 200 u16 line offsets, then per line u16
// runs of black and white pixels, black first, ended by 0xFFFF) as a 2-colour picture. Line
// offsets outside the chunk are a kit::FormatError naming `archiveFile`.
BmpImage TerminatorPicture(std::span<const std::uint8_t> data, int chunk, const std::string& archiveFile,
                           const Palette& palette);

// ---- Pictures to chunks. Pictures too large for the game's tables or planes end with
// ImageTooLargeForGame naming the file.

// A bitmap's width must be a multiple of 8 (fatal WidthNotEightPixels) and its table entry and
// planes must fit the game; returns its table entry.
PictureSize CheckBitmapPicture(const BmpPicture& picture);

// A sprite's table entry (in game units: pixels times `unit`) and the trailer its cache record
// keeps. The picture's width must be a multiple of 16 (fatal WidthNotEightPixels); the hit box
// is the box around the colour-12 pixels of the right half (first and last in reading order),
// else the item's "(...)" field, else 0, 0, 0, 0. Origin from "[...]", shifts from the item. A
// value the sprite table cannot hold ends with SpriteValueOutOfRange.
struct SpritePictureEntry {
  SpriteEntry entry;
  CacheTrailer trailer{};  // the hit box, four u16
};
SpritePictureEntry SpriteOfPicture(const BmpPicture& picture, const ArchiveItem& item, std::int64_t unit);

// A tile sheet of `size`-pixel tiles: width and height a multiple of the size (fatal
// NotWholeTiles), at most `maxTiles` tiles. Returns the number of tiles.
std::size_t SheetTileCount(const BmpPicture& sheet, std::size_t size, std::size_t maxTiles);
// Tile t of a sheet's planes (in tile order): `planeBytes` of each plane, the mask first.
void AppendTile(kit::Bytes& out, const PlaneSet& planes, std::size_t t, std::size_t planeBytes);
// The most 8x8 tiles a chunk holds: what an export decodes of it.
std::size_t MaxTiles8(bool masked);

// The terminator picture of a 2-colour BMP's bytes as ReadBmp kept them: a leftmost column not
// all black is fatal TerminatorNotBlackAtLeft.
kit::Bytes TerminatorChunk(std::span<const std::uint8_t> bmp, std::size_t width, const std::string& fileName);
// A DOS screen file as its chunk: 16000 bytes are cut to 4000, and 4000 bytes get the screen
// header and the end byte 0x1A (4008 bytes); other files stay as they are.
kit::Bytes DosScreenChunk(std::span<const std::uint8_t> file);
// The height of a terminator picture.
constexpr std::size_t kTerminatorHeight = 200;

}  // namespace vexilo
