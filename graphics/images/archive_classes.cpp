/*
 * Converts archive chunks to BMP pictures and pictures back to chunk data, together with the size
 * tables that describe them. For export, planar data is turned into a pixel string by
 * PlanesToPixels, after MoveMaskLast where a mask is stored first, and copied row by row into a
 * BmpImage. For import, sizes are checked against what the tables and planes can hold, and tiles
 * get their mask in front again. Planar data that is too short leaves pixels as BmpImage made
 * them; sizes over the limits and bad line offsets throw.
 */
#include "graphics/images/archive_classes.h"

#include <algorithm>

#include "graphics/base/error.h"
#include "shared/files.h"

namespace vexilo {

namespace {

// A picture entry is two 16-bit numbers, a sprite entry nine.
constexpr std::size_t kPictureEntryBytes = 4, kSpriteEntryBytes = 18;
// An EGA plane is 64 KB: no picture the games draw has larger planes.
constexpr std::size_t kLargestPlane = 65536;
constexpr std::uint8_t kOutsideHitBoxColour = 8;

// One plane of a tile: 8 rows of one byte, or 16 rows of two bytes.
constexpr std::size_t kTile8Plane = 8, kTile16Plane = 32;
// Four planes of 32 bytes, or five with the mask.
constexpr std::size_t kTile16Bytes = 128, kMaskedTile16Bytes = 160;
constexpr std::size_t kTilesPerBand = 18;

// The image form is the 4000 screen bytes with 7 bytes in front and 1 behind, as DosScreenChunk
// writes it.
constexpr std::size_t kDosScreenBytes = 4000, kDosScreenImageBytes = 4008, kDosScreenHeader = 7;
constexpr std::size_t kShortChunkBytes = 800;
// The first line's data follow the height, the width and 200 line offsets, 16 bits each: 2 * (2 +
// 200) = 404.
constexpr std::uint16_t kTerminatorFirstLine = 404;
constexpr std::uint16_t kTerminatorEndOfLine = 0xFFFF;

// Called before the BmpImage is made, so that a damaged table entry cannot ask for a picture of up
// to 65535 bytes by 65535 lines. The limit is for one plane: 40 bytes by 200 lines needs 8000.
void CheckPictureSize(std::size_t widthBytes, std::size_t height, int chunk, const std::string& archiveFile) {
  if (widthBytes * height > kLargestPlane)
    throw kit::FormatError(archiveFile, "the table entry of chunk " + std::to_string(chunk) + " gives a picture of " +
                                            std::to_string(widthBytes * 8) + " x " + std::to_string(height) +
                                            " pixels, larger than an EGA picture can be");
}

// Copies `n` bytes from `from` of `source` to `to`; bytes the source lacks stay as they are.
void CopyAvailable(std::span<const std::uint8_t> source, std::size_t from, std::size_t n, std::uint8_t* to) {
  // Must come before the subtraction below, which would wrap around for a start beyond the end.
  if (from >= source.size()) return;
  std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), std::min(n, source.size() - from), to);
}

// The pixel string of a five-plane picture stored mask first, `planeSize` bytes a plane.
kit::Bytes MaskedPixels(std::span<const std::uint8_t> data, std::size_t planeSize) {
  return PlanesToPixels(5, MoveMaskLast(data, planeSize), planeSize, 0, planeSize);
}

// Tiles stored tile after tile, each its planes one after the other (`planeBytes` each), as
// one plane after the other, each holding that plane of every tile in tile order.
kit::Bytes PlaneMajor(std::span<const std::uint8_t> tiles, std::size_t count, std::size_t planes, std::size_t planeBytes) {
  // Plane k of tile t goes to slot k * count + t: with 3 tiles, plane 1 of tile 2 lands in slot 5.
  // Slots the source cannot fill stay zero.
  kit::Bytes out(count * planes * planeBytes, 0);
  const std::size_t tileBytes = planes * planeBytes;
  for (std::size_t k = 0; k < planes; ++k)
    for (std::size_t t = 0; t < count; ++t)
      CopyAvailable(tiles, t * tileBytes + k * planeBytes, planeBytes, &out[(k * count + t) * planeBytes]);
  return out;
}

}  // namespace

