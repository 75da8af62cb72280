/*
 * Builds small but complete games in memory, each as the bytes of its files together with the
 * pictures, sprites and fonts an export of those bytes should show. Pictures come from fixed
 * seeds, are split into bit planes, laid out one after another, packed where the episode packs
 * them, and stored by file name. The layout step comes before the header is written, because it
 * yields the plane sizes and offsets that the header records. Each episode has its own header
 * positions, so a change to one builder does not carry over to the others. There is no shared
 * state, and the same call gives the same game.
 */
#include "tests/graphics/procedures/own_files_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "shared/huffman.h"

namespace vexilo::test {

namespace {

// A linear congruential generator whose unsigned arithmetic wraps at 32 bits, so a seed gives the
// same sequence on every platform.
class Random {
 public:
  // Callers pass neighbouring seeds, such as one per tile; the multiplication spreads them out so
  // that their sequences do not start close together.
  explicit Random(std::uint32_t seed) : state_(seed * 2246822519u + 374761393u) {}
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat quickly, the lowest one simply alternating, so eight
    // are dropped. Results are below 2^24.
    return state_ >> 8;
  }
  // `n` must not be zero.
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint32_t state_;
};

// Stores the low 16 bits, low byte first, and grows the buffer with zeros when it is too short.
// Passing `b.size()` as the position therefore appends.
void PutU16(kit::Bytes& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(kit::Bytes& b, std::size_t at, std::uint32_t v) {
  PutU16(b, at, v & 0xFFFF);
  PutU16(b, at + 2, v >> 16);
}
// Reserves `room` bytes and cuts longer text. Text that fills the room gets no ending zero:
// LONGNAME in 8 bytes is stored without one. Bytes already present behind a shorter text are not
// cleared.
void PutText(kit::Bytes& b, std::size_t at, const std::string& text, std::size_t room) {
  if (b.size() < at + room) b.resize(at + room, 0);
  std::copy_n(text.begin(), std::min(text.size(), room), b.begin() + static_cast<std::ptrdiff_t>(at));
}
// `to` and `from` must be different buffers, since a vector may not insert a range of itself.
void Append(kit::Bytes& to, const kit::Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

std::string Ext(int episode) {
  switch (episode) {
    case 1: return "VN1";
    case 2: return "VN2";
    case 3: return "VN3";
    case 9: return "MX2";
    case 10: return "QNT";
    case 11: return "OMB";
    case 12: return "MOX";
    case 13: return "FND";
    default: throw std::invalid_argument("no own-files episode");
  }
}

// How many stored units make one pixel in the episode's hit boxes and origins: 3 pixels are stored
// as 768 in episode 1, as 48 in episode 9 and as 3 in episode 10.
int Unit(int episode) {
  if (episode <= 3) return 256;
  if (episode == 10 || episode == 13) return 1;
  return 16;
}

// Planes of several pictures laid one after another in each plane.
struct PlaneSet {
  // Four colour planes and the mask as the fifth. Pictures without a mask use only the first four.
  std::array<kit::Bytes, 5> planes;
  // Returns the picture's offset, which is the same in each plane. It is taken from plane 0, so
  // all pictures of one set must be added with the same `count`.
  std::size_t Add(const Picture& p, int count) {
    const std::size_t at = planes[0].size();
    for (int k = 0; k < count; ++k) Append(planes[static_cast<std::size_t>(k)], PlaneOf(p, k));
    return at;
  }
  std::size_t size() const { return planes[0].size(); }
  // `n` must not be below the current size, or the ends of the planes are cut off.
  void PadTo(std::size_t n, int count) {
    for (int k = 0; k < count; ++k) planes[static_cast<std::size_t>(k)].resize(n, 0);
  }
  // Plane k begins at k * size() in the result, which is why the headers record a plane size.
  kit::Bytes Joined(int count) const {
    kit::Bytes out;
    for (int k = 0; k < count; ++k) Append(out, planes[static_cast<std::size_t>(k)]);
    return out;
  }
};
std::size_t Round16(std::size_t n) { return (n + 15) / 16 * 16; }

std::vector<Picture> Tiles(std::size_t count, std::size_t size, std::uint32_t seed) {
  std::vector<Picture> t;
  for (std::size_t i = 0; i < count; ++i) t.push_back(RandomPicture(size, size, false, seed + static_cast<std::uint32_t>(i)));
  return t;
}

// Each tile as its four planes one after the other (tile files).
kit::Bytes TileFile(const std::vector<Picture>& tiles) {
  // A 16x16 tile takes 4 * 32 = 128 bytes and a 32x32 tile 4 * 128 = 512. Latch planes differ:
  // there one plane of all tiles comes before the next plane.
  kit::Bytes out;
  for (const auto& t : tiles)
    for (int k = 0; k < 4; ++k) Append(out, PlaneOf(t, k));
  return out;
}

// Sprites with names, hit boxes and origins; one of them has a box the picture cannot show
// and one has no picture. `perFile` sprites go into each file.
std::vector<OwnSprite> MakeSprites(int episode, const std::vector<std::size_t>& perFile, std::uint32_t seed) {
  // `n` counts through all files, so sizes, names and the special cases do not start again with
  // each file.
  const int unit = Unit(episode);
  std::vector<OwnSprite> sprites;
  std::uint32_t n = 0;
  for (std::size_t f = 0; f < perFile.size(); ++f)
    for (std::size_t i = 0; i < perFile[f]; ++i, ++n) {
      OwnSprite s;
      // Widths go through 8, 16 and 24 and heights through 3 to 7. Widths stay multiples of 8
      // because PlaneOf writes whole bytes only.
      const std::size_t w = 8 * (1 + n % 3), h = 3 + n % 5;
      s.picture = RandomPicture(w, h, true, seed + n);
      s.name = "SPRITE" + std::to_string(n);
      s.file = f;
      s.left = static_cast<std::int16_t>(unit * 1);
      s.top = static_cast<std::int16_t>(unit * 0);
      s.right = static_cast<std::int16_t>(unit * static_cast<int>(w - 2));
      s.bottom = static_cast<std::int16_t>(unit * static_cast<int>(h - 1));
      // Sprites 1, 5, 9 and so on get an origin with a negative part, which tests the sign of the
      // stored 16-bit value.
      if (n % 4 == 1) {
        s.originX = static_cast<std::int16_t>(unit * 3);
        s.originY = static_cast<std::int16_t>(unit * -2);
      }
      // Sprite 2 is 24 pixels wide, so its right edge becomes 28. At 256 units a pixel that is
      // 7168, still within 16 bits.
      if (n == 2) s.right = static_cast<std::int16_t>(unit * static_cast<int>(w + 4));  // not drawable
      sprites.push_back(std::move(s));
    }
  return sprites;
}

// The sprite files and the sprite table (128 bytes a sprite) for `sprites`.
struct BuiltSprites {
  std::vector<kit::Bytes> planes;  // per file: five planes, plane size apart
  std::vector<std::size_t> planeSize;
  kit::Bytes table;
};
// Sprites are placed in list order, each in the set of its own file, while the table covers all
// files. `s.file` must be below `files`.
BuiltSprites BuildSprites(const std::vector<OwnSprite>& sprites, std::size_t files, bool pad16, std::size_t base) {
  BuiltSprites b;
  std::vector<PlaneSet> sets(files);
  kit::Bytes& table = b.table;
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const OwnSprite& s = sprites[i];
    PlaneSet& set = sets[s.file];
    // Taken before the picture is added, and counted within the file's plane without `base`. An
    // entry without a picture gets the place where the next one will start.
    const std::size_t location = set.size();
    if (s.picture.width > 0) set.Add(s.picture, 5);
    const std::size_t at = i * 128;
    table.resize(at + 128, 0);
    PutU16(table, at, static_cast<std::uint32_t>(s.picture.width / 8));
    PutU16(table, at + 2, static_cast<std::uint32_t>(s.picture.height));
    // The location is split into an offset below 16 and a count of 16-byte segments: 53 becomes 5
    // and 3.
    PutU16(table, at + 4, static_cast<std::uint32_t>(location % 16));
    PutU16(table, at + 6, static_cast<std::uint32_t>(location / 16));
    // Signed values go through 16 bits, so -2 is stored as 0xFFFE.
    PutU16(table, at + 8, static_cast<std::uint16_t>(s.left));
    PutU16(table, at + 10, static_cast<std::uint16_t>(s.top));
    PutU16(table, at + 12, static_cast<std::uint16_t>(s.right));
    PutU16(table, at + 14, static_cast<std::uint16_t>(s.bottom));
    PutText(table, at + 16, s.name, 12);
    PutU16(table, at + 28, static_cast<std::uint16_t>(s.originX));
    PutU16(table, at + 30, static_cast<std::uint16_t>(s.originY));
    // The shifted copies: one byte wider, no location.
    for (std::size_t r = 1; r < 4; ++r) {
      // An entry is four records of 32 bytes: the sprite itself and three copies of its record.
      // The table already has all 128 bytes here, so copying within it does not move its storage.
      std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(at), 32, table.begin() + static_cast<std::ptrdiff_t>(at + 32 * r));
      PutU16(table, at + 32 * r, static_cast<std::uint32_t>(s.picture.width / 8 + 1));
      PutU32(table, at + 32 * r + 4, 0);
    }
  }
  for (auto& set : sets) {
    const std::size_t size = pad16 ? Round16(set.size()) : set.size();
    set.PadTo(size, 5);
    // A base moves every sprite up in its planes: the planes start with `base` filler bytes.
    kit::Bytes joined;
    for (int k = 0; k < 5; ++k) {
      // The filler is nonzero and differs from plane to plane, so reading without the base gives
      // visibly wrong pixels.
      kit::Bytes plane(base, static_cast<std::uint8_t>(0xA0 + k));
      Append(plane, set.planes[static_cast<std::size_t>(k)]);
      Append(joined, plane);
    }
    b.planes.push_back(joined);
    // The recorded size includes the filler: 96 bytes of sprites with a base of 48 put plane k at
    // k * 144.
    b.planeSize.push_back(size + base);
  }
  return b;
}

// A fullscreen picture's four planes, each padded to `padTo` bytes.
kit::Bytes ScreenPlanes(const Picture& p, std::size_t padTo) {
  // A 320x200 picture has 40 * 200 = 8000 bytes a plane; with `padTo` 8192 the four planes make
  // 32768. The larger of the two sizes is used, so 0 means no padding and nothing is cut.
  kit::Bytes out;
  for (int k = 0; k < 4; ++k) {
    kit::Bytes plane = PlaneOf(p, k);
    plane.resize(std::max(padTo, plane.size()), 0);
    Append(out, plane);
  }
  return out;
}

kit::Bytes FeEncode(const kit::Bytes& data) {
  // An encoder of the tests' own: runs of 4..255 as packets, every 0xFE as a packet.
  kit::Bytes out;
  // The unpacked length comes first, and the packed bytes follow from offset 4.
  PutU32(out, 0, static_cast<std::uint32_t>(data.size()));
  for (std::size_t i = 0; i < data.size();) {
    std::size_t n = 1;
    while (n < 255 && i + n < data.size() && data[i + n] == data[i]) ++n;
    // A packet takes three bytes, so shorter runs gain nothing and stay plain. A plain 0xFE would
    // be read as the start of a packet, so even a single one becomes FE 01 FE. The count is one
    // byte: 300 equal bytes become packets of 255 and 45.
    if (n >= 4 || data[i] == 0xFE) {
      out.insert(out.end(), {0xFE, static_cast<std::uint8_t>(n), data[i]});
      i += n;
    } else {
      out.push_back(data[i++]);
    }
  }
  return out;
}

// VORN packing: runs of 3..130 (code n - 3), literals of up to 128 (code 127 + n).
kit::Bytes VornEncode(const kit::Bytes& data) {
  kit::Bytes out;
  PutU32(out, 0, static_cast<std::uint32_t>(data.size()));
  std::size_t i = 0;
  kit::Bytes literal;
  // Codes 128 to 255 announce 1 to 128 literal bytes, while runs use 0 to 127, so the top bit
  // tells them apart. An empty literal must write nothing, as 127 is the code of a run of 130.
  auto flush = [&] {
    if (literal.empty()) return;
    out.push_back(static_cast<std::uint8_t>(127 + literal.size()));
    Append(out, literal);
    literal.clear();
  };
  while (i < data.size()) {
    std::size_t n = 1;
    while (n < 130 && i + n < data.size() && data[i + n] == data[i]) ++n;
    if (n >= 3) {
      // The literals collected so far come before the run in the data, so they have to be written
      // first.
      flush();
      out.push_back(static_cast<std::uint8_t>(n - 3));
      out.push_back(data[i]);
      i += n;
    } else {
      literal.push_back(data[i++]);
      // 128 literals give code 255, the largest that fits in a byte.
      if (literal.size() == 128) flush();
    }
  }
  // Data that ends in literals still has them waiting here.
  flush();
  return out;
}

// The mark, the unpacked length, the dictionary and then the coded data. The code is built from
// the same bytes it encodes, so each byte value that occurs has a code.
kit::Bytes HuffFile(const kit::Bytes& plain) {
  const HuffmanCode code = BuildHuffmanCode(plain);
  kit::Bytes out = kit::ToBytes("HUFF");
  PutU32(out, 4, static_cast<std::uint32_t>(plain.size()));
  Append(out, code.dictionary);
  Append(out, HuffmanEncode(code, plain));
  return out;
}

// Entries of 16 bytes: width in bytes, height, offset and an 8-byte name. `offsets` needs one
// value per image and counts from the start of the images, not of the plane.
kit::Bytes ImageTable(const std::vector<OwnImage>& images, std::vector<std::size_t> offsets) {
  kit::Bytes t;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::size_t at = 16 * i;
    PutU16(t, at, static_cast<std::uint32_t>(images[i].picture.width / 8));
    PutU16(t, at + 2, static_cast<std::uint32_t>(images[i].picture.height));
    PutU32(t, at + 4, static_cast<std::uint32_t>(offsets[i]));
    PutText(t, at + 8, images[i].name, 8);
  }
  return t;
}

