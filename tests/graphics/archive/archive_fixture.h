#pragma once
// Builds graphics archives for tests and benchmarks: a real Huffman code from byte counts, the
// archive with its 3-byte header, game executables that hold dictionary and header, and a
// synthetic episode with every chunk class, described at the pixel level so that tests can
// compute the expected pictures on their own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/bytes.h"

namespace vexilo::test {

// A Huffman code as the games store it: 255 nodes, root 254, its 1-child node 253.
struct HuffmanCode {
  kit::Bytes dictionary;                       // 1020 bytes
  std::array<std::vector<bool>, 256> codes;    // bits from the root down
};
// A code fitted to the byte counts of `sample`; every byte value gets a code.
HuffmanCode BuildHuffmanCode(const kit::Bytes& sample);
// Packs the codes least-significant bit first; the last byte is padded with 0 bits.
kit::Bytes HuffmanEncode(const HuffmanCode& code, const kit::Bytes& data);

struct FixtureChunk {
  enum class Kind { Explicit, Implicit, Empty };
  Kind kind = Kind::Explicit;
  kit::Bytes data;  // decoded content
};
inline FixtureChunk Explicit(kit::Bytes data) { return {FixtureChunk::Kind::Explicit, std::move(data)}; }
inline FixtureChunk Implicit(kit::Bytes data) { return {FixtureChunk::Kind::Implicit, std::move(data)}; }
inline FixtureChunk EmptyChunk() { return {FixtureChunk::Kind::Empty, {}}; }

struct BuiltArchive {
  kit::Bytes graph;       // EGAGRAPH
  kit::Bytes header;      // EGAHEAD, 3-byte entries, FF FF FF for empty chunks
  kit::Bytes header4;     // the same with 4-byte entries
  kit::Bytes dictionary;  // EGADICT
};
// Codes every chunk with a code fitted to all chunk data (or the identity dictionary).
BuiltArchive BuildArchive(const std::vector<FixtureChunk>& chunks, bool identity = false);

// A game executable: filler, the header at offset 3000, then each dictionary (each followed
// by four zero bytes) at offsets 6000, 8000, ...
kit::Bytes BuildExecutable(const kit::Bytes& header, const std::vector<kit::Bytes>& dictionaries);
// A dictionary that passes the executable search's shape test but decodes everything to 0.
kit::Bytes ZeroDictionary();

// Pictures as colour numbers, one byte per pixel, rows top first. Masked pictures use 16..31
// for transparent pixels (bit 4 is the mask).
struct Picture {
  std::size_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t at(std::size_t x, std::size_t y) const { return pixels[y * width + x]; }
};
Picture RandomPicture(std::size_t width, std::size_t height, bool masked, std::uint32_t seed);
// Planes blue, green, red, intensity of `rows` (rows of `width` pixels), each width/8 bytes a
// row; with `masked` the mask plane (bit 4) comes first.
kit::Bytes PicturePlanes(const Picture& picture, bool masked);

struct FixtureSprite {
  Picture picture;
  std::int16_t originX = 0, originY = 0, left = 0, top = 0, right = 0, bottom = 0, shifts = 0;  // game units
};
struct TerminatorLine {
  std::vector<std::uint16_t> runs;  // black first, alternating; 0xFFFF ends the line
};

// An episode archive with every class: two fonts, unmasked bitmaps, masked bitmaps (when
// asked for), three sprites, both 8x8 tile sets, 20 unmasked 16x16 tiles with one empty entry,
// 36 masked 16x16 tiles starting with an empty entry and holding one more, and misc chunks of
// each kind (text, raw, two DOS screens, short chunks, a terminator picture).
struct SyntheticEpisode {
  std::vector<FixtureChunk> chunks;
  std::vector<Picture> bitmaps, maskedBitmaps;
  std::vector<FixtureSprite> sprites;
  std::vector<Picture> tiles8, maskedTiles8;
  std::vector<std::optional<Picture>> tiles16, maskedTiles16;  // nullopt: an empty entry
  std::vector<TerminatorLine> terminator;
  std::size_t terminatorWidth = 0;
  int fontsStart = 0, bitmapsStart = 0, maskedStart = 0, spritesStart = 0, tile8Start = 0, masked16Start = 0,
      miscStart = 0, last = 0;
};
SyntheticEpisode MakeSyntheticEpisode(bool maskedBitmaps);

// A large archive for benchmarks: about 4000 chunks and 1 MB of decoded data in every class.
std::vector<FixtureChunk> MakeLargeArchive();

}  // namespace vexilo::test
