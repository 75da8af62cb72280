/*
 * Turns sprite table entries and planar sprite files into pictures, and edited list lines back
 * into table entries and packed planes. On export, ReadSpriteTable yields records whose locations
 * are offsets into each plane, UnpackSpriteFile yields the planes, and SpritePictureOf joins the
 * two. On import, ParseSpriteLine gives pixel values, SpriteGameUnits scales and range-checks
 * them, and SpriteTableEntryBytes writes the entry. The unit from SpriteUnit links both
 * directions: export divides by it, import multiplies. Nothing is kept between calls, but unpacked
 * planes live in a buffer the caller owns.
 */
#include "graphics/images/sprite_files.h"

#include <algorithm>

#include "graphics/base/error.h"
#include "graphics/images/list_sections.h"
#include "graphics/images/runlength.h"
#include "shared/files.h"
#include "shared/huffman.h"
#include "shared/shown_name.h"

namespace vexilo {

namespace {

constexpr std::size_t kSpriteEntryBytes = 128, kSpriteNameBytes = 12;
constexpr std::uint8_t kOutsideHitBoxColour = 8;
constexpr std::int64_t kBlankOrigin = 514;  // two blanks (0x2020) divided by 16
constexpr std::int64_t kSpriteValueMin = -32768, kSpriteValueMax = 32767;

// A name that fills all 12 bytes has no zero, so the search stops at the end of the field and the
// whole field is taken.
std::string NameUpToZero(std::span<const std::uint8_t> bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), 0);
  return std::string(bytes.begin(), end);
}

}  // namespace

std::vector<SpriteTableRecord> ReadSpriteTable(const GameData& header, const SpriteTableOffsets& offsets) {
  kit::ByteReader h(header.bytes, header.fileName);
  const std::size_t tablePosition = h.u32At(static_cast<std::size_t>(offsets.table));
  const std::size_t count = h.u16At(static_cast<std::size_t>(offsets.count));
  const std::size_t base = offsets.base > 0 ? h.u32At(static_cast<std::size_t>(offsets.base)) : 0;
  // Checked before the records are allocated and read, so a wrong position or count is reported as
  // a fault of the table as a whole.
  h.require(tablePosition, count * kSpriteEntryBytes, "the sprite table");
  std::vector<SpriteTableRecord> records(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The step is the full 128 bytes, but only the first 32 are read: the shifted copies can be
    // rebuilt from record 0.
    const std::size_t at = tablePosition + i * kSpriteEntryBytes;
    SpriteTableRecord& r = records[i];
    r.widthBytes = h.u16At(at);
    r.height = h.u16At(at + 2);
    r.location = base + std::size_t{h.u16At(at + 6)} * 16 + h.u16At(at + 4);
    r.left = h.s16At(at + 8);
    r.top = h.s16At(at + 10);
    r.right = h.s16At(at + 12);
    r.bottom = h.s16At(at + 14);
    r.name = NameUpToZero(h.bytesAt(at + 16, kSpriteNameBytes));
    r.originX = h.s16At(at + 28);
    r.originY = h.s16At(at + 30);
  }
  return records;
}

// Never returns zero, so the result can be used as a divisor as it stands.
std::int64_t SpriteUnit(int divisor) { return divisor > 0 ? divisor : 1; }

// For packed episodes the result is built on a span of `storage`, so the caller has to keep that
// buffer alive and unchanged while the planes are in use. Otherwise `storage` is left untouched
// and the result refers to `file`.
PlanarSource UnpackSpriteFile(int episode, const GameData& header, const SpriteTableOffsets& offsets,
                              const kit::Bytes& file, const std::string& fileName, kit::Bytes& storage) {
  switch (episode) {
    case 9: {
      if (!kit::IsHuffContainer(file)) throw VexiloError(MessageCode::NotHuffmanCompressed, fileName);
      kit::ByteReader f(file, fileName);
      const std::size_t length = f.u32At(4);
      storage = kit::HuffmanExpandEmbedded(file, kit::kHuffHeaderSize, length, 8, fileName);
      if (storage.size() < length) throw VexiloError(MessageCode::HuffmanDataCorrupt, fileName);
      break;
    }
    case 11:
    case 13:
      storage = RleFeDecode(file, fileName);
      break;
    default: {
      kit::ByteReader h(header.bytes, header.fileName);
      return PlanarSource{GameData{file, fileName}, h.u32At(static_cast<std::size_t>(offsets.planeSize))};
    }
  }
  // Packed files carry their plane size in the unpacked data. The two bytes are cut off because
  // sprite locations count from the first plane. The zero byte that closes files of episodes 11
  // and 13 unpacks to one spare byte behind the fifth plane.
  kit::ByteReader d(storage, fileName);
  const std::size_t planeSize = d.u16At(0);
  return PlanarSource{GameData{std::span<const std::uint8_t>(storage).subspan(2), fileName}, planeSize};
}