PictureSize PictureTableEntry(std::span<const std::uint8_t> table, std::size_t index, const std::string& fileName) {
  kit::ByteReader r(table, fileName);
  const std::size_t at = index * kPictureEntryBytes;
  return PictureSize{r.u16At(at), r.u16At(at + 2)};
}

SpriteEntry SpriteTableEntry(std::span<const std::uint8_t> table, std::size_t index, const std::string& fileName) {
  kit::ByteReader r(table, fileName);
  const std::size_t at = index * kSpriteEntryBytes;
  SpriteEntry e;
  // Width and height are unsigned; origin, hit box and shifts are signed, as an origin or box edge
  // may be negative.
  e.widthBytes = r.u16At(at);
  e.height = r.u16At(at + 2);
  e.originX = r.s16At(at + 4);
  e.originY = r.s16At(at + 6);
  e.left = r.s16At(at + 8);
  e.top = r.s16At(at + 10);
  e.right = r.s16At(at + 12);
  e.bottom = r.s16At(at + 14);
  e.shifts = r.s16At(at + 16);
  return e;
}

kit::Bytes PictureTableBytes(const std::vector<PictureSize>& entries) {
  kit::ByteWriter w;
  for (const auto& e : entries) {
    w.appendU16(static_cast<std::uint32_t>(e.widthBytes));
    w.appendU16(static_cast<std::uint32_t>(e.height));
  }
  return w.take();
}

kit::Bytes SpriteTableBytes(const std::vector<SpriteEntry>& entries) {
  kit::ByteWriter w;
  for (const auto& e : entries) {
    w.appendU16(static_cast<std::uint32_t>(e.widthBytes));
    w.appendU16(static_cast<std::uint32_t>(e.height));
    // Cutting to 16 bits first makes -1 the value 0xFFFF; widened directly it would be 0xFFFFFFFF,
    // which is no 16-bit number.
    for (std::int64_t v : {e.originX, e.originY, e.left, e.top, e.right, e.bottom, e.shifts})
      w.appendU16(static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)));
  }
  return w.take();
}

// ---- Chunks to pictures.

BmpImage UnmaskedBitmapPicture(std::span<const std::uint8_t> data, const PictureSize& size, int chunk,
                               const std::string& archiveFile, const Palette& palette) {
  CheckPictureSize(size.widthBytes, size.height, chunk, archiveFile);
  // Two pixels share a byte at 16 colours, so a row of 320 pixels takes 160 bytes.
  const std::size_t width = size.widthBytes * 8, rowBytes = width / 2;
  // The plane size comes from the chunk's length, not from the table entry. If the two disagree,
  // the row copy below stops at the end of the pixels there are.
  const std::size_t planeSize = data.size() / 4;
  const kit::Bytes pixels = PlanesToPixels(4, data, planeSize, 0, planeSize);
  BmpImage bmp(16, width, size.height, palette);
  for (std::size_t y = 0; y < size.height; ++y) CopyAvailable(pixels, y * rowBytes, rowBytes, bmp.Row(y).data());
  return bmp;
}

BmpImage MaskedBitmapPicture(std::span<const std::uint8_t> data, const PictureSize& size, int chunk,
                             const std::string& archiveFile, const Palette& palette) {
  CheckPictureSize(size.widthBytes, size.height, chunk, archiveFile);
  const std::size_t width = size.widthBytes * 8;
  // Five planes need a whole byte per pixel, so here a row has as many bytes as pixels.
  const kit::Bytes pixels = MaskedPixels(data, data.size() / 5);
  BmpImage bmp(256, width, size.height, palette);
  for (std::size_t y = 0; y < size.height; ++y) CopyAvailable(pixels, y * width, width, bmp.Row(y).data());
  return bmp;
}