// The images take 48, 10, 0 and 20 bytes a plane, so their offsets are 0, 48, 58 and 58. The set
// covers an image without a picture and a name that fills its whole field.
std::vector<OwnImage> MakeImages(std::uint32_t seed) {
  std::vector<OwnImage> images;
  images.push_back({BandedPicture(32, 12, false, seed), "TITLE"});
  images.push_back({RandomPicture(16, 5, false, seed + 1), "KEY"});
  images.push_back({Picture{0, 0, {}}, "EMPTY"});
  images.push_back({RandomPicture(8, 20, false, seed + 2), "LONGNAME"});
  return images;
}

// Latch planes: the font, then (when given) the 16x16 tiles, then the images. Returns the
// planes and fills the positions.
struct LatchLayout {
  std::size_t fontAt = 0, tilesAt = 0, imagesAt = 0, planeSize = 0;
  std::vector<std::size_t> imageOffsets;
  kit::Bytes planes;
};
// For a latch game the 20 font tiles take 160 bytes and the 30 tiles 960, so the images start at
// 1120; their 78 bytes end at 1198 and the plane is padded to 1200. A nonzero `fontRoom` must be
// at least the font's size, because PadTo would otherwise cut it.
LatchLayout LayOutLatch(const std::vector<Picture>& font, const std::vector<Picture>& tiles,
                        const std::vector<OwnImage>& images, std::size_t fontRoom = 0) {
  LatchLayout l;
  PlaneSet set;
  for (const auto& t : font) set.Add(t, 4);
  if (fontRoom) set.PadTo(fontRoom, 4);
  l.tilesAt = set.size();
  for (const auto& t : tiles) set.Add(t, 4);
  l.imagesAt = set.size();
  for (const auto& im : images) l.imageOffsets.push_back(set.Add(im.picture, 4) - l.imagesAt);
  l.planeSize = Round16(set.size());
  set.PadTo(l.planeSize, 4);
  l.planes = set.Joined(4);
  return l;
}

}  // namespace

