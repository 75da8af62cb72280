#include "mapedit/sample/sample_episode.h"

#include <map>
#include <stdexcept>

#include "graphics/sample/canvas.h"
#include "graphics/sample/sample_game.h"
#include "levconv/sample/huffman_code.h"
#include "levconv/sample/mox_game.h"
#include "shared/files.h"

namespace qor5::sample {

namespace {

using vexilo::sample::Canvas;
namespace colour = vexilo::sample;

constexpr std::uint16_t kIconsPerRow = 18;
constexpr std::uint16_t kFontHeight = 8;
constexpr std::size_t kFontFirstGlyph = 770;  // after the height, 256 offsets and 256 widths

// A chunk of the archive: its bytes unpacked, and whether it is stored behind its length.
struct Chunk {
  enum class Kind { Explicit, Implicit, Empty };
  Kind kind = Kind::Empty;
  kit::Bytes data;
};
Chunk Explicit(kit::Bytes data) { return {Chunk::Kind::Explicit, std::move(data)}; }
Chunk Implicit(kit::Bytes data) { return {Chunk::Kind::Implicit, std::move(data)}; }

// A picture's EGA bit planes (blue, green, red, intensity), each a row of width / 8 bytes a
// line, the leftmost pixel in the high bit; a masked one has its mask plane first (a set bit
// lets the background through). `scale` 2 takes every second pixel.
kit::Bytes Planes(const Canvas& c, bool masked, int scale = 1) {
  const int width = c.width() / scale, height = c.height() / scale;
  const std::size_t rowBytes = static_cast<std::size_t>(width / 8), plane = rowBytes * static_cast<std::size_t>(height);
  const std::size_t first = masked ? 1 : 0;
  kit::Bytes out((first + 4) * plane, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t v = c.At(x * scale, y * scale);
      const std::size_t at = static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8);
      const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
      if (v == colour::kClear) {
        if (masked) out[at] |= bit;
        continue;
      }
      for (std::size_t p = 0; p < 4; ++p)
        if ((v >> p) & 1) out[(first + p) * plane + at] |= bit;
    }
  return out;
}

// A table of pictures: each one's width in bytes and its height.
kit::Bytes PictureTable(const std::vector<Canvas>& pictures) {
  kit::ByteWriter t;
  for (const Canvas& c : pictures) {
    t.appendU16(static_cast<std::uint32_t>(c.width() / 8));
    t.appendU16(static_cast<std::uint32_t>(c.height()));
  }
  return t.take();
}

// The kit's 5 x 7 font as a font chunk: its height, the offset and width of each character's
// glyph, and the glyphs, a byte a row (characters 0 to 31 have none).
kit::Bytes FontChunk() {
  kit::ByteWriter offsets, widths, glyphs;
  for (int ch = 0; ch < 256; ++ch) {
    if (ch < 32 || ch > 126) {
      offsets.appendU16(ch < 32 ? 0 : static_cast<std::uint32_t>(kFontFirstGlyph + glyphs.size()));
      widths.appendU8(0);
      continue;
    }
    offsets.appendU16(static_cast<std::uint32_t>(kFontFirstGlyph + glyphs.size()));
    widths.appendU8(colour::kGlyphWidth + 1);
    const colour::Glyph* g = colour::GlyphOf(static_cast<char>(ch));
    for (int r = 0; r < kFontHeight; ++r)
      glyphs.appendU8(g && r < colour::kGlyphHeight ? static_cast<std::uint8_t>(g->rows[r] << 3) : 0);
  }
  kit::ByteWriter f;
  f.appendU16(kFontHeight);
  f.appendBytes(offsets.bytes());
  f.appendBytes(widths.bytes());
  f.appendBytes(glyphs.bytes());
  return f.take();
}

// The bitmaps: the episode's title, and a strip of its scenery.
std::vector<Canvas> Bitmaps(const std::vector<Canvas>& tiles) {
  Canvas title(160, 16, colour::kBlue);
  title.Frame(0, 0, 160, 16, colour::kLightBlue);
  const std::string text = "SAMPLE EPISODE 5";
  title.Text((160 - Canvas::TextWidth(text)) / 2, 4, text, colour::kYellow);
  Canvas strip(64, 32, colour::kBlack);
  for (int i = 0; i < 4; ++i) {
    strip.Blit(tiles[0], 16 * i, 0);   // sky
    strip.Blit(tiles[2], 16 * i, 16);  // grass
  }
  return {title, strip};
}

// The level's foreground pictures, numbered for the MOX game's five icon rows, on the masked
// tiles of this episode's one row.
std::uint16_t Picture(std::uint16_t moxForeground) {
  return moxForeground == 0 ? 0
                            : static_cast<std::uint16_t>(moxForeground - zunder3::sample::kFirstForegroundTile +
                                                         kSampleFirstPicture);
}

}  // namespace