SpritePicture SpriteSheetPicture(std::span<const std::uint8_t> data, const SpriteEntry& entry, std::int64_t unit,
                                 int chunk, const std::string& archiveFile, const Palette& palette) {
  CheckPictureSize(entry.widthBytes, entry.height, chunk, archiveFile);
  const std::size_t width = entry.widthBytes * 8, height = entry.height;
  // The table keeps `unit` steps to a pixel: with 16, a right edge of 240 is pixel 15. The
  // division drops a remainder, and `unit` must not be zero.
  const HitBox box{entry.left / unit, entry.top / unit, entry.right / unit, entry.bottom / unit};
  const std::int64_t w = static_cast<std::int64_t>(width), h = static_cast<std::int64_t>(height);

  // The box is drawn in the right half when the picture can show it: inside the sprite and
  // not inverted. Otherwise its numbers go into LIST.TXT and the right half stays empty.
  const bool drawn = box.left >= 0 && box.top >= 0 && box.right < w && box.bottom < h && box.left <= box.right &&
                     box.top <= box.bottom;
  std::vector<std::uint8_t> outside(width, kOutsideHitBoxColour), boxRow(outside);
  // The right edge belongs to the box, hence the + 1: a box from 2 to 5 colours four pixels.
  // `drawn` guarantees that both ends lie inside the row.
  if (drawn) std::fill(boxRow.begin() + box.left, boxRow.begin() + box.right + 1, kHitBoxColour);

  const kit::Bytes pixels = MaskedPixels(data, data.size() / 5);
  // Twice the sprite's width: the sprite on the left, its hit box on the right.
  BmpImage bmp(256, 2 * width, height, palette);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = bmp.Row(y).data();
    CopyAvailable(pixels, y * width, width, row);
    const std::int64_t yy = static_cast<std::int64_t>(y);
    const std::vector<std::uint8_t>& half = drawn && yy >= box.top && yy <= box.bottom ? boxRow : outside;
    std::copy(half.begin(), half.end(), row + width);
  }
  return SpritePicture{std::move(bmp), box, drawn};
}

BmpImage Tiles8Picture(std::span<const std::uint8_t> data, bool masked, const Palette& palette) {
  const std::size_t planes = masked ? 5 : 4;
  // A tile takes 32 bytes, or 40 with a mask. Bytes that do not make a whole tile are dropped:
  // 2600 unmasked bytes give 81 tiles and leave 8 over.
  const std::size_t count = data.size() / (planes * kTile8Plane);
  const std::size_t planeSize = count * kTile8Plane;
  kit::Bytes source = PlaneMajor(data, count, planes, kTile8Plane);
  if (masked) source = MoveMaskLast(source, planeSize);
  const kit::Bytes pixels = PlanesToPixels(masked ? 5 : 4, source, planeSize, 0, planeSize);

  // Takes the largest of 16, 8, 4, 2 and 1 that divides the count, so the sheet has no blank
  // tiles: 104 tiles become 13 rows of 8, 81 tiles a single column. No tiles give a picture of
  // height 0.
  std::size_t perRow = 16;
  while (count % perRow != 0) perRow /= 2;
  const std::size_t rowBytes = masked ? 8 : 4;  // one tile row in the pixel string
  BmpImage bmp(masked ? 256 : 16, 8 * perRow, 8 * (count / perRow), palette);
  for (std::size_t t = 0; t < count; ++t) {
    const std::size_t tileRow = t / perRow, column = t % perRow;
    // Row r of tile t is plane byte t * 8 + r, as the planes hold the tiles one below the other.
    for (std::size_t r = 0; r < 8; ++r)
      CopyAvailable(pixels, (t * 8 + r) * rowBytes, rowBytes, bmp.Row(tileRow * 8 + r).data() + column * rowBytes);
  }
  return bmp;
}