// Goes row by row from the top, with the leftmost pixel in the top bit. Colour 5 sets a bit in
// planes 0 and 2; bit 4 is the mask. Pixels beyond the last whole byte of a row are left out.
kit::Bytes PlaneOf(const Picture& picture, int bit) {
  kit::Bytes out;
  for (std::size_t y = 0; y < picture.height; ++y)
    for (std::size_t xb = 0; xb < picture.width / 8; ++xb) {
      std::uint8_t byte = 0;
      for (std::size_t i = 0; i < 8; ++i)
        if ((picture.at(xb * 8 + i, y) >> bit) & 1) byte |= static_cast<std::uint8_t>(0x80u >> i);
      out.push_back(byte);
    }
  return out;
}

// Fills the picture with bands of 1 to 60 pixels that run on across row ends, which gives the
// packers both runs and plain bytes to work on. With `masked`, about a third of the bands get bit
// 4 as well.
Picture BandedPicture(std::size_t width, std::size_t height, bool masked, std::uint32_t seed) {
  Random r(seed);
  Picture p{width, height, std::vector<std::uint8_t>(width * height)};
  std::size_t i = 0;
  while (i < p.pixels.size()) {
    std::uint8_t colour = static_cast<std::uint8_t>(r.Below(16));
    if (masked && r.Below(3) == 0) colour |= 16;
    const std::size_t run = 1 + r.Below(60);
    for (std::size_t k = 0; k < run && i < p.pixels.size(); ++k) p.pixels[i++] = colour;
  }
  return p;
}

