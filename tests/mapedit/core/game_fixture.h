#pragma once
// Released-game folders for the import tests and benchmarks, made with the released game's
// writer (mapedit/sample/released_game.h) from the archive tests' synthetic episode: its
// graphics archive under a Huffman code fitted to its data (header and dictionary as files or
// inside the executable), and GAMEMAPS with its game header as qor5 --torvicize writes them
// from a project of generated maps (the header as MAPHEAD or, again, inside the executable).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "mapedit/core/gamemaps.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/records.h"
#include "mapedit/sample/released_game.h"
#include "shared/bytes.h"
#include "shared/files.h"
#include "tests/graphics/archive/archive_fixture.h"
#include "tests/mapedit/core/map_generators.h"

namespace qor5::test {

using sample::GameMapSpec;
using sample::kPlayedName;
using sample::kReleasedGameHeaderAt;
using sample::kReleasedGameModule;
using sample::PlaneChecksum;
using sample::PlayedText;
using sample::ReleasedGameProgram;

struct ReleasedGameSpec : sample::ReleasedGameSpec {
  // Every misc chunk of the synthetic episode (66 KB of them take the archive past 64 KB), or
  // only its first, a short text: an archive of a few kilobytes, for the fuzzer's seed.
  bool allMiscChunks = true;
};

// What the folder was made from.
struct ReleasedGame : sample::ReleasedGame {
  vexilo::test::SyntheticEpisode episode;
  vexilo::test::BuiltArchive archive;
  std::uint16_t tiles = 0, maskedTiles = 0;  // the episode's 16x16 tiles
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
// as the game's settings ask, EGAHEAD, EGADICT and MAPHEAD. The maps are painted by
// PaintGameMap unless the settings paint them; the executable, unless they give one, is
// filler with the graphics header at byte 3000, the dictionary at 6000 and the map header's
// tag and offsets after them, where they go inside.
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

  sample::ReleasedGameSpec layout = spec;
  if (!layout.paint)
    layout.paint = [](int slot, MapData& m, std::uint16_t tiles, std::uint16_t masked) {
      PaintGameMap(m, tiles, masked, static_cast<std::uint32_t>(slot) + 11);
    };
  if (!layout.executable)
    layout.executable = [&](std::span<const std::uint8_t> block) {
      kit::Bytes exe = vexilo::test::BuildExecutable(
          spec.graphicsHeaderInExe ? g.archive.header : kit::Bytes{},
          spec.dictionaryInExe ? std::vector<kit::Bytes>{g.archive.dictionary} : std::vector<kit::Bytes>{});
      if (spec.mapHeaderInExe) {
        exe.insert(exe.end(), block.begin(), block.end());
        exe.resize(exe.size() + 700, 0xCC);
      }
      return exe;
    };
  const sample::ReleasedArchive archive{g.archive.graph, g.archive.header, g.archive.dictionary, g.tiles,
                                        g.maskedTiles};
  static_cast<sample::ReleasedGame&>(g) = sample::WriteReleasedGame(folder, archive, layout);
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

// `count` maps of one size in slots 0, 1, ...: the benchmark's twenty maps of 100 x 100.
inline std::vector<GameMapSpec> LargeGameMaps(int count, std::uint16_t width, std::uint16_t height) {
  std::vector<GameMapSpec> maps;
  for (int s = 0; s < count; ++s) maps.push_back({s, width, height});
  return maps;
}

}  // namespace qor5::test
