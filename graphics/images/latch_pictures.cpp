/*
 * Reads tile sheets, latch images and a monochrome font from raw game data into 16-colour bitmaps,
 * and builds tile files and table entries for the way back. Planar pictures share one path: find
 * the start and plane distance, check with RequirePlanes that all four planes fit, convert with
 * PlanesToPixels, then copy rows into the bitmap. Latch images need ReadLatchImageTable first, as
 * its table supplies the sizes and offsets to LatchImagePicture. The font is stored as one-bit
 * glyphs with masks, so MonoFontSheet draws it pixel by pixel. Bad input ends in an exception
 * naming the file concerned.
 */
#include "graphics/images/latch_pictures.h"

#include <algorithm>
#include <array>

#include "graphics/base/error.h"
#include "shared/files.h"
#include "shared/shown_name.h"

namespace vexilo {

namespace {

constexpr std::size_t kImageEntryBytes = 16, kImageNameBytes = 8;
constexpr std::size_t kImageTablePositionOffset = 8;
constexpr std::size_t kMx2ImageStartBias = 8;

// Offsets from the start of the font: 256 two-byte glyph offsets follow the height at 2, which
// puts the widths at 2 + 512 = 514.
constexpr std::size_t kFontGlyphs = 256, kFontOffsets = 2, kFontWidths = 514;
constexpr std::size_t kFontCell = 24, kFontSheet = kFontCell * 16;
constexpr std::uint8_t kCellBorder = 3, kCellInside = 11;
constexpr std::size_t kFontMarkZeros = 65;
constexpr std::uint16_t kFontMarkValue = 770;

// Requires the planes of a picture, `byteCount` bytes at `offset` in each of `planes` planes,
// to lie inside the data.
void RequirePlanes(const PlanarSource& s, std::size_t offset, std::size_t byteCount, int planes, std::string_view what) {
  // Only the last plane needs testing, since the others end before it. Offset 100, planes 8000
  // apart and 32 bytes a plane need 100 + 3 * 8000 + 32 = 24132 bytes. The sum is 64-bit so that
  // large offsets from a file cannot wrap.
  const std::uint64_t end = std::uint64_t{offset} + std::uint64_t(planes - 1) * s.planeSize + byteCount;
  if (end > s.data.bytes.size())
    throw kit::FormatError(s.data.fileName, std::string(what) + " lies outside the file (needs " + std::to_string(end) +
                                                " bytes, file has " + std::to_string(s.data.bytes.size()) + ")");
}

// A name that fills its field has no zero byte and is taken whole.
std::string NameUpToZero(std::span<const std::uint8_t> bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), 0);
  return std::string(bytes.begin(), end);
}

}  // namespace

TileSheet TileSheetPicture(const GameData& header, const PlanarSource& source, const TileSheetLayout& p,
                           const std::string& what, const Palette& palette) {
  kit::ByteReader h(header.bytes, header.fileName);
  const std::size_t count = h.u16At(static_cast<std::size_t>(p.countOffset));
  const std::size_t ts = p.tileSize, perRow = p.tilesPerRow;
  // Rounded up, so 100 tiles at 16 a row give 7 rows, the last with 4 tiles.
  const std::size_t rows = (count + perRow - 1) / perRow;
  const std::size_t tilePlaneBytes = ts * ts / 8;
  const std::size_t planeBytes = count * tilePlaneBytes;

  // The tiles as planes: `planar` holds them, plane k of tile t at start + k * planeSize +
  // t * tilePlaneBytes.
  PlanarSource planar = source;
  // Declared outside the branch that fills it because `planar` only views these bytes and is read
  // until the conversion below.
  kit::Bytes reordered;
  std::size_t start = 0;
  if (p.locationSource == tiles::kOwnHeader) {
    kit::ByteReader f(source.data.bytes, source.data.fileName);
    // The file's own plane size replaces the one given in `source`.
    planar.planeSize = f.u16At(4);
    start = f.u32At(14);
  } else if (p.locationSource == tiles::kTileFile) {
    // Here planeSize is the size of one plane of one tile. It has to equal tilePlaneBytes, or the
    // tiles would not line up in the conversion.
    const std::size_t piece = source.planeSize;
    kit::ByteReader f(source.data.bytes, source.data.fileName);
    f.require(0, count * 4 * piece, "its " + std::to_string(count) + " tiles");
    reordered.resize(count * 4 * piece);
    // Gathers the planes that each tile keeps together into four long ones. With 100 tiles of
    // 32-byte pieces, plane 1 of tile 2 moves from (2 * 4 + 1) * 32 = 288 to (100 + 2) * 32 =
    // 3264.
    for (std::size_t k = 0; k < 4; ++k)
      for (std::size_t t = 0; t < count; ++t)
        std::copy_n(source.data.bytes.begin() + static_cast<std::ptrdiff_t>((t * 4 + k) * piece), piece,
                    reordered.begin() + static_cast<std::ptrdiff_t>((k * count + t) * piece));
    planar.data.bytes = reordered;
    planar.planeSize = reordered.size() / 4;
  } else {
    start = h.u32At(static_cast<std::size_t>(p.locationSource));
  }
  RequirePlanes(planar, start, planeBytes, 4, "the tiles of " + what);

  const kit::Bytes pixels = PlanesToPixels(4, planar.data.bytes, planar.planeSize, start, planeBytes);
  BmpImage bmp(16, perRow * ts, rows * ts, palette);
  const std::size_t rowBytes = ts / 2;
  for (std::size_t t = 0; t < count; ++t) {
    const std::size_t tileRow = t / perRow, column = t % perRow;
    // The converted pixels hold one tile after the other, two pixels a byte. Row 2 of 16-pixel
    // tile 3 starts at (3 * 256 + 2 * 16) / 2 = 400 and lands 3 * 8 = 24 bytes into its sheet row.
    for (std::size_t r = 0; r < ts; ++r)
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>((t * ts * ts + r * ts) / 2), rowBytes,
                  bmp.Row(tileRow * ts + r).begin() + static_cast<std::ptrdiff_t>(column * rowBytes));
  }
  return TileSheet{std::move(bmp), count};
}