// The fixed part is 2 bytes of height, 256 offsets of 2 bytes from 2 and 256 widths from 514,
// together 770. Characters without a glyph keep offset and width 0.
kit::Bytes MonoFontBytes(const MonoFont& font) {
  kit::Bytes out(770, 0);
  PutU16(out, 0, static_cast<std::uint32_t>(font.height));
  for (const MonoGlyph& g : font.glyphs) {
    // The glyph's bits start at the present end of the file, so the offset has to be taken before
    // they are appended. It must fit in 16 bits.
    PutU16(out, 2 + 2 * static_cast<std::size_t>(g.code), static_cast<std::uint32_t>(out.size()));
    out[514 + static_cast<std::size_t>(g.code)] = static_cast<std::uint8_t>(g.width);
    // A glyph 12 pixels wide takes 2 bytes a row; with 9 rows of ink and 9 of mask that is 36
    // bytes.
    const std::size_t rowBytes = (g.width + 7) / 8;
    for (const auto* bits : {&g.ink, &g.mask})
      for (std::size_t y = 0; y < font.height; ++y)
        for (std::size_t xb = 0; xb < rowBytes; ++xb) {
          std::uint8_t byte = 0;
          for (std::size_t i = 0; i < 8 && xb * 8 + i < g.width; ++i)
            if ((*bits)[y * g.width + xb * 8 + i]) byte |= static_cast<std::uint8_t>(0x80u >> i);
          out.push_back(byte);
        }
  }
  return out;
}

MonoFont MakeMonoFont(std::uint32_t seed) {
  Random r(seed);
  MonoFont f;
  f.height = 9;
  for (int code : {32, 33, 65, 66, 103, 200, 255}) {
    MonoGlyph g;
    g.code = code;
    // The fixed widths cover less than one byte, a partly used second byte and three full bytes.
    // The other glyphs get 1 to 10 pixels.
    g.width = code == 65 ? 5 : code == 66 ? 12 : code == 255 ? 24 : 1 + r.Below(10);
    for (std::size_t i = 0; i < g.width * f.height; ++i) {
      g.ink.push_back(static_cast<std::uint8_t>(r.Below(2)));
      g.mask.push_back(static_cast<std::uint8_t>(r.Below(2)));
    }
    f.glyphs.push_back(std::move(g));
  }
  return f;
}

kit::Bytes ExecutableWithFont(std::size_t size, std::size_t at, const MonoFont& font) {
  Random r(99);
  kit::Bytes exe(size);
  // The filler has no zero bytes, unlike the font's largely empty tables.
  for (auto& b : exe) b = static_cast<std::uint8_t>(1 + r.Below(255));
  const kit::Bytes f = MonoFontBytes(font);
  // A font that does not fit lengthens the file instead of being cut, so a caller that needs an
  // exact size has to check it.
  if (at + f.size() > size) exe.resize(at + f.size());
  std::copy(f.begin(), f.end(), exe.begin() + static_cast<std::ptrdiff_t>(at));
  return exe;
}

// The decoder's width for the code read when `nextFree` is its next free code.
static int LzwWidth(std::uint32_t nextFree) {
  // The width grows one code early: the 10-bit width starts when 511 is the next free code, not
  // after it has been used. It stays at 12 bits from 2047 on.
  return nextFree >= 2047 ? 12 : nextFree >= 1023 ? 11 : nextFree >= 511 ? 10 : 9;
}

namespace {
// Packs codes of varying width with the highest bit first: 0x101 in 9 bits gives the bytes 80 80,
// the last seven bits being padding.
class BitWriter {
 public:
  void Put(std::uint32_t code, int width) {
    for (int i = width - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) out_.push_back(0);
      if ((code >> i) & 1) out_.back() |= static_cast<std::uint8_t>(0x80u >> (bits_ % 8));
      ++bits_;
    }
  }
  // Moves the bytes out but leaves the bit count as it is, so nothing may be put after this.
  kit::Bytes take() { return std::move(out_); }

 private:
  kit::Bytes out_;
  std::size_t bits_ = 0;
};
}  // namespace

