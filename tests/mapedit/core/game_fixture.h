#pragma once
// Released-game folders for the import tests and benchmarks, made with the kit's own writers:
// the synthetic episode's graphics archive under a Huffman code fitted to its data (header and
// dictionary as files or inside a generated executable), and GAMEMAPS with its game header as
// qor5 --torvicize writes them from a project of generated maps (the header as MAPHEAD or,
// again, inside the executable).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "mapedit/core/gamemaps.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/records.h"
#include "shared/bytes.h"
#include "shared/files.h"
#include "tests/graphics/archive/archive_fixture.h"
#include "tests/mapedit/core/map_generators.h"

namespace qor5::test {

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
  // The planes of each map (PaintGameMap when not given).
  std::function<void(int slot, MapData& map, std::uint16_t tiles, std::uint16_t masked)> paint;
  // The executable holding the map header (its 402 bytes given), when the game is not the
  // generated one with the graphics header and dictionary inside.
  std::function<kit::Bytes(std::span<const std::uint8_t> mapHeader)> executable;
  // Every misc chunk of the synthetic episode (66 KB of them take the archive past 64 KB), or
  // only its first, a short text: an archive of a few kilobytes, for the fuzzer's seed.
  bool allMiscChunks = true;
};

// What the folder was made from.
struct ReleasedGame {
  vexilo::test::SyntheticEpisode episode;
  vexilo::test::BuiltArchive archive;
  std::map<int, MapData> maps;  // by slot, as the source project holds them
  std::vector<kit::Bytes> tileInfo, tileInfoM;
  std::uint16_t tiles = 0, maskedTiles = 0;  // the episode's 16x16 tiles
  kit::Bytes gameMaps;                       // GAMEMAPS as --torvicize wrote it
  kit::Bytes gameHeader;                     // MTEMP.TMP as --torvicize wrote it
  kit::Bytes executable;
};

// Planes shaped like a level: a textured background of the tiles there are, a few masked
// tiles in the foreground, a sprinkle of info values.
inline void PaintGameMap(MapData& m, std::uint16_t tiles, std::uint16_t masked, std::uint32_t seed) {
  const auto background = TexturedMapPlane(m.record.width, m.record.height, seed);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t c = 0; c < m.record.Cells(); ++c) {
    state = state * 1664525u + 1013904223u;
    const std::uint32_t r = state >> 8;
    if (!m.planes[0].empty()) m.planes[0][c] = static_cast<std::uint16_t>(background[c] % tiles);
    if (!m.planes[1].empty()) m.planes[1][c] = static_cast<std::uint16_t>(r % 9 == 0 ? 1 + r % (masked - 1) : 0);
    if (!m.planes[2].empty()) m.planes[2][c] = static_cast<std::uint16_t>(r % 37 == 0 ? 1 + (r >> 4) % 40 : 0);
  }
}

// The game's folder `folder` (ending in "/") gets EGAGRAPH, GAMEMAPS, the executable and,
// as the game's settings ask, EGAHEAD, EGADICT and MAPHEAD; the source project is made in a
// folder "SOURCE" beside what it returns and removed again.
inline ReleasedGame MakeReleasedGame(const std::string& folder, const ReleasedGameSpec& spec) {
  ReleasedGame g;
  g.episode = vexilo::test::MakeSyntheticEpisode(true);
  if (!spec.allMiscChunks) {
    g.episode.chunks.resize(static_cast<std::size_t>(g.episode.miscStart) + 1);
    g.episode.last = g.episode.miscStart + 1;
  }
  g.archive = vexilo::test::BuildArchive(g.episode.chunks);
  g.tiles = static_cast<std::uint16_t>(g.episode.tiles16.size());
  g.maskedTiles = static_cast<std::uint16_t>(g.episode.maskedTiles16.size());

  const std::string source = folder + "SOURCE/";
  kit::CreateFolder(source);
  {
    MapProject p(spec.ext, MapProjectOptions{source, nullptr, nullptr, nullptr});
    p.CreateNew(spec.planeFlags, 2, g.tiles, g.maskedTiles, spec.tileInfoPlanes, spec.tileInfoMPlanes);
    for (std::size_t k = 0; k < p.tileInfo.size(); ++k)
      for (std::size_t i = 0; i < g.tiles; ++i) p.tileInfo[k][i] = static_cast<std::uint8_t>((i * (k + 3)) % 5);
    for (std::size_t k = 0; k < p.tileInfoM.size(); ++k)
      for (std::size_t i = 0; i < g.maskedTiles; ++i) p.tileInfoM[k][i] = static_cast<std::uint8_t>(i % 4 == 1 ? 7 : 0);
    for (const GameMapSpec& m : spec.maps) {
      p.CreateMap(m.slot, "Level " + std::to_string(m.slot), m.width, m.height);
      if (spec.paint)
        spec.paint(m.slot, p.map, g.tiles, g.maskedTiles);
      else
        PaintGameMap(p.map, g.tiles, g.maskedTiles, static_cast<std::uint32_t>(m.slot) + 11);
      p.mapModified = true;
      p.SaveMap();
      g.maps[m.slot] = p.map;
    }
    g.tileInfo = p.tileInfo;
    g.tileInfoM = p.tileInfoM;
    TorvicizeProjectFiles(p, nullptr);
  }
  g.gameMaps = kit::ReadFile(GameMapsName(spec.ext, source));
  g.gameHeader = kit::ReadFile(source + kGameHeaderTempName);
  std::filesystem::remove_all(std::filesystem::path(source));

  // The executable: the graphics header at 3000, the dictionary at 6000, the map header's
  // tag and offsets after them.
  const std::span<const std::uint8_t> block(g.gameHeader.data(), GameHeader::kOffsetsSize);
  if (spec.executable) {
    g.executable = spec.executable(block);
  } else {
    g.executable = vexilo::test::BuildExecutable(
        spec.graphicsHeaderInExe ? g.archive.header : kit::Bytes{},
        spec.dictionaryInExe ? std::vector<kit::Bytes>{g.archive.dictionary} : std::vector<kit::Bytes>{});
    if (spec.mapHeaderInExe) {
      g.executable.insert(g.executable.end(), block.begin(), block.end());
      g.executable.resize(g.executable.size() + 700, 0xCC);
    }
  }

  const std::string dotExt = "." + spec.ext;
  kit::WriteFile(folder + "EGAGRAPH" + dotExt, g.archive.graph);
  if (!spec.graphicsHeaderInExe) kit::WriteFile(folder + "EGAHEAD" + dotExt, g.archive.header);
  if (!spec.dictionaryInExe) kit::WriteFile(folder + "EGADICT" + dotExt, g.archive.dictionary);
  kit::WriteFile(GameMapsName(spec.ext, folder), g.gameMaps);
  if (!spec.mapHeaderInExe) kit::WriteFile(folder + "MAPHEAD" + dotExt, g.gameHeader);
  kit::WriteFile(folder + spec.exeName, g.executable);
  return g;
}