LatchImageTable ReadLatchImageTable(const GameData& header, int countOffset, bool lowered) {
  kit::ByteReader h(header.bytes, header.fileName);
  const std::size_t tablePosition = h.u32At(kImageTablePositionOffset);
  const std::size_t count = h.u16At(static_cast<std::size_t>(countOffset));
  LatchImageTable table;
  table.dataStart = h.u32At(static_cast<std::size_t>(countOffset) + 2);
  if (lowered) {
    // The value is unsigned, so lowering a start below 8 would wrap to a huge offset.
    if (table.dataStart < kMx2ImageStartBias)
      throw kit::FormatError(header.fileName, "the image data start " + std::to_string(table.dataStart) + " is below 8");
    table.dataStart -= kMx2ImageStartBias;
  }
  h.require(tablePosition, count * kImageEntryBytes, "the image table");
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = tablePosition + i * kImageEntryBytes;
    // Widths are stored in bytes and kept in pixels: a stored 5 becomes 40.
    table.images.push_back(LatchImage{std::size_t{h.u16At(at)} * 8, h.u16At(at + 2), h.u32At(at + 4),
                                      NameUpToZero(h.bytesAt(at + 8, kImageNameBytes))});
  }
  return table;
}

BmpImage LatchImagePicture(const PlanarSource& planes, const LatchImageTable& table, std::size_t index,
                           const Palette& palette) {
  // An index beyond the table throws std::out_of_range, not a kit::FormatError.
  const LatchImage& image = table.images.at(index);
  const std::size_t width = image.width, height = image.height;
  const std::size_t byteCount = width / 8 * height;
  const std::size_t at = table.dataStart + image.offset;
  RequirePlanes(planes, at, byteCount, 4, "image " + std::to_string(index));
  const kit::Bytes pixels = PlanesToPixels(4, planes.data.bytes, planes.planeSize, at, byteCount);
  BmpImage bmp(16, width, height, palette);
  for (std::size_t y = 0; y < height; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * width / 2), width / 2, bmp.Row(y).begin());
  return bmp;
}

// The counterpart of the entry loop in ReadLatchImageTable. The width is in bytes here, while
// LatchImage holds pixels, and both sizes must fit 16 bits. A name of 8 or more characters is
// stored without a closing zero.
kit::Bytes LatchImageEntry(std::size_t widthBytes, std::size_t height, std::size_t offset, const std::string& name) {
  std::string name8 = name.substr(0, kImageNameBytes);
  name8.resize(kImageNameBytes, '\0');
  kit::ByteWriter w;
  w.appendU16(static_cast<std::uint32_t>(widthBytes));
  w.appendU16(static_cast<std::uint32_t>(height));
  w.appendU32(static_cast<std::uint32_t>(offset));
  w.appendString(name8);
  return w.take();
}

std::size_t FindMonoFont(std::span<const std::uint8_t> executable) {
  std::array<std::uint8_t, kFontMarkZeros + 2> mark{};
  // Low byte first, as the u16 lies in the file: 770 is 0x0302, so the mark ends in 2, 3.
  mark[kFontMarkZeros] = kFontMarkValue & 0xFF;
  mark[kFontMarkZeros + 1] = kFontMarkValue >> 8;
  if (executable.size() < 1) return std::string::npos;
  // The zeros are the high byte of the height and the 64 bytes of glyph offsets 0 to 31; 770 is
  // then the offset of glyph 32, just behind the widths (514 + 256). The search starts at byte 1
  // so that stepping back one byte to the height stays inside the data.
  auto found = std::search(executable.begin() + 1, executable.end(), mark.begin(), mark.end());
  if (found == executable.end()) return std::string::npos;
  return static_cast<std::size_t>(found - executable.begin()) - 1;
}