kit::Bytes PackLzwCodes(const std::vector<std::uint32_t>& codes) {
  BitWriter w;
  for (std::size_t j = 0; j < codes.size(); ++j) {
    // A decoder can add an entry only from its second code on, so it is one behind the encoder.
    // Before code j it has added j - 1 entries: code 253 sees 510 and takes 9 bits, code 254 sees
    // 511 and takes 10. The limit of 4096 is where the dictionary is full.
    const std::uint32_t nextFree = std::min<std::uint32_t>(4096, 258 + static_cast<std::uint32_t>(j > 0 ? j - 1 : 0));
    w.Put(codes[j], LzwWidth(nextFree));
  }
  // Six bytes are kept ahead of the codes; LzwEncode puts the unpacked length in the first four.
  kit::Bytes out(6, 0);
  Append(out, w.take());
  return out;
}

// Extends the pending string `w` while the dictionary knows it, then writes its code. AAA becomes
// 65, 258 and the end code 257. Empty input gives the end code alone.
kit::Bytes LzwEncode(const kit::Bytes& data) {
  // The dictionary by (code of the string, next byte).
  std::map<std::uint32_t, std::uint32_t> dict;
  std::uint32_t nextFree = 258;
  std::vector<std::uint32_t> codes;
  std::optional<std::uint32_t> w;
  for (std::uint8_t b : data) {
    if (!w) {
      w = b;
      continue;
    }
    const std::uint32_t key = *w << 8 | b;
    auto found = dict.find(key);
    if (found != dict.end()) {
      w = found->second;
      continue;
    }
    codes.push_back(*w);
    // Once 4096 codes exist the dictionary stays as it is and encoding goes on with it.
    if (nextFree < 4096) dict[key] = nextFree++;
    w = b;
  }
  if (w) codes.push_back(*w);
  codes.push_back(257);
  kit::Bytes out = PackLzwCodes(codes);
  PutU32(out, 0, static_cast<std::uint32_t>(data.size()));
  return out;
}

// The header is 48 bytes, followed by the image table and the sprite table; with four images the
// latter starts at 48 + 64 = 112.
OwnGame BuildLatchGame(int episode, const LatchOptions& options) {
  OwnGame g;
  g.episode = episode;
  g.extension = Ext(episode);
  const std::string ext = "." + g.extension;
  const std::uint32_t seed = static_cast<std::uint32_t>(episode) * 1000;
  g.font = Tiles(20, 8, seed + 1);          // 16 a row: a partial last row
  std::vector<Picture> latchTiles;
  if (!options.tilehead) {
    g.tiles = Tiles(30, 16, seed + 100);    // 13 a row: a partial last row
    latchTiles = g.tiles;
  }
  g.images = MakeImages(seed + 200);
  const LatchLayout l = LayOutLatch(g.font, latchTiles, g.images);

  g.sprites = MakeSprites(episode, {5}, seed + 300);
  // Has to happen before BuildSprites, so that the table entry gets width and height 0 and the
  // planes hold nothing for it.
  g.sprites[3].picture = Picture{0, 0, {}};  // an entry without a picture
  g.spriteFiles = {"EGASPRIT" + ext};
  const BuiltSprites s = BuildSprites(g.sprites, 1, true, options.spriteBase);

  kit::Bytes header(48, 0);
  const std::size_t spriteTable = 48 + 16 * g.images.size();
  PutU32(header, 0, static_cast<std::uint32_t>(l.planeSize));
  PutU32(header, 4, static_cast<std::uint32_t>(s.planeSize[0]));
  PutU32(header, 8, 48);
  PutU32(header, 12, static_cast<std::uint32_t>(spriteTable));
  PutU16(header, 16, static_cast<std::uint32_t>(g.font.size()));
  PutU32(header, 18, static_cast<std::uint32_t>(l.fontAt));
  // With TILEHEAD the latch has no tiles, and the count is that of each extra set.
  PutU16(header, 28, static_cast<std::uint32_t>(options.tilehead ? 26 : g.tiles.size()));
  PutU32(header, 30, static_cast<std::uint32_t>(l.tilesAt));
  PutU16(header, 34, static_cast<std::uint32_t>(g.images.size()));
  PutU32(header, 36, static_cast<std::uint32_t>(l.imagesAt));
  PutU16(header, 40, static_cast<std::uint32_t>(g.sprites.size()));
  PutU32(header, 42, static_cast<std::uint32_t>(options.spriteBase));
  if (options.lzw) header[46] = 1;
  // The order must match the two table offsets written above. The plane sizes in the header are
  // those before LZW packing.
  Append(header, ImageTable(g.images, l.imageOffsets));
  Append(header, s.table);
  g.files["EGAHEAD" + ext] = header;
  g.files["EGALATCH" + ext] = options.lzw ? LzwEncode(l.planes) : l.planes;
  g.files["EGASPRIT" + ext] = options.lzw ? LzwEncode(s.planes[0]) : s.planes[0];

  if (options.tilehead) {
    // Two sets; level 1 names a file that is not there, level 2 uses the first set again.
    kit::Bytes tilehead(1456, 0);
    const std::vector<std::pair<std::size_t, std::string>> slots = {
        {0, "TILES" + ext}, {1, "GONE" + ext}, {2, "TILES" + ext}, {5, "OTHER" + ext}};
    for (const auto& [level, name] : slots) PutText(tilehead, 16 * level, name, 15);
    g.files["TILEHEAD" + ext] = tilehead;
    for (const auto& [level, name] : slots) {
      // The expected line quotes the whole 15-byte field, zeros included: level 5 reads LEVEL005
      // and has OTHER.VN3 followed by six zero bytes.
      std::string bytes = name;
      bytes.resize(15, '\0');
      std::string digits = std::to_string(level);
      g.tileheadLines.push_back("LEVEL" + std::string(3 - digits.size(), '0') + digits + ": \"" + bytes + "\"");
    }
    std::uint32_t setSeed = seed + 500;
    for (const std::string name : {"TILES", "OTHER"}) {
      ExtraTileSet set{name + ext, Tiles(26, 16, setSeed)};
      setSeed += 50;
      PlaneSet planes;
      for (const auto& t : set.tiles) planes.Add(t, 4);
      kit::Bytes file(24, 0);
      PutU16(file, 0, 26);
      // 26 tiles of 32 bytes make 832 bytes a plane, and the planes start right after the 24-byte
      // header.
      PutU16(file, 4, static_cast<std::uint32_t>(planes.size()));
      PutU32(file, 14, 24);
      Append(file, planes.Joined(4));
      g.files[set.fileName] = file;
      g.extraSets.push_back(std::move(set));
    }
  }

  // Fullscreen pictures: episode 1 the end text and two previews (the second missing),
  // episodes 2 and 3 the end text, episode 10 ENDEGA.QNT unpacked.
  if (episode == 10) {
    g.screenFiles = {"ENDEGA.QNT"};
  } else {
    g.screenFiles = {"FINALE" + ext};
    if (episode == 1) g.screenFiles = {"FINALE" + ext, "PREVIEW2.VN1", "PREVIEW3.VN1"};
  }
  for (std::size_t k = 0; k < g.screenFiles.size(); ++k) {
    // The empty entry keeps `screens` in step with `screenFiles`, and no file is written for it.
    if (k == 1) {
      g.screens.push_back(std::nullopt);
      continue;
    }
    Picture p = BandedPicture(320, 200, false, seed + 700 + static_cast<std::uint32_t>(k));
    const kit::Bytes planes = ScreenPlanes(p, 8192);
    g.files[g.screenFiles[k]] = episode == 10 ? planes : VornEncode(planes);
    g.screens.push_back(std::move(p));
  }
  return g;
}