// Maps whose foreground uses the masked tiles from `firstForeground` (none when 0) and whose
// info plane holds every value of `info` (and zeros).
inline ReleasedGameSpec IconGame(std::uint16_t planeFlags, std::uint16_t firstForeground, std::vector<std::uint16_t> info) {
  ReleasedGameSpec spec;
  spec.graphicsHeaderInExe = spec.dictionaryInExe = false;
  spec.planeFlags = planeFlags;
  spec.paint = [=](int slot, MapData& m, std::uint16_t tiles, std::uint16_t masked) {
    for (std::size_t c = 0; c < m.record.Cells(); ++c) {
      m.planes[0][c] = static_cast<std::uint16_t>((c * 7 + static_cast<std::size_t>(slot)) % tiles);
      if (!m.planes[1].empty() && firstForeground)
        m.planes[1][c] = static_cast<std::uint16_t>(c % 3 ? 0 : firstForeground + c % (masked - firstForeground));
      if (!m.planes[2].empty()) m.planes[2][c] = c % 2 ? 0 : info[(c / 2) % info.size()];
    }
  };
  return spec;
}

// The tests' released game (dos/released_game.asm): a DOS program that reads a map of
// GAMEMAPS through the map header in its own image and writes what it found into PLAYED.TXT.
std::span<const std::uint8_t> ReleasedGameImage();
// Where its image starts in the file, and where it keeps the maps file's name and the header.
inline constexpr std::size_t kReleasedGameModule = 32;
inline constexpr std::size_t kReleasedGameHeaderAt = kReleasedGameModule + 16;
inline constexpr char kPlayedName[] = "PLAYED.TXT";

// The program with the extension `ext` in its maps file's name and `mapHeader` in its image.
inline kit::Bytes ReleasedGameProgram(const std::string& ext, std::span<const std::uint8_t> mapHeader) {
  const std::span<const std::uint8_t> image = ReleasedGameImage();
  kit::Bytes exe(image.begin(), image.end());
  const std::string name = "GAMEMAPS." + ext;
  std::fill_n(exe.begin() + kReleasedGameModule, 16, 0);
  std::copy(name.begin(), name.end(), exe.begin() + kReleasedGameModule);
  std::copy(mapHeader.begin(), mapHeader.end(), exe.begin() + kReleasedGameHeaderAt);
  return exe;
}

// The game's checksum of a plane: for every cell, sum = (sum rotated left by one) + cell.
inline std::uint16_t PlaneChecksum(std::span<const std::uint16_t> cells) {
  std::uint16_t sum = 0;
  for (std::uint16_t c : cells) sum = static_cast<std::uint16_t>(((sum << 1) | (sum >> 15)) + c);
  return sum;
}

// What the game writes into PLAYED.TXT for the map in `slot`.
inline std::string PlayedText(const std::string& ext, int slot, const MapData& map) {
  char text[16];
  std::string t = "GAMEMAPS." + ext + ", map " + std::to_string(slot) + ": \"" + map.record.Name() + "\", " +
                  std::to_string(map.record.width) + " x " + std::to_string(map.record.height) + "\r\n";
  for (std::size_t i = 0; i < kPlaneCount; ++i) {
    if (map.planes[i].empty()) {
      std::snprintf(text, sizeof text, "none");
    } else {
      std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(PlaneChecksum(map.planes[i])));
    }
    t += "plane " + std::to_string(i) + ": " + text + "\r\n";
  }
  return t;
}

// `count` maps of one size in slots 0, 1, ...: the benchmark's twenty maps of 100 x 100.
inline std::vector<GameMapSpec> LargeGameMaps(int count, std::uint16_t width, std::uint16_t height) {
  std::vector<GameMapSpec> maps;
  for (int s = 0; s < count; ++s) maps.push_back({s, width, height});
  return maps;
}

}  // namespace qor5::test