OwnSpritePicture SpritePictureOf(const PlanarSource& planes, const SpriteTableRecord& r, std::int64_t unit,
                                 std::size_t index, const Palette& palette) {
  OwnSpritePicture out;
  const std::size_t width = r.widthBytes * 8, height = r.height;
  // Division truncates toward zero, so with a unit of 16 a raw value of -8 becomes 0 and 40
  // becomes 2.
  const HitBox box{r.left / unit, r.top / unit, r.right / unit, r.bottom / unit};
  const std::int64_t w = static_cast<std::int64_t>(width), hh = static_cast<std::int64_t>(height);
  // The box is drawn when the picture can show it: inside the sprite and not inverted;
  // otherwise its numbers go into LIST.TXT.
  out.box = box;
  out.boxDrawn = box.left >= 0 && box.left <= box.right && box.right < w && box.top >= 0 && box.top <= box.bottom &&
                 box.bottom < hh;
  if (width * height == 0) return out;

  const std::size_t byteCount = r.widthBytes * height;
  // The sprite's end in the fifth plane is the furthest byte read, so this one test covers all
  // five planes. With planes of 1000 bytes, location 32 and 3 x 10 bytes, the end is 4062. The sum
  // is 64 bits wide because four times a u32 plane size can exceed 32 bits.
  const std::uint64_t end = std::uint64_t{r.location} + 4 * std::uint64_t{planes.planeSize} + byteCount;
  if (end > planes.data.bytes.size())
    throw kit::FormatError(planes.data.fileName, "sprite " + std::to_string(index) + " lies outside the sprite file");
  const kit::Bytes pixels = PlanesToPixels(5, planes.data.bytes, planes.planeSize, r.location, byteCount);
  BmpImage bmp(256, 2 * width, height, palette);
  for (std::size_t y = 0; y < height; ++y) {
    std::span<std::uint8_t> row = bmp.Row(y);
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * width), width, row.begin());
    if (!out.boxDrawn) continue;
    const std::int64_t yy = static_cast<std::int64_t>(y);
    std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(width), width, kOutsideHitBoxColour);
    const auto half = row.begin() + static_cast<std::ptrdiff_t>(width);
    // Both box edges are inclusive, hence the + 1: in a sprite 8 pixels wide, a box from 2 to 5
    // colours columns 10 to 13 of the row.
    if (yy >= box.top && yy <= box.bottom) std::fill(half + box.left, half + box.right + 1, kHitBoxColour);
  }
  out.image = std::move(bmp);
  return out;
}

std::string SpriteOriginField(std::int64_t rawX, std::int64_t rawY, std::int64_t unit) {
  const std::int64_t x = rawX / unit, y = rawY / unit;
  // The blank test divides by 16 whatever the unit is. The zero test runs after the division, so a
  // raw 7 with unit 16 also gives no field; ParseSpriteLine reads a missing field back as 0, 0.
  if ((x == 0 && y == 0) || (rawX / 16 == kBlankOrigin && rawY / 16 == kBlankOrigin)) return {};
  std::string out = "[";
  out.append(std::to_string(x)).append(",").append(std::to_string(y)).append("]");
  return out;
}

// ---- Import

std::optional<SpriteLine> ParseSpriteLine(const std::string& line, const std::string& listPath) {
  const std::optional<ListPictureItem> item = ParseListPictureItem(line);
  if (!item) return std::nullopt;
  SpriteLine s;
  s.index = TableIndex(item->index, listPath, line);
  s.bmpName = item->bmpName;
  s.name12 = item->gameName.substr(0, kSpriteNameBytes);
  // The name must be exactly 12 bytes, since SpriteTableEntryBytes appends it unchanged and the
  // origin follows directly behind it.
  s.name12.resize(kSpriteNameBytes, '\0');
  bool comma = false;
  const auto origin = ListField(item->fields, '[', ']', 2, &comma);
  if (origin && !comma) throw VexiloError(MessageCode::SpriteOriginFormat, line);
  if (origin) s.origin = {(*origin)[0], (*origin)[1]};
  if (const auto box = ListField(item->fields, '(', ')', 4)) std::copy(box->begin(), box->end(), s.box.begin());
  return s;
}