OwnGame BuildMx2Game(const Mx2Options& options) {
  OwnGame g;
  g.episode = 9;
  g.extension = "MX2";
  const std::uint32_t seed = 9000;
  g.font = Tiles(options.fontTiles, 8, seed + 1);
  g.images = MakeImages(seed + 200);
  // The latch planes give the font 248 bytes (31 tiles); the images follow at 248, so a 32nd
  // tile shows the first 8 bytes of the images.
  const std::size_t fontRoom = std::min<std::size_t>(options.fontTiles * 8, 248);
  std::vector<Picture> placed(g.font.begin(), g.font.begin() + static_cast<std::ptrdiff_t>(fontRoom / 8));
  const LatchLayout l = LayOutLatch(placed, {}, g.images, fontRoom);
  for (std::size_t t = fontRoom / 8; t < g.font.size(); ++t) {
    // What the export shows for a tile the planes do not hold.
    Picture tile{8, 8, std::vector<std::uint8_t>(64, 0)};
    for (std::size_t y = 0; y < 8; ++y)
      for (std::size_t x = 0; x < 8; ++x) {
        std::uint8_t c = 0;
        for (int k = 0; k < 4; ++k) {
          // Tile 31 starts at 248, where the images begin. A place past the end of a plane runs
          // into the next one, and past the last plane it counts as colour 0.
          const std::size_t at = k * l.planeSize + t * 8 + y;
          if (at < l.planes.size() && ((l.planes[at] >> (7 - x)) & 1)) c |= static_cast<std::uint8_t>(1 << k);
        }
        tile.pixels[y * 8 + x] = c;
      }
    // Replaces the random tile, which was never stored, with the pixels actually found at its
    // place.
    g.font[t] = tile;
  }

  g.tiles = Tiles(28, 16, seed + 100);
  kit::Bytes tiles = TileFile(g.tiles);
  // Five bytes behind the last tile, which the reader must not take for tile data.
  Append(tiles, kit::ToBytes("MsDos"));
  g.files["EGATILES.MX2"] = tiles;

  g.spriteFiles = {"S_MOXY.MX2", "S_CHUNK1.MX2", "S_CHUNK2.MX2", "S_FRANK.MX2", "S_MASTER.MX2"};
  g.sprites = MakeSprites(9, {2, 2, 3, 2, 1}, seed + 300);
  const BuiltSprites s = BuildSprites(g.sprites, 5, true, 0);
  for (std::size_t f = 0; f < 5; ++f) {
    kit::Bytes plain;
    // The plane size leads the unpacked data, and the five planes follow it.
    PutU16(plain, 0, static_cast<std::uint32_t>(s.planeSize[f]));
    Append(plain, s.planes[f]);
    g.files[g.spriteFiles[f]] = HuffFile(plain);
  }

  kit::Bytes header(64, 0);
  const std::size_t spriteTable = 64 + 16 * g.images.size();
  PutU32(header, 0, static_cast<std::uint32_t>(l.planeSize));
  PutU32(header, 8, 64);
  PutU32(header, 12, static_cast<std::uint32_t>(spriteTable));
  PutU16(header, 16, static_cast<std::uint32_t>(g.font.size()));
  PutU32(header, 18, 0);
  // The counts sit elsewhere than in a latch game: tiles at 34, images at 40 and sprites at 46.
  PutU16(header, 34, static_cast<std::uint32_t>(g.tiles.size()));
  PutU16(header, 40, static_cast<std::uint32_t>(g.images.size()));
  PutU32(header, 42, static_cast<std::uint32_t>(l.imagesAt + 8));
  PutU16(header, 46, static_cast<std::uint32_t>(g.sprites.size()));
  Append(header, ImageTable(g.images, l.imageOffsets));
  Append(header, s.table);

  g.screenFiles = {"PROGPIC.MX2", "STARPIC.MX2", "TITLE1.MX2", "TITLE2.MX2"};
  for (std::size_t k = 0; k < 4; ++k) {
    if (k == 2) {
      g.screens.push_back(std::nullopt);
      continue;
    }
    Picture p = BandedPicture(k == 0 ? 320 : 64, k == 0 ? 200 : 24, false, seed + 700 + static_cast<std::uint32_t>(k));
    // The explicit length keeps the zero as the fourth byte of the mark; width in bytes and height
    // follow at 4 and 6.
    kit::Bytes plain = kit::ToBytes(std::string("PIC\0", 4));
    PutU16(plain, 4, static_cast<std::uint32_t>(p.width / 8));
    PutU16(plain, 6, static_cast<std::uint32_t>(p.height));
    Append(plain, ScreenPlanes(p, 0));
    g.files[g.screenFiles[k]] = HuffFile(plain);
    g.screens.push_back(std::move(p));
  }
  g.intro = BandedPicture(256, 64, false, seed + 800);
  g.files["INTRO.MX2"] = FeEncode(ScreenPlanes(*g.intro, 0));

  g.monoFont = MakeMonoFont(seed + 900);
  kit::Bytes exe = ExecutableWithFont(215536, 170000, *g.monoFont);
  // ExecutableWithFont may have lengthened the file, and the positions used below belong to this
  // exact size.
  if (exe.size() != 215536) throw std::logic_error("the MX2 executable's font does not fit");
  std::copy(header.begin(), header.end(), exe.begin() + 74896);
  // Clears the rest of the header's 26192 bytes, so no filler follows the tables there. The header
  // must not be longer than that.
  std::fill(exe.begin() + 74896 + static_cast<std::ptrdiff_t>(header.size()), exe.begin() + 74896 + 26192, 0);
  std::copy(l.planes.begin(), l.planes.end(), exe.begin() + 101096);
  g.files["GLOOMIN.EXE"] = exe;
  if (!options.inExecutable) {
    g.files["EGAHEAD.MX2"] = header;
    g.files["EGALATCH.MX2"] = l.planes;
  }
  return g;
}