BmpImage Tiles16Picture(const std::vector<std::span<const std::uint8_t>>& tiles, bool masked, const Palette& palette) {
  const std::size_t planes = masked ? 5 : 4;
  const std::size_t tileBytes = masked ? kMaskedTile16Bytes : kTile16Bytes;
  // Rounded up to whole bands of 18: 20 tiles make 36 places in 2 bands.
  const std::size_t count = (tiles.size() + kTilesPerBand - 1) / kTilesPerBand * kTilesPerBand;

  // Every tile at its fixed size; an empty masked tile is fully transparent, the blank tiles
  // that fill the last band are all zero.
  kit::Bytes all(count * tileBytes, 0);
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    std::uint8_t* tile = &all[t * tileBytes];
    if (masked && tiles[t].empty()) {
      // The mask is the first plane of a stored tile, so only its 32 bytes are set and the four
      // colour planes stay zero.
      std::fill_n(tile, kTile16Plane, 0xFF);
      continue;
    }
    CopyAvailable(tiles[t], 0, tileBytes, tile);
  }
  const std::size_t planeSize = count * kTile16Plane;
  kit::Bytes source = PlaneMajor(all, count, planes, kTile16Plane);
  if (masked) source = MoveMaskLast(source, planeSize);

  const std::size_t pixelBytes = masked ? 8 : 4;  // pixel-string bytes per plane byte
  const std::size_t rowBytes = 2 * pixelBytes;    // one 16-pixel tile row
  BmpImage bmp(masked ? 256 : 16, 16 * kTilesPerBand, 16 * (count / kTilesPerBand), palette);
  for (std::size_t band = 0; band * kTilesPerBand < count; ++band) {
    // Only one band is turned into pixels at a time; band 1 starts 18 * 32 = 576 bytes into each
    // plane.
    const kit::Bytes pixels = PlanesToPixels(masked ? 5 : 4, source, planeSize, band * kTilesPerBand * kTile16Plane,
                                             kTilesPerBand * kTile16Plane);
    // Tile j's row r starts at plane byte j * 32 + 2 * r of the band, for example 106 for tile 3,
    // row 5.
    for (std::size_t j = 0; j < kTilesPerBand; ++j)
      for (std::size_t r = 0; r < 16; ++r)
        CopyAvailable(pixels, (j * kTile16Plane + 2 * r) * pixelBytes, rowBytes,
                      bmp.Row(band * 16 + r).data() + j * rowBytes);
  }
  return bmp;
}

// The order of the tests decides: a chunk that starts like a text is Text even at a screen's exact
// size. The test for short chunks, which also takes empty ones, guarantees that the bytes read for
// the terminator test exist.
MiscKind ClassifyMiscChunk(std::span<const std::uint8_t> data) {
  if (data.size() >= 2) {
    const char a = static_cast<char>(data[0]), b = static_cast<char>(data[1]);
    if ((a == '^' && (b == 'P' || b == 'p')) || (a == '\r' && b == '\n')) return MiscKind::Text;
  }
  if (data.size() == kDosScreenImageBytes || data.size() == kDosScreenBytes) return MiscKind::DosScreen;
  if (data.size() < kShortChunkBytes) return MiscKind::Short;
  kit::ByteReader r(data, {});
  if (r.u16At(0) == kTerminatorHeight && r.u16At(4) == kTerminatorFirstLine) return MiscKind::Terminator;
  return MiscKind::Other;
}

std::span<const std::uint8_t> DosScreenFileOf(std::span<const std::uint8_t> data) {
  // The result is a view into `data`, so it is valid only as long as those bytes are. A chunk of
  // another size is returned unchanged.
  return data.size() == kDosScreenImageBytes ? data.subspan(kDosScreenHeader, kDosScreenBytes) : data;
}

