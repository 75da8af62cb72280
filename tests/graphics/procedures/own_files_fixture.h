#pragma once
// Builds the game files of the episodes without a graphics archive for tests and benchmarks:
// header, latch or plane file, tile files, sprite files (unpacked, "HUFF" or 0xFE-coded),
// fullscreen pictures in each episode's packing, monochrome fonts, TILEHEAD with extra tile
// sets, LZW-coded latch and sprite files, the MX2 executable and the episode 12 picture file.
// Every picture is kept beside the files, so tests can compute the expected BMP files on
// their own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/bytes.h"
#include "tests/graphics/archive/archive_fixture.h"

namespace vexilo::test {

struct OwnImage {
  Picture picture;  // width 0: an empty table entry
  std::string name;
};

struct OwnSprite {
  Picture picture;  // colours 0..31, bit 4 the mask; width 0: an empty entry
  std::string name;
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;  // game units
  std::int16_t originX = 0, originY = 0;                  // game units
  std::size_t file = 0;                                   // place in the episode's sprite file list
};

struct MonoGlyph {
  int code = 0;
  std::size_t width = 0;
  std::vector<std::uint8_t> ink, mask;  // one value per pixel, rows top first
};
struct MonoFont {
  std::size_t height = 0;
  std::vector<MonoGlyph> glyphs;  // in code order, code 32 first
};
kit::Bytes MonoFontBytes(const MonoFont& font);
MonoFont MakeMonoFont(std::uint32_t seed);
// An executable of `size` bytes (filler without zero bytes) with the font at `at`.
kit::Bytes ExecutableWithFont(std::size_t size, std::size_t at, const MonoFont& font);

struct ExtraTileSet {
  std::string fileName;
  std::vector<Picture> tiles;
};

struct OwnGame {
  int episode = 0;
  std::string extension;                    // "VN1"...
  std::map<std::string, kit::Bytes> files;  // the files folder

  std::vector<Picture> font, tiles, bigTiles;  // 8x8 font, 16x16 tiles, 32x32 tiles (13)
  std::size_t fontPerRow = 16, tilesPerRow = 13, bigTilesPerRow = 8;
  std::string tileSheetPrefix = "TIL";         // the 16x16 sheet (13: "MSC")
  std::vector<OwnImage> images;
  std::vector<OwnSprite> sprites;
  std::vector<std::string> spriteFiles;        // as LIST.TXT names them
  std::vector<std::string> screenFiles;        // the fullscreen list
  std::vector<std::optional<Picture>> screens; // by place in the list; nullopt: no file
  std::optional<Picture> intro;                // episode 9
  std::optional<MonoFont> monoFont;
  std::vector<Picture> moxy;                   // episode 12, widths rounded up to 8
  std::vector<ExtraTileSet> extraSets;         // TILEHEAD episodes: the sets exported
  std::vector<std::string> tileheadLines;      // the "~EXTRA TILESETS" lines, as exported
};

struct LatchOptions {
  bool lzw = false;       // latch and sprite file LZW-coded, flag set
  bool tilehead = false;  // extra tile sets instead of the latch's 16x16 tiles
  std::size_t spriteBase = 0;
};
OwnGame BuildLatchGame(int episode, const LatchOptions& options = {});  // 1-3, 10
struct Mx2Options {
  std::size_t fontTiles = 32;
  bool inExecutable = false;  // header and latch only inside GLOOMIN.EXE
};
OwnGame BuildMx2Game(const Mx2Options& options = {});  // 9
OwnGame BuildOmbGame();                                // 11
OwnGame BuildMoxyGame();                               // 12
OwnGame BuildFndGame();                                // 13

// A picture of horizontal runs of colours (packs well), `masked` adds transparent runs.
Picture BandedPicture(std::size_t width, std::size_t height, bool masked, std::uint32_t seed);

// LZW coding as the decoder reads it: a 6-byte header (u32 length, two zero bytes), codes
// most significant bit first, widths 9..12 bits, code 257 at the end.
kit::Bytes LzwEncode(const kit::Bytes& data);
// Packs the given codes with the decoder's widths (for hand-made streams).
kit::Bytes PackLzwCodes(const std::vector<std::uint32_t>& codes);

// Plane `bit` of a picture: rows of width / 8 bytes.
kit::Bytes PlaneOf(const Picture& picture, int bit);

}  // namespace vexilo::test