OwnGame BuildOmbGame() {
  OwnGame g;
  g.episode = 11;
  g.extension = "OMB";
  const std::uint32_t seed = 11000;
  g.font = Tiles(10, 8, seed + 1);
  g.fontPerRow = 1;
  const LatchLayout l = LayOutLatch(g.font, {}, {});
  g.files["EGAPLANE.OMB"] = l.planes;
  g.tiles = Tiles(14, 16, seed + 100);
  g.files["EGATILES.OMB"] = TileFile(g.tiles);

  g.spriteFiles = {"S_NINJA.OMB", "S_THUG.OMB", "S_ARCHER.OMB", "S_BATS.OMB",
                   "S_DOGS.OMB",  "S_SKEL.OMB", "S_DEMON.OMB",  "S_DRAGON.OMB"};
  g.sprites = MakeSprites(11, {2, 2, 2, 2, 2, 2, 2, 1}, seed + 300);
  const BuiltSprites s = BuildSprites(g.sprites, 8, false, 0);
  for (std::size_t f = 0; f < 8; ++f) {
    kit::Bytes plain;
    PutU16(plain, 0, static_cast<std::uint32_t>(s.planeSize[f]));
    Append(plain, s.planes[f]);
    kit::Bytes file = FeEncode(plain);
    // One byte follows the packed data and is not counted in the length at its start.
    file.push_back(0);
    g.files[g.spriteFiles[f]] = file;
  }

  kit::Bytes header(64, 0);
  PutU32(header, 0, static_cast<std::uint32_t>(l.planeSize));
  PutU32(header, 8, 64);
  // There are no images, so the sprite table starts where the image table would, right behind the
  // header.
  PutU32(header, 12, 64);
  PutU16(header, 16, static_cast<std::uint32_t>(g.font.size()));
  PutU16(header, 28, static_cast<std::uint32_t>(g.tiles.size()));
  PutU16(header, 40, static_cast<std::uint32_t>(g.sprites.size()));
  Append(header, s.table);
  g.files["EGAHEAD.OMB"] = header;

  g.screenFiles = {"ENDPIC.OMB"};
  Picture p = BandedPicture(320, 200, false, seed + 700);
  kit::Bytes plain;
  // This picture has no PIC mark: only 40 bytes of width and 200 rows come before its planes.
  PutU16(plain, 0, 40);
  PutU16(plain, 2, 200);
  Append(plain, ScreenPlanes(p, 0));
  g.files["ENDPIC.OMB"] = FeEncode(plain);
  g.screens.push_back(std::move(p));

  g.monoFont = MakeMonoFont(seed + 900);
  g.files["UMBRAL.EXE"] = ExecutableWithFont(30000, 12345, *g.monoFont);
  return g;
}