ReleasedArchive SampleArchive() {
  const std::vector<Canvas> tiles = vexilo::sample::Tiles16x16();
  const std::vector<Canvas> pictures = vexilo::sample::MaskedTiles16x16();
  const zunder3::sample::SampleTiles drawn = zunder3::sample::DrawnTiles();

  std::vector<Chunk> chunks;
  const std::vector<Canvas> bitmaps = Bitmaps(tiles);
  chunks.push_back(Explicit(PictureTable(bitmaps)));
  chunks.push_back(Explicit({}));  // no masked bitmaps
  chunks.push_back(Explicit({}));  // no sprites
  chunks.push_back(Explicit(FontChunk()));
  for (const Canvas& b : bitmaps) chunks.push_back(Explicit(Planes(b, false)));
  // The 8x8 tiles, each set in a chunk of its own: the 16x16 ones at half their size.
  kit::Bytes tiles8, masked8;
  for (const Canvas& t : tiles) {
    const kit::Bytes p = Planes(t, false, 2);
    tiles8.insert(tiles8.end(), p.begin(), p.end());
  }
  for (const Canvas& t : pictures) {
    const kit::Bytes p = Planes(t, true, 2);
    masked8.insert(masked8.end(), p.begin(), p.end());
  }
  chunks.push_back(Implicit(tiles8));
  chunks.push_back(Implicit(masked8));
  for (const kit::Bytes& t : drawn.tiles) chunks.push_back(Implicit(t));
  // The masked tiles: the first blank, the icons on the first row, the pictures from the
  // second on, up to whole rows.
  std::vector<kit::Bytes> masked(drawn.masked.begin(), drawn.masked.begin() + kSampleFirstPicture);
  masked.insert(masked.end(), drawn.masked.begin() + zunder3::sample::kFirstForegroundTile, drawn.masked.end());
  masked.resize((masked.size() + kIconsPerRow - 1) / kIconsPerRow * kIconsPerRow);
  for (const kit::Bytes& m : masked) chunks.push_back(m.empty() ? Chunk{} : Implicit(m));
  const std::string end = "^P\r\nThe end of the sample episode.\r\n^E\r\n";
  chunks.push_back(Explicit(kit::Bytes(end.begin(), end.end())));

  kit::Bytes all;
  for (const Chunk& c : chunks) all.insert(all.end(), c.data.begin(), c.data.end());
  const zunder3::sample::HuffmanCode code = zunder3::sample::HuffmanCode::FittedTo(all);
  ReleasedArchive a;
  kit::ByteWriter graph, header;
  for (const Chunk& c : chunks) {
    if (c.kind == Chunk::Kind::Empty) {
      header.appendU24(0xFFFFFF);
      continue;
    }
    header.appendU24(static_cast<std::uint32_t>(graph.size()));
    if (c.kind == Chunk::Kind::Explicit) graph.appendU32(static_cast<std::uint32_t>(c.data.size()));
    graph.appendBytes(code.Pack(c.data));
  }
  header.appendU24(static_cast<std::uint32_t>(graph.size()));
  a.graph = graph.take();
  a.header = header.take();
  a.dictionary = code.dictionary;
  a.tiles = static_cast<std::uint16_t>(drawn.tiles.size());
  a.maskedTiles = static_cast<std::uint16_t>(masked.size());
  return a;
}

ReleasedGameSpec SampleEpisodeSpec() {
  ReleasedGameSpec spec;
  spec.ext = kSampleExt;
  spec.exeName = kSampleExecutable;
  spec.tileInfoPlanes = spec.tileInfoMPlanes = 0;
  spec.maps.clear();
  std::map<int, zunder3::sample::SampleLevel> levels;
  for (zunder3::sample::SampleLevel& l : zunder3::sample::SampleLevels()) {
    spec.maps.push_back({l.slot, l.width, l.height});
    spec.names[l.slot] = l.name;
    levels[l.slot] = std::move(l);
  }
  spec.paint = [levels](int slot, MapData& m, std::uint16_t, std::uint16_t) {
    const zunder3::sample::SampleLevel& l = levels.at(slot);
    m.planes[0] = l.planes[0];
    m.planes[1].clear();
    for (std::uint16_t v : l.planes[1]) m.planes[1].push_back(Picture(v));
    m.planes[2] = l.planes[2];
  };
  return spec;
}

ReleasedGame WriteSampleEpisode(const std::string& folder) {
  std::string f = folder;
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
  if (!f.empty()) kit::CreateFolder(f);
  return WriteReleasedGame(f, SampleArchive(), SampleEpisodeSpec());
}

}  // namespace qor5::sample
