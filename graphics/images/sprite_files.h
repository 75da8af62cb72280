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
// Bytes in, pictures and records out and back; the files, their names and LIST.TXT are the
// own-files procedures' (procedures/sprite_items.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/base/palette.h"
#include "graphics/images/bmp.h"
#include "graphics/images/latch_pictures.h"
#include "graphics/images/planar.h"
#include "shared/bytes.h"

namespace vexilo {

struct SpriteTableOffsets {
  int planeSize = 0;  // u32 plane size of the sprite file (episodes with unpacked sprite files)
  int table = 0;      // u32 position of the sprite table in the header
  int count = 0;      // u16 number of sprites
  int base = 0;       // u32 base of the sprite locations (0 when not positive)
};

// Record 0 of a sprite-table entry, and where the sprite lies in its file's planes.
struct SpriteTableRecord {
  std::size_t widthBytes = 0, height = 0;
  std::size_t location = 0;  // base + segment * 16 + offset
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  std::string name;
  std::int64_t originX = 0, originY = 0;
};
// Every record of the header's sprite table; a table outside the header is a kit::FormatError
// naming it.
std::vector<SpriteTableRecord> ReadSpriteTable(const GameData& header, const SpriteTableOffsets& offsets);

// The units sprite values are stored in for an episode (a divisor of 0 or less counts as 1).
std::int64_t SpriteUnit(int divisor);

// A sprite file's planes as an export reads them, unpacked by episode `episode`'s packaging
// into `storage` when it is packed. A "HUFF" file without its mark is fatal
// NotHuffmanCompressed; a damaged one a kit::FormatError naming it.
PlanarSource UnpackSpriteFile(int episode, const GameData& header, const SpriteTableOffsets& offsets,
                              const kit::Bytes& file, const std::string& fileName, kit::Bytes& storage);

// Sprite `index`'s picture: a 256-colour picture twice the sprite's width, the sprite on the
// left, on the right its hit box (the record's values divided by `unit`) in colour 12 on
// colour 8 when the picture can show it, else nothing. None for a sprite without pixels.
// Planes outside the file are a kit::FormatError naming it.
struct OwnSpritePicture {
  std::optional<BmpImage> image;
  HitBox box;
  bool boxDrawn = false;  // otherwise LIST.TXT has to give the box
};
OwnSpritePicture SpritePictureOf(const PlanarSource& planes, const SpriteTableRecord& record, std::int64_t unit,
                                 std::size_t index, const Palette& palette);

// The origin field of a sprite line for raw origin values: empty for 0, 0 and for the blank
// filler of an unused field (both values 514 after division by 16).
std::string SpriteOriginField(std::int64_t rawX, std::int64_t rawY, std::int64_t unit);

// ---- Import

// An item line of the "~MASKED SPRITES:" section (ParseListPictureItem): its table index
// (TableIndex), the BMP it names, the sprite's name cut or padded to 12 bytes, the origin
// "[x,y]" (without a comma fatal SpriteOriginFormat naming the line) and the hit box
// "(left,top,right,bottom)", both in pixels. No item: nullopt.
struct SpriteLine {
  std::size_t index = 0;
  std::string bmpName;
  std::string name12;
  std::array<std::int64_t, 2> origin{};
  std::array<std::int64_t, 4> box{};
};
std::optional<SpriteLine> ParseSpriteLine(const std::string& line, const std::string& listPath);

// `pixels` in game units of `unit`, which must fit the sprite table's 16 bits: a value it
// cannot hold is refused with a kit::FileError naming `listPath` and the line.
std::int64_t SpriteGameUnits(std::int64_t pixels, std::int64_t unit, const std::string& listPath,
                             const std::string& line);

// The trailer of a DATA.BAK record: the four hit-box values.
CacheTrailer HitBoxTrailer(const std::array<std::int64_t, 4>& units);

// The 128 bytes of a sprite-table entry: record 0 and its three shifted copies, one byte wider
// and (for a sprite with a picture) without a location. Values in game units; the location
// lies below the 1 MB a segment can reach (SpriteLocationFits).
kit::Bytes SpriteTableEntryBytes(std::size_t widthBytes, std::size_t height, std::size_t location,
                                 const std::array<std::int64_t, 4>& box, const std::string& name12,
                                 const std::array<std::int64_t, 2>& origin, bool present);

bool SpriteLocationFits(std::size_t location);

// A sprite file's planes (blue, green, red, intensity, mask) packaged for episode `episode`;
// `planeSize` must fit its 16 bits where the packaging stores it (refused naming `fileName`).
kit::Bytes PackageSpriteFile(int episode, const PlaneBuffers& planes, std::size_t planeSize,
                             const std::string& fileName);
// Whether the episode's sprite files have planes padded to a multiple of 16 bytes.
bool PadsSpritePlanes(int episode);

// The widest sprite the games draw without a patch.
constexpr std::size_t kWidestSprite = 56;

}  // namespace vexilo
