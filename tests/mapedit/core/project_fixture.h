#pragma once
// Projects for the start-up tests: graphics archives whose tile chunks are made by the
// archive tests' builder (a Huffman code fitted to the data, or the identity dictionary, and
// FF FF FF header entries for empty chunks), with the GFXINFO that describes them.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mapedit/core/records.h"
#include "mapedit/core/tile_install.h"
#include "shared/bytes.h"
#include "shared/files.h"
#include "tests/graphics/archive/archive_fixture.h"

namespace qor5::test {

// Tile bytes with an uneven spread of values, so that a fitted code packs them unevenly.
inline kit::Bytes TilePattern(std::size_t bytes, std::uint32_t seed) {
  static constexpr std::uint8_t kValues[16] = {0, 0, 0, 0, 0xFF, 0xFF, 0x0F, 0xF0, 0x11, 0x3C, 0, 0x81, 0xAA, 0, 7, 0x55};
  kit::Bytes tile(bytes);
  std::uint32_t state = seed * 2654435761u + 7;
  for (auto& b : tile) {
    state = state * 1664525u + 1013904223u;
    b = kValues[(state >> 24) % 16];
  }
  return tile;
}

// An archive of `lead` other chunks, the unmasked tiles, the masked tiles and one chunk
// after them; the tiles are of one size and one family.
struct TileArchive {
  int tileSize = 2;
  int family = kEgaFamily;
  std::vector<std::optional<kit::Bytes>> tiles, masked;  // nullopt: an empty chunk
  GfxInfo gfx;
  bool identity = false;
  vexilo::test::HuffmanCode code;
  vexilo::test::BuiltArchive built;

  // The tile bytes in table order (unmasked, then masked).
  std::optional<kit::Bytes> Tile(std::size_t t) const { return t < tiles.size() ? tiles[t] : masked[t - tiles.size()]; }
  std::size_t Count() const { return tiles.size() + masked.size(); }
  // How many bytes the tile is packed into, found by coding it on its own.
  std::size_t PackedSize(std::size_t t) const {
    const auto tile = Tile(t);
    if (!tile) return 0;
    return identity ? tile->size() : vexilo::test::HuffmanEncode(code, *tile).size();
  }
};

inline TileArchive MakeTileArchive(int tileSize, int family, std::size_t tiles, std::size_t masked,
                                   const std::set<std::size_t>& empty = {}, bool identity = false, int lead = 3,
                                   std::uint32_t seed = 1) {
  using vexilo::test::FixtureChunk;
  TileArchive a;
  a.tileSize = tileSize;
  a.family = family;
  a.identity = identity;
  std::vector<FixtureChunk> chunks;
  for (int i = 0; i < lead; ++i) chunks.push_back(vexilo::test::Explicit(TilePattern(40 + 10 * i, seed + 900 + i)));
  for (std::size_t t = 0; t < tiles + masked; ++t) {
    const bool isMasked = t >= tiles;
    auto& list = isMasked ? a.masked : a.tiles;
    if (empty.count(t)) {
      list.push_back(std::nullopt);
      chunks.push_back(vexilo::test::EmptyChunk());
      continue;
    }
    kit::Bytes tile = TilePattern(TileByteSize(family, tileSize, isMasked), seed + static_cast<std::uint32_t>(t));
    list.push_back(tile);
    chunks.push_back(vexilo::test::Implicit(tile));
  }
  chunks.push_back(vexilo::test::Explicit(TilePattern(64, seed + 999)));
  a.built = vexilo::test::BuildArchive(chunks, identity);
  // The builder fits its code to all chunk data in order; the same code packs a tile alone.
  kit::Bytes all;
  for (const auto& c : chunks) all.insert(all.end(), c.data.begin(), c.data.end());
  if (!identity) a.code = vexilo::test::BuildHuffmanCode(all);
  const std::size_t size = static_cast<std::size_t>(tileSize - 1);
  a.gfx.tiles[size] = static_cast<std::uint16_t>(tiles);
  a.gfx.maskedTiles[size] = static_cast<std::uint16_t>(masked);
  a.gfx.firstTile[size] = static_cast<std::uint16_t>(lead);
  a.gfx.firstMaskedTile[size] = static_cast<std::uint16_t>(lead + static_cast<int>(tiles));
  return a;
}

// Writes the archive as letter + GAHEAD/GAGRAPH/GADICT + "." + ext, and GFXINFO + letter.
inline void WriteTileArchive(const TileArchive& a, const std::string& folder, char letter, const std::string& ext) {
  const ArchiveFileNames names = ArchiveFileNames::For(folder, letter, ext);
  kit::WriteFile(names.header, a.built.header);
  kit::WriteFile(names.graph, a.built.graph);
  kit::WriteFile(names.dictionary, a.built.dictionary);
  kit::Bytes gfx;
  a.gfx.WriteInto(gfx);
  kit::WriteFile(folder + "GFXINFO" + std::string(1, letter) + "." + ext, gfx);
}

}  // namespace qor5::test
