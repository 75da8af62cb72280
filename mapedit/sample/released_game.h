#pragma once
// A released episode's folder, made with the kit's own writers: what `released_sample` writes
// for a modder to try `qor5 --import-game` on, and what the tests build their released games
// with. The maps are compressed into GAMEMAPS.ext with its game header as `qor5 --torvicize`
// writes them from a project of the given maps; the graphics archive EGAGRAPH.ext comes with
// its header and dictionary, as files of their own or inside the executable; the map header
// is the file MAPHEAD.ext or lies inside the executable.
//
// The executable is usually the kit's released game (released_game.asm): a DOS program that
// keeps the map header in its image, reads a map of GAMEMAPS through it in DOSBox and writes
// what it found into PLAYED.TXT, so that a modder can see that the game plays the edited map.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "mapedit/core/mapfiles.h"
#include "mapedit/core/records.h"
#include "shared/bytes.h"

namespace qor5::sample {

// --- The released game's program ---

// The program of released_game.asm as the build assembled it: its MZ header and its image.
std::span<const std::uint8_t> ReleasedGameImage();
// Where its image starts in the file, and where it keeps the maps file's name and the header.
inline constexpr std::size_t kReleasedGameModule = 32;
inline constexpr std::size_t kReleasedGameHeaderAt = kReleasedGameModule + 16;
// The file it writes what it read into.
inline constexpr char kPlayedName[] = "PLAYED.TXT";

// The program with the extension `ext` in its maps file's name and `mapHeader` (the RLEW tag
// and 100 offsets) in its image; `data` (a graphics header, a dictionary) follows the load
// module, where DOS does not load it.
kit::Bytes ReleasedGameProgram(const std::string& ext, std::span<const std::uint8_t> mapHeader,
                               std::span<const std::uint8_t> data = {});

// The game's checksum of a plane: for every cell, sum = (sum rotated left by one) + cell.
std::uint16_t PlaneChecksum(std::span<const std::uint16_t> cells);

// What the game writes into PLAYED.TXT for the map in `slot`.
std::string PlayedText(const std::string& ext, int slot, const MapData& map);

// --- The folder ---

// The graphics archive as the game's files hold it.
struct ReleasedArchive {
  kit::Bytes graph;       // EGAGRAPH
  kit::Bytes header;      // EGAHEAD, 3-byte offsets
  kit::Bytes dictionary;  // EGADICT, 1020 bytes
  std::uint16_t tiles = 0, maskedTiles = 0;  // its 16x16 tiles
};

struct GameMapSpec {
  int slot = 0;
  std::uint16_t width = 0, height = 0;
};

struct ReleasedGameSpec {
  std::string ext = "VN4";
  std::string exeName = "VORN4E.EXE";
  bool graphicsHeaderInExe = true;  // EGAHEAD inside the executable, else a file
  bool dictionaryInExe = true;      // EGADICT inside the executable, else a file
  bool mapHeaderInExe = true;       // the game header inside the executable, else MAPHEAD
  std::uint16_t planeFlags = kBackgroundPlane | kForegroundPlane | kInfoPlane;
  int tileInfoPlanes = 2, tileInfoMPlanes = 1;
  std::vector<GameMapSpec> maps = {{0, 40, 30}, {3, 64, 20}, {7, 17, 9}};
  std::map<int, std::string> names;  // of the maps by slot; "Level " and the slot else
  // The planes of each map (zeros when not given).
  std::function<void(int slot, MapData& map, std::uint16_t tiles, std::uint16_t masked)> paint;
  // The executable, given the map header's 402 bytes. Without one it is the released game's
  // program, with the map header in its image and the graphics header and dictionary after
  // its load module where they go inside.
  std::function<kit::Bytes(std::span<const std::uint8_t> mapHeader)> executable;
};

// What the folder was made of.
struct ReleasedGame {
  std::map<int, MapData> maps;  // by slot, as the source project holds them
  std::vector<kit::Bytes> tileInfo, tileInfoM;
  kit::Bytes gameMaps;    // GAMEMAPS as --torvicize wrote it
  kit::Bytes gameHeader;  // MTEMP.TMP as --torvicize wrote it
  kit::Bytes executable;
  std::vector<std::string> files;  // the names written, in order
};

// Writes the game's folder `folder` (empty: the current one, else ending in "/"): EGAGRAPH,
// GAMEMAPS, the executable and, as `spec` asks, EGAHEAD, EGADICT and MAPHEAD, under upper-case
// DOS names. The source project is made and compressed in a folder of its own in the system's
// temporary folder, which is removed again.
ReleasedGame WriteReleasedGame(const std::string& folder, const ReleasedArchive& archive, const ReleasedGameSpec& spec);

}  // namespace qor5::sample
