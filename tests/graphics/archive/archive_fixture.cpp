/*
 * Builds made-up graphics archives, executables and pictures in memory for tests. Pictures come
 * from a seeded generator, are turned into bit planes and size tables, and are laid out as a list
 * of chunks in a fixed order. BuildArchive packs such a list into graph, headers and dictionary,
 * and BuildExecutable embeds a header and dictionaries in filler. MakeSyntheticEpisode keeps the
 * source pictures and the chunk numbers where classes start beside the chunks, while
 * MakeLargeArchive returns the chunks alone. Random content depends only on the seeds, so equal
 * arguments give equal bytes.
 */
#include "tests/graphics/archive/archive_fixture.h"

#include <algorithm>
#include <deque>
#include <queue>
#include <stdexcept>
#include <tuple>

#include "shared/huffman.h"

namespace vexilo::test {

namespace {

// References in the code tree: 0..255 leaves, 256 + n the n-th internal node made.
constexpr int kLeaves = 256;

// A linear congruential generator in wrapping 32-bit arithmetic, so a seed gives the same sequence
// on any platform. Next drops the low eight bits, which have short periods in such a generator,
// and returns 24 bits. Below needs n above zero.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint32_t state_;
};

void AppendU16(kit::Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

HuffmanCode BuildHuffmanCode(const kit::Bytes& sample) {
  std::array<std::uint64_t, kLeaves> counts{};
  for (std::uint8_t b : sample) ++counts[b];

  // Merge the two lightest items until one tree is left; ties go to the older item.
  using Item = std::tuple<std::uint64_t, int, int>;  // weight, age, reference
  // std::greater makes this a min-heap. No two ages are equal, so the order is fully determined
  // and the tree does not depend on the library's heap.
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  int age = 0;
  // Byte values that the sample lacks enter too, with weight 1. HuffmanEncode then has a code for
  // any byte, and 256 leaves give exactly 255 internal nodes, as the table needs.
  for (int b = 0; b < kLeaves; ++b) heap.emplace(counts[static_cast<std::size_t>(b)] + 1, age++, b);
  std::vector<std::array<int, 2>> internal;
  while (heap.size() > 1) {
    auto [wa, aa, ra] = heap.top();
    heap.pop();
    auto [wb, ab, rb] = heap.top();
    heap.pop();
    (void)aa;
    (void)ab;
    internal.push_back({ra, rb});
    heap.emplace(wa + wb, age++, kLeaves + static_cast<int>(internal.size()) - 1);
  }
  const int root = std::get<2>(heap.top()) - kLeaves;
  // The games' root has node 253 as its 1-child: keep a leaf, if any, on the 0 side.
  if (internal[static_cast<std::size_t>(root)][1] < kLeaves)
    std::swap(internal[static_cast<std::size_t>(root)][0], internal[static_cast<std::size_t>(root)][1]);

  // Number the internal nodes breadth first from 254 down, 1-children before 0-children.
  std::vector<int> number(internal.size(), -1);
  // The root gets 254. With 256 leaves it cannot have two leaf children, so after the swap above
  // its 1-child is internal, comes next in the queue and gets 253.
  std::deque<int> queue{root};
  int next = 254;
  while (!queue.empty()) {
    int n = queue.front();
    queue.pop_front();
    number[static_cast<std::size_t>(n)] = next--;
    for (int side : {1, 0}) {
      int child = internal[static_cast<std::size_t>(n)][static_cast<std::size_t>(side)];
      if (child >= kLeaves) queue.push_back(child - kLeaves);
    }
  }

  HuffmanCode code;
  std::vector<std::array<std::uint16_t, 2>> nodes(255);
  for (std::size_t n = 0; n < internal.size(); ++n)
    for (int side = 0; side < 2; ++side) {
      // References count nodes in the order they were made, so they are translated through number.
      // An entry below 256 is a byte value and 256 + n is node n: the root's 1-child is stored as
      // 509, bytes FD 01.
      int child = internal[n][static_cast<std::size_t>(side)];
      nodes[static_cast<std::size_t>(number[n])][static_cast<std::size_t>(side)] = static_cast<std::uint16_t>(
          child < kLeaves ? child : 256 + number[static_cast<std::size_t>(child - kLeaves)]);
    }
  for (const auto& node : nodes) {
    AppendU16(code.dictionary, node[0]);
    AppendU16(code.dictionary, node[1]);
  }
  // Codes: the path from the root to each leaf.
  struct Step {
    int node;
    std::vector<bool> path;
  };
  std::vector<Step> stack{{root, {}}};
  while (!stack.empty()) {
    Step s = std::move(stack.back());
    stack.pop_back();
    for (int side = 0; side < 2; ++side) {
      int child = internal[static_cast<std::size_t>(s.node)][static_cast<std::size_t>(side)];
      std::vector<bool> path = s.path;
      path.push_back(side == 1);
      if (child < kLeaves)
        code.codes[static_cast<std::size_t>(child)] = path;
      else
        stack.push_back({child - kLeaves, path});
    }
  }
  return code;
}

kit::Bytes HuffmanEncode(const HuffmanCode& code, const kit::Bytes& data) {
  kit::Bytes out;
  std::size_t bit = 0;
  for (std::uint8_t b : data) {
    // Bits fill each byte from the lowest up: a code 1, 0, 1 at the start gives 0x05. The unused
    // high bits of the last byte stay zero and look like code bits, so a reader has to know the
    // decoded length.
    for (bool one : code.codes[b]) {
      if (bit % 8 == 0) out.push_back(0);
      if (one) out.back() |= static_cast<std::uint8_t>(1u << (bit % 8));
      ++bit;
    }
  }
  return out;
}

BuiltArchive BuildArchive(const std::vector<FixtureChunk>& chunks, bool identity) {
  kit::Bytes all;
  for (const auto& c : chunks) all.insert(all.end(), c.data.begin(), c.data.end());
  HuffmanCode code;
  if (identity) {
    code.dictionary = kit::IdentityDictionaryBytes();
  } else {
    code = BuildHuffmanCode(all);
  }
  BuiltArchive a;
  a.dictionary = code.dictionary;
  // Both headers hold the same offsets, in 24 and 32 bits, and end with the graph's size. With
  // identity set, chunks of 3 explicit bytes, empty and 2 explicit bytes give 0, FFFFFF, 7 and 13,
  // since an explicit chunk has a 4-byte length in front.
  kit::ByteWriter graph, header, header4;
  for (const auto& c : chunks) {
    if (c.kind == FixtureChunk::Kind::Empty) {
      header.appendU24(0xFFFFFF);
      header4.appendU32(0xFFFFFFFF);
      continue;
    }
    // Taken before the length is written, so the offset of an explicit chunk points at its length.
    header.appendU24(static_cast<std::uint32_t>(graph.size()));
    header4.appendU32(static_cast<std::uint32_t>(graph.size()));
    if (c.kind == FixtureChunk::Kind::Explicit) graph.appendU32(static_cast<std::uint32_t>(c.data.size()));
    graph.appendBytes(identity ? c.data : HuffmanEncode(code, c.data));
  }
  header.appendU24(static_cast<std::uint32_t>(graph.size()));
  header4.appendU32(static_cast<std::uint32_t>(graph.size()));
  a.graph = graph.take();
  a.header = header.take();
  a.header4 = header4.take();
  return a;
}

kit::Bytes BuildExecutable(const kit::Bytes& header, const std::vector<kit::Bytes>& dictionaries) {
  constexpr std::uint8_t kFiller = 0xCC;
  kit::Bytes exe{'M', 'Z'};
  exe.resize(3000, kFiller);
  exe.insert(exe.end(), header.begin(), header.end());
  std::size_t at = 6000;
  for (const auto& d : dictionaries) {
    // The first dictionary starts at 6000, or 500 bytes past the header if that is further; later
    // ones start 1000 bytes after the four zeros before them. With a 300-byte header and 1020-byte
    // dictionaries, the first two start at 6000 and 8024.
    at = std::max(at, exe.size() + 500);
    exe.resize(at, kFiller);
    exe.insert(exe.end(), d.begin(), d.end());
    exe.insert(exe.end(), 4, 0);
    at = exe.size() + 1000;
  }
  exe.resize(exe.size() + 1000, kFiller);
  return exe;
}

kit::Bytes ZeroDictionary() {
  kit::Bytes d(kit::HuffmanDictionary::kBytes, 0);
  // The root's 1-child becomes 0x01FD = 256 + 253, the same entry that BuildHuffmanCode produces.
  // The other entries stay zero, so any path ends at byte 0.
  d[254 * 4 + 2] = 0xFD;
  d[254 * 4 + 3] = 0x01;
  return d;
}

Picture RandomPicture(std::size_t width, std::size_t height, bool masked, std::uint32_t seed) {
  Random r(seed);
  Picture p{width, height, std::vector<std::uint8_t>(width * height)};
  for (auto& px : p.pixels) {
    px = static_cast<std::uint8_t>(r.Below(16));
    // The mask bit takes a second draw per pixel, so one seed gives different colours with and
    // without a mask.
    if (masked && r.Below(4) == 0) px |= 16;
  }
  return p;
}

kit::Bytes PicturePlanes(const Picture& picture, bool masked) {
  // The width has to be a multiple of 8, or the pixels left over at the right are dropped. A 16 by
  // 8 picture takes 2 * 8 * 4 = 64 bytes, or 80 with the mask plane.
  const std::size_t rowBytes = picture.width / 8;
  kit::Bytes out;
  std::vector<int> order = masked ? std::vector<int>{4, 0, 1, 2, 3} : std::vector<int>{0, 1, 2, 3};
  for (int bit : order) {
    for (std::size_t y = 0; y < picture.height; ++y)
      for (std::size_t xb = 0; xb < rowBytes; ++xb) {
        std::uint8_t byte = 0;
        // The leftmost pixel goes into the top bit: value 17 at x = 0 sets 0x80 in the mask plane
        // and in plane 0.
        for (std::size_t i = 0; i < 8; ++i)
          if ((picture.at(xb * 8 + i, y) >> bit) & 1) byte |= static_cast<std::uint8_t>(0x80u >> i);
        out.push_back(byte);
      }
  }
  return out;
}

namespace {

kit::Bytes FontChunk(std::uint16_t height, std::uint32_t seed) {
  Random r(seed);
  kit::Bytes f;
  AppendU16(f, height);
  // Glyphs 0..31 are empty; glyph 32 on start at offset 770, one byte per row.
  std::vector<std::uint8_t> widths(256, 0);
  // 770 is 2 bytes of height, 512 of offsets and 256 of widths. With height 10 the glyphs start at
  // 770, 780 and so on, and the chunk ends at 770 + 224 * 10 = 3010.
  std::uint32_t offset = 770;
  for (int g = 0; g < 256; ++g) {
    if (g < 32) {
      AppendU16(f, 0);
      continue;
    }
    AppendU16(f, offset);
    widths[static_cast<std::size_t>(g)] = static_cast<std::uint8_t>(1 + r.Below(8));
    offset += height;
  }
  f.insert(f.end(), widths.begin(), widths.end());
  for (std::uint32_t i = 770; i < offset; ++i) f.push_back(static_cast<std::uint8_t>(r.Next()));
  return f;
}

kit::Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  // n has to be at least 2, since the first two bytes are overwritten below.
  Random r(seed);
  kit::Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(r.Next());
  // Not a text, not a terminator picture.
  b[0] = 0x41;
  b[1] = 0x42;
  return b;
}

kit::Bytes Text(const std::string& s) { return kit::Bytes(s.begin(), s.end()); }

kit::Bytes TerminatorChunk(std::size_t width, const std::vector<TerminatorLine>& lines) {
  kit::Bytes c;
  AppendU16(c, 200);
  AppendU16(c, static_cast<std::uint32_t>(width));
  // 404 is the 4 bytes above plus 200 two-byte offsets, so lines has to hold exactly 200 entries.
  // A first line of three runs puts the second at 410.
  std::uint32_t offset = 404;
  for (const auto& l : lines) {
    AppendU16(c, offset);
    offset += static_cast<std::uint32_t>(2 * l.runs.size());
  }
  for (const auto& l : lines)
    for (std::uint16_t run : l.runs) AppendU16(c, run);
  return c;
}

kit::Bytes DosScreen(bool withHeader, std::uint32_t seed) {
  kit::Bytes s;
  if (withHeader) {
    s.push_back(0xFD);
    AppendU16(s, 0xB800);
    AppendU16(s, 0);
    // Has to match the number of bytes that follow; the whole chunk is then 7 + 4000 + 1 = 4008
    // bytes.
    AppendU16(s, 4000);
  }
  kit::Bytes text = RandomBytes(4000, seed);
  s.insert(s.end(), text.begin(), text.end());
  if (withHeader) s.push_back(0x1A);
  return s;
}

kit::Bytes PictureTable(const std::vector<Picture>& pictures) {
  kit::Bytes t;
  for (const auto& p : pictures) {
    AppendU16(t, static_cast<std::uint32_t>(p.width / 8));
    AppendU16(t, static_cast<std::uint32_t>(p.height));
  }
  return t;
}

kit::Bytes SpriteTable(const std::vector<FixtureSprite>& sprites) {
  kit::Bytes t;
  for (const auto& s : sprites) {
    AppendU16(t, static_cast<std::uint32_t>(s.picture.width / 8));
    AppendU16(t, static_cast<std::uint32_t>(s.picture.height));
    // Negative values are stored in two's complement: -128 becomes 0xFF80, bytes 80 FF. One sprite
    // takes 18 bytes.
    for (std::int16_t v : {s.originX, s.originY, s.left, s.top, s.right, s.bottom, s.shifts})
      AppendU16(t, static_cast<std::uint16_t>(v));
  }
  return t;
}

kit::Bytes TileSet(const std::vector<Picture>& tiles, bool masked) {
  kit::Bytes all;
  for (const auto& t : tiles) {
    kit::Bytes planes = PicturePlanes(t, masked);
    all.insert(all.end(), planes.begin(), planes.end());
  }
  return all;
}

// Tables, fonts, bitmaps, sprites and 8x8 tiles: the explicit chunks before the tiles.
void AddPictureClasses(SyntheticEpisode& e, std::vector<FixtureChunk>& chunks, bool withMasked) {
  // Each start is the chunk count just before its class is added, so the order of these steps
  // decides the numbering. In the small episode with masked bitmaps, fonts start at 3, bitmaps at
  // 5, masked bitmaps at 8, sprites at 10 and 8x8 tiles at 13.
  chunks.push_back(Explicit(PictureTable(e.bitmaps)));
  if (withMasked) chunks.push_back(Explicit(PictureTable(e.maskedBitmaps)));
  chunks.push_back(Explicit(SpriteTable(e.sprites)));
  e.fontsStart = static_cast<int>(chunks.size());
  chunks.push_back(Explicit(FontChunk(10, 1)));
  chunks.push_back(Explicit(FontChunk(8, 2)));
  e.bitmapsStart = static_cast<int>(chunks.size());
  for (const auto& p : e.bitmaps) chunks.push_back(Explicit(PicturePlanes(p, false)));
  e.maskedStart = static_cast<int>(chunks.size());
  for (const auto& p : e.maskedBitmaps) chunks.push_back(Explicit(PicturePlanes(p, true)));
  e.spritesStart = static_cast<int>(chunks.size());
  for (const auto& s : e.sprites) chunks.push_back(Explicit(PicturePlanes(s.picture, true)));
  e.tile8Start = static_cast<int>(chunks.size());
  chunks.push_back(Implicit(TileSet(e.tiles8, false)));
  chunks.push_back(Implicit(TileSet(e.maskedTiles8, true)));
}

void AddTiles16(SyntheticEpisode& e, std::vector<FixtureChunk>& chunks) {
  // A missing tile still takes a chunk, so that tile i stays at the start of its class plus i.
  for (const auto& t : e.tiles16) chunks.push_back(t ? Implicit(PicturePlanes(*t, false)) : EmptyChunk());
  e.masked16Start = static_cast<int>(chunks.size());
  for (const auto& t : e.maskedTiles16) chunks.push_back(t ? Implicit(PicturePlanes(*t, true)) : EmptyChunk());
}

}  // namespace

SyntheticEpisode MakeSyntheticEpisode(bool maskedBitmaps) {
  SyntheticEpisode e;
  e.bitmaps = {RandomPicture(16, 8, false, 10), RandomPicture(8, 4, false, 11), RandomPicture(24, 2, false, 12)};
  if (maskedBitmaps) e.maskedBitmaps = {RandomPicture(16, 6, true, 20), RandomPicture(8, 3, true, 21)};
  // Origins and boxes in game units (16 per pixel): a box drawn with origin (16, -8); a box
  // reaching outside the picture, its values rounded toward zero; a box one pixel wide at the
  // rightmost column.
  e.sprites = {
      {RandomPicture(16, 10, true, 30), 256, -128, 32, 16, 208, 128, 4},
      {RandomPicture(8, 6, true, 31), 0, 0, -20, 0, 150, 80, 2},
      {RandomPicture(24, 4, true, 32), -48, 80, 368, 0, 368, 48, 1},
  };
  for (int i = 0; i < 20; ++i) e.tiles8.push_back(RandomPicture(8, 8, false, 100 + static_cast<std::uint32_t>(i)));
  for (int i = 0; i < 7; ++i) e.maskedTiles8.push_back(RandomPicture(8, 8, true, 200 + static_cast<std::uint32_t>(i)));
  for (int i = 0; i < 20; ++i)
    e.tiles16.push_back(i == 5 ? std::nullopt : std::optional(RandomPicture(16, 16, false, 300 + static_cast<std::uint32_t>(i))));
  for (int i = 0; i < 36; ++i) {
    // Tiles 0 and 15 stay missing. In tile 18, value 31 sets all five bits of the first 24 pixels;
    // the mask plane is written first, so the tile begins FF FF FF and a little-endian length read
    // there is at least 16777215.
    std::optional<Picture> t;
    if (i != 0 && i != 15) t = RandomPicture(16, 16, true, 400 + static_cast<std::uint32_t>(i));
    // The tile 18 places after the first stands where misc files could begin: its stated
    // length (its first four bytes) must not look like a misc chunk's.
    if (i == 18) std::fill(t->pixels.begin(), t->pixels.begin() + 24, 31);
    e.maskedTiles16.push_back(t);
  }
  e.terminatorWidth = 100;
  for (int k = 0; k < 200; ++k) {
    // The third form adds up to at most 40 + 21 + 30 = 91, so those lines stop short of the width
    // of 100.
    TerminatorLine l;
    if (k == 0)
      l.runs = {90, 20, 0xFFFF};  // runs past the width are cut
    else if (k == 1)
      l.runs = {100, 0xFFFF};  // all black
    else  // every line starts black, as an import requires
      l.runs = {static_cast<std::uint16_t>(1 + k % 40), static_cast<std::uint16_t>(15 + k % 7), 30, 0xFFFF};
    e.terminator.push_back(l);
  }

  // The picture lists have to be complete by now, since tables and chunks are made from them as
  // they stand.
  AddPictureClasses(e, e.chunks, maskedBitmaps);
  AddTiles16(e, e.chunks);
  e.miscStart = static_cast<int>(e.chunks.size());
  e.chunks.push_back(Explicit(Text("^PThe end.\r\n^E\r\n")));
  e.chunks.push_back(Explicit(RandomBytes(66000, 500)));  // the archive passes 64 KB
  e.chunks.push_back(Explicit(DosScreen(true, 501)));
  e.chunks.push_back(Explicit(DosScreen(false, 502)));
  e.chunks.push_back(Explicit(RandomBytes(100, 503)));
  e.chunks.push_back(Explicit(TerminatorChunk(e.terminatorWidth, e.terminator)));
  e.chunks.push_back(Explicit(RandomBytes(300, 504)));
  e.chunks.push_back(Explicit(RandomBytes(900, 505)));
  e.chunks.push_back(Explicit(Text("\r\nA second text.\r\n")));
  // One past the last chunk, not its number.
  e.last = static_cast<int>(e.chunks.size());
  return e;
}

std::vector<FixtureChunk> MakeLargeArchive() {
  // Only carries the lists here; the start numbers set in it are dropped on return. The result has
  // 3995 chunks: 2207 before the 16x16 tiles, 1768 for those tiles and 20 after them.
  SyntheticEpisode e;
  for (int i = 0; i < 1200; ++i) e.bitmaps.push_back(RandomPicture(32, 16, false, 1000 + static_cast<std::uint32_t>(i)));
  for (int i = 0; i < 300; ++i) e.maskedBitmaps.push_back(RandomPicture(32, 16, true, 3000 + static_cast<std::uint32_t>(i)));
  for (int i = 0; i < 700; ++i)
    e.sprites.push_back({RandomPicture(32, 24, true, 4000 + static_cast<std::uint32_t>(i)), 16, -32, 16, 16, 400, 300, 4});
  for (int i = 0; i < 104; ++i) e.tiles8.push_back(RandomPicture(8, 8, false, 6000 + static_cast<std::uint32_t>(i)));
  for (int i = 0; i < 12; ++i) e.maskedTiles8.push_back(RandomPicture(8, 8, true, 6200 + static_cast<std::uint32_t>(i)));
  for (int i = 0; i < 1300; ++i) e.tiles16.push_back(RandomPicture(16, 16, false, 7000 + static_cast<std::uint32_t>(i)));
  for (int i = 0; i < 468; ++i)
    e.maskedTiles16.push_back(i == 0 ? std::nullopt : std::optional(RandomPicture(16, 16, true, 9000 + static_cast<std::uint32_t>(i))));
  std::vector<FixtureChunk> chunks;
  AddPictureClasses(e, chunks, true);
  AddTiles16(e, chunks);
  chunks.push_back(Explicit(Text("^PA text of the game.\r\n")));
  for (int i = 0; i < 19; ++i) chunks.push_back(Explicit(RandomBytes(3000, 9900 + static_cast<std::uint32_t>(i))));
  return chunks;
}

}  // namespace vexilo::test
