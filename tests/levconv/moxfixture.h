#pragma once
// Generated MOX games for the level converter's tests: a real Huffman code built from byte
// frequencies, a MOXY.EXE holding the map directory, the dictionaries and the graphics header
// at their fixed places, and a GAMEMAPS.MOX holding the packed levels.

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "levconv/mapdirectory.h"
#include "levconv/sample/huffman_code.h"
#include "mapedit/core/records.h"
#include "shared/bytes.h"
#include "shared/rlew.h"
#include "tests/mapedit/core/map_generators.h"

namespace zunder3::test {

// The Huffman code of a game is fitted to its data with the sample game's builder, so that
// the map dictionary is far from the identity and codes cross byte boundaries.
using sample::HuffmanCode;

// The RLEW form of a plane as the editor stores it: the size word, then the RLEW words.
inline kit::Bytes StoredPlane(const std::vector<std::uint16_t>& words) {
  kit::ByteWriter w;
  w.appendU16(static_cast<std::uint32_t>(words.size() * 2));
  w.appendBytes(kit::RLEWCompress(words, 0xABCD));
  return w.take();
}

struct Level {
  int number = 0;
  std::uint16_t width = 0, height = 0;
  std::string name;
  std::array<std::vector<std::uint16_t>, 3> planes;  // background, foreground, info
  std::array<kit::Bytes, 3> stored;                  // their RLEW forms

  // The record's last 20 bytes: width, height, name.
  kit::Bytes Tail() const {
    qor5::MapHeaderRecord r;
    r.width = width;
    r.height = height;
    r.SetName(name);
    kit::ByteWriter w;
    r.AppendTo(w);
    return kit::Bytes(w.bytes().begin() + 18, w.bytes().end());
  }
};

inline Level MakeLevel(int number, std::uint16_t width, std::uint16_t height, std::uint32_t seed) {
  Level l;
  l.number = number;
  l.width = width;
  l.height = height;
  l.name = "Level " + std::to_string(number);
  std::mt19937 rng(seed);
  l.planes[0] = qor5::test::MapLikePlane(width, height, seed);
  std::size_t cells = std::size_t{width} * height;
  l.planes[1].assign(cells, 0);
  l.planes[2].assign(cells, 0);
  for (std::size_t i = 0; i < cells; ++i) {
    if (rng() % 9 == 0) l.planes[1][i] = static_cast<std::uint16_t>(1 + rng() % 40);
    if (rng() % 23 == 0) l.planes[2][i] = static_cast<std::uint16_t>(rng() % 5 == 0 ? 0xABCD : 1 + rng() % 30);
  }
  for (std::size_t j = 0; j < 3; ++j) l.stored[j] = StoredPlane(l.planes[j]);
  return l;
}

// Levels of several sizes in the given slots.
inline std::vector<Level> MakeLevels(const std::vector<int>& numbers) {
  std::vector<Level> levels;
  for (int n : numbers) {
    auto w = static_cast<std::uint16_t>(8 + (n * 7) % 40);
    auto h = static_cast<std::uint16_t>(5 + (n * 3) % 30);
    levels.push_back(MakeLevel(n, w, h, 1000u + static_cast<std::uint32_t>(n)));
  }
  return levels;
}

struct MoxGame {
  kit::Bytes executable;  // MOXY.EXE
  kit::Bytes gameMaps;    // GAMEMAPS.MOX
  HuffmanCode code;
};

inline constexpr std::size_t kExecutableSize = 190000;

// Value of graphics header entry `i` in MOXY.EXE: its top byte must be dropped in EGAHEAD.MOX.
inline std::uint32_t GraphicsHeaderEntry(std::size_t i) {
  return 0xA5000000u | static_cast<std::uint32_t>(i * 4099u % 0xFFFFFFu);
}

// The game: GAMEMAPS.MOX starts with a signature of its own, then for each level (last
// level first, so the file's order differs from the level order) its three packed planes
// with their expanded-length words, then its packed header. The directory gives missing
// levels a header length of 0, some with a stray offset.
inline MoxGame MakeMoxGame(const std::vector<Level>& levels) {
  kit::Bytes sample;
  for (const auto& l : levels)
    for (const auto& s : l.stored) sample.insert(sample.end(), s.begin(), s.end());
  MoxGame game;
  game.code = HuffmanCode::FittedTo(sample);

  kit::ByteWriter maps;
  maps.appendString("MOXMAPS!");
  MapDirectory dir;
  for (int n = 0; n < kLevels; ++n)
    if (n % 3 == 1) dir.offset[static_cast<std::size_t>(n)] = 12345 + n;  // stray, length stays 0
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    qor5::MapHeaderRecord r;
    for (std::size_t j = 0; j < 3; ++j) {
      kit::Bytes packed = game.code.Pack(it->stored[j]);
      r.planeStart[j] = static_cast<std::int32_t>(maps.size());
      r.planeLength[j] = static_cast<std::uint16_t>(packed.size() + 2);
      maps.appendU16(static_cast<std::uint32_t>(it->stored[j].size()));
      maps.appendBytes(packed);
    }
    r.width = it->width;
    r.height = it->height;
    r.SetName(it->name);
    kit::ByteWriter plainRecord;
    r.AppendTo(plainRecord);
    kit::Bytes packed = game.code.Pack(plainRecord.bytes());
    if (packed.size() > 255) throw std::logic_error("packed header too long for the fixture");
    std::size_t li = static_cast<std::size_t>(it->number);
    dir.offset[li] = static_cast<std::int32_t>(maps.size());
    dir.length[li] = static_cast<std::uint8_t>(packed.size());
    maps.appendBytes(packed);
  }
  game.gameMaps = maps.take();

  std::mt19937 rng(77);
  game.executable.resize(kExecutableSize);
  for (auto& b : game.executable) b = static_cast<std::uint8_t>(rng());
  kit::ByteWriter exe(std::move(game.executable));
  for (std::size_t i = 0; i < kGraphicsChunks; ++i) exe.putU32At(kGraphicsHeaderAt + 4 * i, GraphicsHeaderEntry(i));
  kit::Bytes directory = dir.Serialize();
  for (std::size_t i = 0; i < directory.size(); ++i) exe.putU8At(kMapDirectoryAt + i, directory[i]);
  for (std::size_t i = 0; i < game.code.dictionary.size(); ++i) exe.putU8At(kMapDictAt + i, game.code.dictionary[i]);
  game.executable = exe.take();
  return game;
}

// Bytes `from` .. `from + length` of a file.
inline kit::Bytes Slice(const kit::Bytes& data, std::size_t from, std::size_t length) {
  return kit::Bytes(data.begin() + static_cast<std::ptrdiff_t>(from),
                    data.begin() + static_cast<std::ptrdiff_t>(from + length));
}

}  // namespace zunder3::test