std::int64_t SpriteGameUnits(std::int64_t pixels, std::int64_t unit, const std::string& listPath,
                             const std::string& line) {
  const std::int64_t v = pixels * unit;
  // With a unit of 16, 2047 pixels give 32752 and fit, while 2048 give 32768 and are refused; the
  // lower limit is -2048.
  if (v < kSpriteValueMin || v > kSpriteValueMax)
    throw kit::FileError(kit::FileError::Kind::Io, listPath,
                         "the line \"" + kit::ShownName(line) + "\" gives a value the sprite table cannot hold (" +
                             std::to_string(kSpriteValueMin / unit) + " to " + std::to_string(kSpriteValueMax / unit) +
                             " pixels)");
  return v;
}

CacheTrailer HitBoxTrailer(const std::array<std::int64_t, 4>& units) {
  CacheTrailer trailer{};
  for (std::size_t k = 0; k < 4; ++k) {
    // Each value is stored low byte first in two's complement, so -2 becomes FE FF. Values must
    // already fit 16 bits, as SpriteGameUnits ensures.
    trailer[2 * k] = static_cast<std::uint8_t>(units[k]);
    trailer[2 * k + 1] = static_cast<std::uint8_t>(units[k] >> 8);
  }
  return trailer;
}

// The highest location that fits is 0xFFFFF, segment 0xFFFF with offset 15; above it the segment
// would lose its top bits when written as 16 bits.
bool SpriteLocationFits(std::size_t location) { return location / 16 <= 0xFFFF; }

kit::Bytes SpriteTableEntryBytes(std::size_t widthBytes, std::size_t height, std::size_t location,
                                 const std::array<std::int64_t, 4>& box, const std::string& name12,
                                 const std::array<std::int64_t, 2>& origin, bool present) {
  kit::ByteWriter r0;
  r0.appendU16(static_cast<std::uint32_t>(widthBytes));
  r0.appendU16(static_cast<std::uint32_t>(height));
  // Location 0x12345 is stored as offset 5 and segment 0x1234. ReadSpriteTable adds the table's
  // base to these, so `location` has to be given without it.
  r0.appendU16(static_cast<std::uint32_t>(location % 16));
  r0.appendU16(static_cast<std::uint32_t>(location / 16));
  for (std::int64_t v : box) r0.appendU16(static_cast<std::uint32_t>(v));
  r0.appendString(name12);
  r0.appendU16(static_cast<std::uint32_t>(origin[0]));
  r0.appendU16(static_cast<std::uint32_t>(origin[1]));
  kit::Bytes entry = r0.take();
  // The shifted copies: one byte wider, no location (a missing picture: width 1, the rest of
  // record 0).
  kit::Bytes shifted = entry;
  // The width is patched in place as a little-endian u16 at the start of the record.
  shifted[0] = static_cast<std::uint8_t>(widthBytes + 1);
  shifted[1] = static_cast<std::uint8_t>((widthBytes + 1) >> 8);
  // Bytes 4 to 7 are the location offset and segment.
  if (present) std::fill_n(shifted.begin() + 4, 4, 0);
  for (int k = 0; k < 3; ++k) entry.insert(entry.end(), shifted.begin(), shifted.end());
  return entry;
}

kit::Bytes PackageSpriteFile(int episode, const PlaneBuffers& planes, std::size_t planeSize,
                             const std::string& fileName) {
  switch (episode) {
    case 9:
    case 11:
    case 13: {
      // 65535 is the largest size that can be stored; 65536 would be written as 0 and the planes
      // could not be found again.
      if (planeSize > 0xFFFF)
        RefuseTooLarge(fileName,
                       "its planes of " + std::to_string(planeSize) + " bytes do not fit the 16-bit plane size of the file");
      kit::ByteWriter w;
      w.appendU16(static_cast<std::uint32_t>(planeSize));
      w.appendBytes(planes.Joined(/*withMask=*/true));
      if (episode == 9) return kit::MakeHuffContainer(w.bytes());
      kit::Bytes out = RleFeEncode(w.bytes());
      // Added after the coding, so it is a literal zero of the coded stream and not part of the
      // planes.
      out.push_back(0);
      return out;
    }
    default:
      return planes.Joined(/*withMask=*/true);
  }
}

// PackageSpriteFile stores the plane size it is given, so any padding has to be settled before
// that call.
bool PadsSpritePlanes(int episode) { return episode != 11; }

}  // namespace vexilo