OwnGame BuildMoxyGame() {
  OwnGame g;
  g.episode = 12;
  g.extension = "MOX";
  // A 16 x 16 picture without a header, one 13 pixels wide (stored 16), one 24 x 10.
  const std::vector<std::pair<std::size_t, std::size_t>> sizes = {{16, 16}, {13, 7}, {24, 10}};
  kit::Bytes file(4 + 4 * sizes.size(), 0);
  PutU32(file, 0, static_cast<std::uint32_t>(sizes.size()));
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto [w, h] = sizes[i];
    Picture p = RandomPicture((w + 7) / 8 * 8, h, false, 12000 + static_cast<std::uint32_t>(i));
    // Recorded before anything of the picture is written. The first starts at 4 + 12 = 16 and
    // takes 128 bytes, so the second starts at 144.
    PutU32(file, 4 + 4 * i, static_cast<std::uint32_t>(file.size()));
    if (i != 0) {
      // Sizes are stored less one, so 13 by 7 is written as 12 and 6. Each call appends, as it
      // writes at the end of the file.
      PutU16(file, file.size(), static_cast<std::uint32_t>(w - 1));
      PutU16(file, file.size(), static_cast<std::uint32_t>(h - 1));
    }
    std::array<kit::Bytes, 4> planes;
    for (int k = 0; k < 4; ++k) planes[static_cast<std::size_t>(k)] = PlaneOf(p, k);
    const std::size_t rowBytes = p.width / 8;
    // The planes alternate row by row with plane 3 first, so a 24-pixel row takes four times 3
    // bytes.
    for (std::size_t y = 0; y < h; ++y)
      for (int k : {3, 0, 1, 2})
        file.insert(file.end(), planes[static_cast<std::size_t>(k)].begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                    planes[static_cast<std::size_t>(k)].begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
    g.moxy.push_back(std::move(p));
  }
  g.files["EGAMOXY.MOX"] = file;
  return g;
}

OwnGame BuildFndGame() {
  OwnGame g;
  g.episode = 13;
  g.extension = "FND";
  const std::uint32_t seed = 13000;
  g.font = Tiles(24, 8, seed + 1);
  g.images = MakeImages(seed + 200);
  const LatchLayout l = LayOutLatch(g.font, {}, g.images);
  g.files["EGAPLANE.FND"] = l.planes;
  g.bigTiles = Tiles(12, 32, seed + 100);
  g.tiles = Tiles(12, 16, seed + 150);
  g.tilesPerRow = 8;
  g.tileSheetPrefix = "MSC";
  g.files["EGABTILE.FND"] = TileFile(g.bigTiles);
  g.files["EGATILES.FND"] = TileFile(g.tiles);

  g.spriteFiles = {"S_PLAY.FND", "S_DEMO.FND"};
  g.sprites = MakeSprites(13, {3, 2}, seed + 300);
  // Both sprite files start each plane with 32 filler bytes; the header repeats that base at 48.
  const BuiltSprites s = BuildSprites(g.sprites, 2, true, 32);
  for (std::size_t f = 0; f < 2; ++f) {
    kit::Bytes plain;
    PutU16(plain, 0, static_cast<std::uint32_t>(s.planeSize[f]));
    Append(plain, s.planes[f]);
    kit::Bytes file = FeEncode(plain);
    file.push_back(0);
    g.files[g.spriteFiles[f]] = file;
  }

  kit::Bytes header(64, 0);
  const std::size_t spriteTable = 64 + 16 * g.images.size();
  PutU32(header, 0, static_cast<std::uint32_t>(l.planeSize));
  PutU32(header, 8, 64);
  PutU32(header, 12, static_cast<std::uint32_t>(spriteTable));
  PutU16(header, 16, static_cast<std::uint32_t>(g.font.size()));
  PutU16(header, 28, static_cast<std::uint32_t>(g.tiles.size()));
  PutU16(header, 40, static_cast<std::uint32_t>(g.images.size()));
  PutU32(header, 42, static_cast<std::uint32_t>(l.imagesAt));
  PutU16(header, 46, static_cast<std::uint32_t>(g.sprites.size()));
  PutU32(header, 48, 32);
  Append(header, ImageTable(g.images, l.imageOffsets));
  Append(header, s.table);
  g.files["EGAHEAD.FND"] = header;

  g.screenFiles = {"ENDPIC.FND", "MENUPIC.FND", "ROOMPIC.FND", "SOFTPIC.FND", "TITLEPIC.FND"};
  for (std::size_t k = 0; k < 5; ++k) {
    if (k == 3) {
      g.screens.push_back(std::nullopt);
      continue;
    }
    Picture p = BandedPicture(k == 0 ? 320 : 48, k == 0 ? 200 : 16, false, seed + 700 + static_cast<std::uint32_t>(k));
    kit::Bytes plain = kit::ToBytes(std::string("PIC\0", 4));
    PutU16(plain, 4, static_cast<std::uint32_t>(p.width / 8));
    PutU16(plain, 6, static_cast<std::uint32_t>(p.height));
    Append(plain, ScreenPlanes(p, 0));
    kit::Bytes file = FeEncode(plain);
    file.push_back(0);
    g.files[g.screenFiles[k]] = file;
    g.screens.push_back(std::move(p));
  }
  g.monoFont = MakeMonoFont(seed + 900);
  g.files["EGAFONT0.FND"] = MonoFontBytes(*g.monoFont);
  return g;
}

}  // namespace vexilo::test