BmpImage TerminatorPicture(std::span<const std::uint8_t> data, int chunk, const std::string& archiveFile,
                           const Palette& palette) {
  kit::ByteReader r(data, archiveFile);
  const std::size_t width = r.u16At(2);
  r.require(4, 2 * kTerminatorHeight, "the line offsets of a terminator picture");
  BmpImage bmp(2, width, kTerminatorHeight, palette);
  std::vector<std::uint8_t> line;
  for (std::size_t k = 0; k < kTerminatorHeight; ++k) {
    const std::size_t from = r.u16At(4 + 2 * k);
    // A line ends where the next one starts, and the last one at the end of the chunk.
    const std::size_t to = k + 1 < kTerminatorHeight ? r.u16At(4 + 2 * (k + 1)) : data.size();
    if (from > to || to > data.size())
      throw kit::FormatError(archiveFile, "line " + std::to_string(k + 1) + " of the terminator picture in chunk " +
                                              std::to_string(chunk) + " lies outside the chunk");
    line.assign(width, 0);
    std::size_t x = 0;
    std::uint8_t colour = 0;
    // Numbers are stretch lengths in turn black and white, starting with black: 5, 3 is five black
    // pixels, then three white. A length of 0 merely changes the colour. The end mark is skipped,
    // since the line's end is known from `to`, and a stretch too long for the picture is cut at
    // its right edge.
    for (std::size_t at = from; at + 2 <= to && x < width; at += 2) {
      const std::uint16_t run = r.u16At(at);
      if (run == kTerminatorEndOfLine) continue;
      const std::size_t n = std::min<std::size_t>(run, width - x);
      std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(x), n, colour);
      x += n;
      colour ^= 1;
    }
    std::span<std::uint8_t> row = bmp.Row(k);
    // Eight pixels share a byte, the leftmost in the highest bit: pixel 10 is bit 0x20 of byte 1.
    for (std::size_t p = 0; p < width; ++p)
      if (line[p]) row[p / 8] |= static_cast<std::uint8_t>(0x80u >> (p % 8));
  }
  return bmp;
}

// ---- Pictures to chunks.

namespace {

// That is 250 unmasked and 200 masked tiles.
constexpr std::size_t kMaxTiles8 = 8000 / 32, kMaxMaskedTiles8 = 8000 / 40;  // what an export decodes
constexpr std::size_t kTable16BitLimit = 0xFFFF;
constexpr std::int64_t kSpriteValueMin = -32768, kSpriteValueMax = 32767;
constexpr std::size_t kDosScreenFileBytes = 16000;
constexpr std::uint8_t kDosScreenEnd = 0x1A;

[[noreturn]] void TooLarge(const std::string& file, const std::string& what) {
  throw VexiloError::WithText(MessageCode::ImageTooLargeForGame, file, what);
}

// A picture whose table entry or planes the game cannot hold.
void CheckImportedSize(const BmpPicture& pic, std::size_t width) {
  // For a sprite `width` is half the picture's. With both sides tested against 65535 first, their
  // product cannot overflow.
  const std::size_t widthBytes = width / 8;
  if (widthBytes > kTable16BitLimit || pic.height > kTable16BitLimit || widthBytes * pic.height > kLargestPlane)
    TooLarge(pic.path, std::to_string(width) + " x " + std::to_string(pic.height) +
                           " pixels; an EGA picture plane holds at most 64 KB");
}

// `value` pixels in game units, which must fit the sprite table's 16 bits.
std::int64_t SpriteUnits(std::int64_t value, std::int64_t unit, const std::string& file, const char* what) {
  // The reverse of the division in SpriteSheetPicture. With a unit of 16, pixel 2047 becomes 32752
  // and fits, while 2048 would be 32768 and throws; the message gives the limits in pixels, -2048
  // to 2047.
  const std::int64_t v = value * unit;
  if (v < kSpriteValueMin || v > kSpriteValueMax)
    throw VexiloError(MessageCode::SpriteValueOutOfRange, file,
                      MessageValues{std::string(what) + " " + std::to_string(value),
                                    {kSpriteValueMin / unit, kSpriteValueMax / unit}});
  return v;
}

}  // namespace

