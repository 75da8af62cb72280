#pragma once
// The masked sprites of the episodes without a graphics archive: a sprite table in the header
// and the sprite pixels in one or more sprite files.
//
//   sprite table  128 bytes a sprite, four records of 32 (one per horizontal shift); record 0:
//                 u16 width in bytes, u16 height, u16 location offset (0..15), u16 location
//                 segment, s16 hit box left, top, right, bottom (game units), 12-byte name,
//                 s16 origin x, s16 origin y (game units). A sprite lies at base + segment * 16
//                 + offset in every plane of its sprite file.
//   sprite file   five planes (blue, green, red, intensity, mask) of the file's plane size;
//                 episodes 1-3, 10 unpacked (the plane size in the header), episode 9 a "HUFF"
//                 file of u16 plane size + planes, episodes 11 and 13 the 0xFE coding of u16
//                 plane size + planes followed by one zero byte.
//
// The importer is beside the exporter.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "graphics/base/context.h"
#include "graphics/base/fileops.h"
#include "graphics/images/latch_pictures.h"
#include "shared/bytes.h"

namespace vexilo {

// The sprite files of an export.
struct SpriteFiles {
  std::string list;  // "?"-separated names, as LIST.TXT names them
  // Where a listed file is read from when that is another file (an unpacked copy of an LZW
  // file); names not in here are read as listed.
  std::map<std::string, std::string> readFrom;
};

struct SpriteTableOffsets {
  int planeSize = 0;  // u32 plane size of the sprite file (episodes with unpacked sprite files)
  int table = 0;      // u32 position of the sprite table in the header
  int count = 0;      // u16 number of sprites
  int base = 0;       // u32 base of the sprite locations (0 when not positive)
};

// A sprite file's planes as an export reads them, unpacked by the episode's packaging. A "HUFF"
// file without its mark is fatal NotHuffmanCompressed; a damaged one a kit::FormatError naming it.
PlanarSource UnpackSpriteFile(Context& ctx, const GameData& header, const SpriteTableOffsets& offsets,
                              const kit::Bytes& file, const std::string& fileName, kit::Bytes& storage);

// Every sprite to a 256-colour BMP twice the sprite's width (the sprite on the left, its hit
// box in colour 12 on colour 8 on the right when the picture can show it) and its line in the
// "~MASKED SPRITES:" section of LIST.TXT; a ":" line names the sprite file each time the
// locations start again.
void ExportSprites(Context& ctx, OutputFile& list, const GameData& header, const SpriteFiles& files,
                   const SpriteTableOffsets& offsets);

// The origin field of a sprite line for raw origin values: empty for 0, 0 and for the blank
// filler of an unused field (both values 514 after division by 16).
std::string SpriteOriginField(std::int64_t rawX, std::int64_t rawY, std::int64_t unit);

// The "~MASKED SPRITES:" section back into sprite files and the sprite table, which goes to the end
// of the header (its position at offsets.table, the count at offsets.count, each file's plane size
// at offsets.planeSize when that is positive). A ":" line switches to the sprite file it names;
// sprites before the first one go to `firstFile`. A missing BMP keeps the line's origin and hit
// box; a sprite picture wider than 56 pixels is warning SpriteTooWide, a BMP width not a multiple
// of 16 fatal WidthNotEightPixels, an origin field without a comma fatal SpriteOriginFormat. A
// header longer than the episode's limit is warning FileOverwritesGameData.
void ImportSprites(Context& ctx, OwnFilesImport& in, const SpriteTableOffsets& offsets, const std::string& firstFile);

// A sprite file's planes (blue, green, red, intensity, mask) packaged for the episode.
kit::Bytes PackageSpriteFile(const Context& ctx, const PlaneBuffers& planes, std::size_t planeSize,
                             const std::string& fileName);

}  // namespace vexilo
