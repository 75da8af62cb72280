#pragma once
// The kit's sample MOX game, made by code: a MOXY.EXE, its GAMEMAPS.MOX and its graphics
// archive EGAGRAPH.MOX, laid out as the game build ZUNDER3 serves keeps them, so that the
// whole course of work (extract the levels, edit them in QOR5, build them back, run the game
// through SPLICER) can be followed on it.
//
// - MOXY.EXE is the DOS program of moxy.asm, padded to the game's load module size, with the
//   graphics archive header, the map directory, the graphics dictionary and the map
//   dictionary at their fixed places. Run, it writes SEEN.TXT (what it found) and ends.
// - GAMEMAPS.MOX holds the levels, each map header and plane packed with a Huffman code
//   fitted to them (the map dictionary).
// - EGAGRAPH.MOX holds the 16x16 tiles, packed with a code of their own (the graphics
//   dictionary): the Vexilo sample's tiles and masked tiles, and a few icons for the info
//   plane. The chunks of the tile numbers nothing is drawn for are empty.
// - LEVEL01.MX3 and LEVEL02.MX3, the level files MOXY.EXE opens, each one line of text.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shared/bytes.h"

namespace zunder3::sample {

// The program of moxy.asm as the build assembled it: its MZ header and its code.
std::span<const std::uint8_t> MoxyProgram();

// Where the drawn tiles are: unmasked tiles from 0 (the Vexilo sample's), the icons as masked
// tiles 1..kIcons, the masked pictures from masked tile kFirstForegroundTile on (after the
// five icon rows of the editor's tile screen).
inline constexpr int kIcons = 3;  // 1 start, 2 enemy, 3 exit
inline constexpr int kFirstForegroundTile = 90;

struct SampleLevel {
  int slot = 0;
  std::string name;
  std::uint16_t width = 0, height = 0;
  std::array<std::vector<std::uint16_t>, 3> planes;  // background, foreground, info
};

// The levels, in slot order.
std::vector<SampleLevel> SampleLevels();

// A tile's bytes as the archive holds them unpacked: four EGA bit planes (blue, green, red,
// intensity) of 16 rows of 2 bytes, the leftmost pixel in the high bit; a masked tile has its
// mask plane first (a set bit lets the background through).
struct SampleTiles {
  std::vector<kit::Bytes> tiles;   // unmasked tile t
  std::vector<kit::Bytes> masked;  // masked tile m; empty where nothing is drawn
};
SampleTiles DrawnTiles();

struct SampleFile {
  std::string name;
  kit::Bytes bytes;
};

// Every file of the sample game's folder.
std::vector<SampleFile> SampleGameFiles();

// Writes them into `folder` (created when missing; empty = the current folder).
void WriteSampleGame(const std::string& folder);

}  // namespace zunder3::sample