PictureSize CheckBitmapPicture(const BmpPicture& picture) {
  // The table keeps the width in bytes, so 320 pixels are stored as 40 and a width of 321 has no
  // entry.
  if (picture.width % 8 != 0) throw VexiloError(MessageCode::WidthNotEightPixels, picture.path);
  CheckImportedSize(picture, picture.width);
  return PictureSize{picture.width / 8, picture.height};
}

SpritePictureEntry SpriteOfPicture(const BmpPicture& pic, const ArchiveItem& item, std::int64_t unit) {
  // The planes hold whole bytes a row: the sprite's width (half the picture's) is a multiple of 8.
  if (pic.width % 16 != 0) throw VexiloError(MessageCode::WidthNotEightPixels, pic.path);
  const std::size_t width = pic.width / 2;
  CheckImportedSize(pic, width);

  // The box around the colour-12 pixels of the right half, else the list's field.
  const std::array<std::int64_t, 4> box =
      DrawnHitBox(pic).value_or(item.hitBox.value_or(std::array<std::int64_t, 4>{}));
  SpritePictureEntry out;
  SpriteEntry& e = out.entry;
  e.widthBytes = width / 8;
  e.height = pic.height;
  e.left = SpriteUnits(box[0], unit, pic.path, "hit box left");
  e.top = SpriteUnits(box[1], unit, pic.path, "hit box top");
  e.right = SpriteUnits(box[2], unit, pic.path, "hit box right");
  e.bottom = SpriteUnits(box[3], unit, pic.path, "hit box bottom");
  // An item without an origin field gets 0, 0.
  const std::array<std::int64_t, 2> origin = item.origin.value_or(std::array<std::int64_t, 2>{});
  e.originX = SpriteUnits(origin[0], unit, pic.path, "origin x");
  e.originY = SpriteUnits(origin[1], unit, pic.path, "origin y");
  e.shifts = item.shifts;

  // The trailer repeats the box in game units, not pixels, each edge as 16 bits with the low byte
  // first: a right edge of 240 puts F0 00 into bytes 4 and 5.
  const std::array<std::int64_t, 4> stored{e.left, e.top, e.right, e.bottom};
  for (std::size_t k = 0; k < 4; ++k) {
    const auto v = static_cast<std::uint16_t>(stored[k]);
    out.trailer[2 * k] = static_cast<std::uint8_t>(v);
    out.trailer[2 * k + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return out;
}

std::size_t SheetTileCount(const BmpPicture& sheet, std::size_t size, std::size_t maxTiles) {
  if (sheet.width % size != 0 || sheet.height % size != 0)
    throw VexiloError::WithNumbers(MessageCode::NotWholeTiles, sheet.path,
                                   {static_cast<std::int64_t>(sheet.width), static_cast<std::int64_t>(sheet.height)});
  // A sheet of 128 x 104 pixels holds 16 * 13 = 208 tiles of size 8: within the unmasked limit of
  // MaxTiles8, but over the masked one.
  const std::size_t tiles = (sheet.width / size) * (sheet.height / size);
  if (tiles > maxTiles)
    TooLarge(sheet.path, std::to_string(tiles) + " tiles; at most " + std::to_string(maxTiles) + " fit in their chunk");
  return tiles;
}

// Undoes PlaneMajor for one tile: picks the tile's bytes out of each plane and appends them
// together, the mask (plane 4) first when there are five planes. Tile `t` must exist in the
// planes, as its range is not checked here.
void AppendTile(kit::Bytes& out, const PlaneSet& planes, std::size_t t, std::size_t planeBytes) {
  static constexpr std::size_t kMaskFirst[] = {4, 0, 1, 2, 3}, kColoursOnly[] = {0, 1, 2, 3};
  const std::span<const std::size_t> order = planes.count == 5 ? std::span<const std::size_t>(kMaskFirst)
                                                               : std::span<const std::size_t>(kColoursOnly);
  for (std::size_t k : order) {
    const auto from = planes.plane[k].begin() + static_cast<std::ptrdiff_t>(t * planeBytes);
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(planeBytes));
  }
}

std::size_t MaxTiles8(bool masked) { return masked ? kMaxMaskedTiles8 : kMaxTiles8; }

kit::Bytes TerminatorChunk(std::span<const std::uint8_t> bmp, std::size_t width, const std::string& fileName) {
  if (width > kTable16BitLimit) TooLarge(fileName, "a terminator picture is at most 65535 pixels wide");
  // BMP rows are padded to a multiple of 4 bytes: 33 pixels need 5 bytes and take 8.
  const std::size_t stride = (width + 31) / 32 * 4;
  // 54 bytes are the two BMP headers. The size is tested first so that the subtraction cannot wrap
  // around.
  if (bmp.size() < 54 || kTerminatorHeight * stride > bmp.size() - 54)
    throw kit::FormatError(fileName, "its 200 rows of " + std::to_string(stride) + " bytes do not fit in the file");
  kit::ByteWriter head, runs;
  head.appendU16(kTerminatorHeight);
  head.appendU16(static_cast<std::uint32_t>(width));
  for (std::size_t y = 0; y < kTerminatorHeight; ++y) {
    // BMP rows are stored bottom up, so picture row 0 is the last one in the file. Counting from
    // the end makes the length of the colour table irrelevant.
    const std::uint8_t* row = bmp.data() + bmp.size() - (y + 1) * stride;
    auto pixel = [row](std::size_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; };
    // TerminatorPicture starts each line with black, so a white pixel at the left edge is refused.
    if (width > 0 && pixel(0) != 0) throw VexiloError(MessageCode::TerminatorNotBlackAtLeft, fileName);
    // Offsets count from the start of the chunk: 404 for the first line, plus the stretches
    // written so far.
    const std::size_t offset = 2 * (2 + kTerminatorHeight) + runs.size();
    if (offset > 0xFFFF) TooLarge(fileName, "the terminator picture has too many black and white stretches for its line table");
    head.appendU16(static_cast<std::uint32_t>(offset));
    // Stretches of one colour, black first; the last one runs to the end of the line.
    int colour = 0;
    std::uint32_t count = 0;
    for (std::size_t x = 0; x < width; ++x) {
      if (pixel(x) == colour) {
        ++count;
        continue;
      }
      runs.appendU16(count);
      colour ^= 1;
      // The pixel that ended the last stretch is already the first of the new one. Three black,
      // two white and three black pixels are written as 3, 2, 3 and the end mark.
      count = 1;
    }
    runs.appendU16(count);
    runs.appendU16(kTerminatorEndOfLine);
  }
  // The stretches were gathered separately because the line table in front of them is complete
  // only now.
  kit::Bytes chunk = head.take();
  chunk.insert(chunk.end(), runs.bytes().begin(), runs.bytes().end());
  return chunk;
}

kit::Bytes DosScreenChunk(std::span<const std::uint8_t> file) {
  // Of a 16000-byte file only the first 4000 bytes are used. Other sizes pass through unchanged
  // below, including a 4008-byte image that already has its header.
  if (file.size() == kDosScreenFileBytes) file = file.first(kDosScreenBytes);
  if (file.size() != kDosScreenBytes) return kit::Bytes(file.begin(), file.end());
  kit::ByteWriter w;
  // The header is 1 + 2 + 2 + 2 = 7 bytes; with the end byte the chunk has 4008, the size by which
  // ClassifyMiscChunk and DosScreenFileOf know it.
  w.appendU8(0xFD);
  w.appendU16(0xB800);
  w.appendU16(0);
  w.appendU16(static_cast<std::uint32_t>(kDosScreenBytes));
  w.appendBytes(file);
  w.appendU8(kDosScreenEnd);
  return w.take();
}

}  // namespace vexilo