BmpImage MonoFontSheet(std::span<const std::uint8_t> font, const std::string& fileName, const Palette& palette) {
  kit::ByteReader f(font, fileName);
  const std::size_t height = f.u16At(0);
  f.require(kFontWidths, kFontGlyphs, "the glyph widths of the font");

  BmpImage bmp(16, kFontSheet, kFontSheet, palette);
  auto put = [&](std::size_t x, std::size_t y, std::uint8_t colour) {
    if (x >= kFontSheet || y >= kFontSheet) return;  // a glyph larger than the sheet is cut
    std::uint8_t& b = bmp.Row(y)[x / 2];
    // Two pixels share a byte, the even x in the high half; the other half is kept.
    b = x % 2 ? static_cast<std::uint8_t>((b & 0xF0) | colour) : static_cast<std::uint8_t>((b & 0x0F) | colour << 4);
  };
  // The cells are painted first because glyphs start at the cell's corner and must cover its
  // border.
  for (std::size_t y = 0; y < kFontSheet; ++y)
    for (std::size_t x = 0; x < kFontSheet; ++x) {
      const std::size_t cx = x % kFontCell, cy = y % kFontCell;
      const bool border = cx == 0 || cy == 0 || cx == kFontCell - 1 || cy == kFontCell - 1;
      put(x, y, border ? kCellBorder : kCellInside);
    }

  for (std::size_t c = 0; c < kFontGlyphs; ++c) {
    const std::size_t offset = f.u16At(kFontOffsets + 2 * c);
    // Offset 0 marks a character without a glyph; its cell stays empty.
    if (offset == 0) continue;
    const std::size_t width = f.u8At(kFontWidths + c);
    const std::size_t rowBytes = (width + 7) / 8, glyphBytes = rowBytes * height;
    f.require(offset, 2 * glyphBytes, "glyph " + std::to_string(c));
    const std::size_t left = kFontCell * (c % 16), top = kFontCell * (c / 16);
    // A row is drawn to an even width, so a glyph 5 wide sets 6 pixels. Only the sheet's edge cuts
    // a glyph; one larger than 24 pixels runs into neighbouring cells, where later glyphs are
    // drawn over it.
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < (width + 1) / 2 * 2; ++x) {
        std::uint8_t colour = kCellInside;  // the pixel after a glyph of odd width
        if (x < width) {
          const std::size_t byte = offset + y * rowBytes + x / 8;
          // The leftmost pixel is the highest bit. The mask lies glyphBytes after the glyph: 10 x
          // 12 pixels take 2 * 12 = 24 bytes, then 24 of mask.
          const bool g = (font[byte] >> (7 - x % 8)) & 1, m = (font[byte + glyphBytes] >> (7 - x % 8)) & 1;
          colour = g ? (m ? 0 : 7) : (m ? 8 : 15);
        }
        put(left + x, top + y, colour);
      }
  }
  return bmp;
}

// ---- Import

void RefuseTooLarge(const std::string& file, const std::string& why) {
  throw kit::FileError(kit::FileError::Kind::Io, file, "it is too large for the game: " + why);
}

std::size_t TableIndex(std::int64_t index, const std::string& listPath, const std::string& line) {
  // The highest index is 65534 because the table's count is one more and must still fit a u16.
  if (index < 0 || index > 0xFFFE)
    throw kit::FileError(kit::FileError::Kind::Io, listPath,
                         "the number " + std::to_string(index) + " of the line \"" + kit::ShownName(line) +
                             "\" is outside 0..65534, the numbers the game's table can hold");
  return static_cast<std::size_t>(index);
}

std::size_t LatchSheetTileCount(const BmpPicture& pic, std::size_t ts) {
  if (pic.width % ts != 0 || pic.height % ts != 0)
    throw VexiloError::WithNumbers(MessageCode::NotWholeTiles, pic.path,
                                   {static_cast<std::int64_t>(pic.width), static_cast<std::int64_t>(pic.height)});
  // Counts every place on the sheet, used or not: 100 tiles exported at 16 a row come back as 16 *
  // 7 = 112.
  const std::size_t count = (pic.width / ts) * (pic.height / ts);
  if (count > 0xFFFF) RefuseTooLarge(pic.path, std::to_string(count) + " tiles; the header counts at most 65535");
  return count;
}

// Undoes the gathering TileSheetPicture does for tile files. The planes are expected to be equally
// long, as plane 2 sets the length for all; a last block that is not full is copied short. A
// `block` of 0 gives an empty file, where the loop would otherwise never advance.
kit::Bytes TileFileOf(const PlaneBuffers& planes, std::size_t block) {
  kit::Bytes out;
  const std::size_t length = planes.plane[2].size();
  for (std::size_t at = 0; block > 0 && at < length; at += block)
    for (std::size_t k = 0; k < 4; ++k) {
      const kit::Bytes& plane = planes.plane[k];
      out.insert(out.end(), plane.begin() + static_cast<std::ptrdiff_t>(at),
                 plane.begin() + static_cast<std::ptrdiff_t>(std::min(at + block, plane.size())));
    }
  return out;
}

}  // namespace vexilo
