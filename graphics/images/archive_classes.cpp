#include "graphics/images/archive_classes.h"

#include <algorithm>

#include "graphics/images/bmp.h"
#include "graphics/images/chunkname.h"
#include "graphics/images/listfile.h"
#include "graphics/images/planar.h"

namespace vexilo {

namespace {

constexpr std::size_t kPictureEntryBytes = 4, kSpriteEntryBytes = 18;
// An EGA plane is 64 KB: no picture the games draw has larger planes.
constexpr std::size_t kLargestPlane = 65536;
constexpr std::uint8_t kHitBoxColour = 12, kOutsideHitBoxColour = 8;

constexpr std::size_t kTile8Plane = 8, kTile16Plane = 32;
constexpr std::size_t kTile16Bytes = 128, kMaskedTile16Bytes = 160;
constexpr std::size_t kTilesPerBand = 18;

constexpr std::size_t kDosScreenBytes = 4000, kDosScreenImageBytes = 4008, kDosScreenHeader = 7;
constexpr std::size_t kShortChunkBytes = 800;
constexpr std::uint16_t kTerminatorHeight = 200, kTerminatorFirstLine = 404;
constexpr std::uint16_t kTerminatorEndOfLine = 0xFFFF;

std::string LastDigit(int n) { return std::to_string(n % 10); }
std::string ExtensionLetters(const Context& ctx) {
  const std::string& e = ctx.settings.extension;
  return e.empty() ? e : e.substr(1);
}

void CheckPictureSize(std::size_t widthBytes, std::size_t height, int chunk, const std::string& archiveFile) {
  if (widthBytes * height > kLargestPlane)
    throw kit::FormatError(archiveFile, "the table entry of chunk " + std::to_string(chunk) + " gives a picture of " +
                                            std::to_string(widthBytes * 8) + " x " + std::to_string(height) +
                                            " pixels, larger than an EGA picture can be");
}

// Copies `n` bytes from `from` of `source` to `to`; bytes the source lacks stay as they are.
void CopyAvailable(std::span<const std::uint8_t> source, std::size_t from, std::size_t n, std::uint8_t* to) {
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

void WriteRawExportFile(Context& ctx, const std::string& name, std::span<const std::uint8_t> data) {
  OutputFile out = OpenForWrite(ctx, ctx.settings.graphicsFolder + name);
  out.bytes().assign(data.begin(), data.end());
  out.Close();
}

void ExportFont(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data) {
  const std::string name = ChunkFileName(ctx.settings.episode, "FONT", chunk, "000");
  WriteRawExportFile(ctx, name, data);
  list.Append(ArchiveItemLine(chunk, name));
}

void ExportUnmaskedBitmap(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                          const PictureSize& size, const std::string& archiveFile) {
  CheckPictureSize(size.widthBytes, size.height, chunk, archiveFile);
  const std::string name = ChunkFileName(ctx.settings.episode, "BMP", chunk, "BMP");
  const std::size_t width = size.widthBytes * 8, rowBytes = width / 2;
  const std::size_t planeSize = data.size() / 4;
  const kit::Bytes pixels = PlanesToPixels(4, data, planeSize, 0, planeSize);
  BmpFile bmp = CreateBmp(ctx, 16, width, size.height, name);
  for (std::size_t y = 0; y < size.height; ++y) CopyAvailable(pixels, y * rowBytes, rowBytes, bmp.Row(y).data());
  bmp.Close();
  list.Append(ArchiveItemLine(chunk, name));
}

void ExportMaskedBitmap(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                        const PictureSize& size, const std::string& archiveFile) {
  CheckPictureSize(size.widthBytes, size.height, chunk, archiveFile);
  const std::string name = ChunkFileName(ctx.settings.episode, "MBMP", chunk, "BMP");
  const std::size_t width = size.widthBytes * 8;
  const kit::Bytes pixels = MaskedPixels(data, data.size() / 5);
  BmpFile bmp = CreateBmp(ctx, 256, width, size.height, name);
  for (std::size_t y = 0; y < size.height; ++y) CopyAvailable(pixels, y * width, width, bmp.Row(y).data());
  bmp.Close();
  list.Append(ArchiveItemLine(chunk, name));
}

void ExportSprite(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                  const SpriteEntry& entry, const std::string& archiveFile) {
  CheckPictureSize(entry.widthBytes, entry.height, chunk, archiveFile);
  const std::string name = ChunkFileName(ctx.settings.episode, "SPR", chunk, "BMP");
  const std::int64_t unit = ctx.settings.spriteUnitDivisor != 0 ? ctx.settings.spriteUnitDivisor : 1;
  const std::size_t width = entry.widthBytes * 8, height = entry.height;
  const std::int64_t left = entry.left / unit, top = entry.top / unit, right = entry.right / unit,
                     bottom = entry.bottom / unit;
  const std::int64_t w = static_cast<std::int64_t>(width), h = static_cast<std::int64_t>(height);

  // The box is drawn in the right half when the picture can show it: inside the sprite and
  // not inverted. Otherwise its numbers go into LIST.TXT and the right half stays empty.
  const bool drawn = left >= 0 && top >= 0 && right < w && bottom < h && left <= right && top <= bottom;
  std::vector<std::uint8_t> outside(width, kOutsideHitBoxColour), boxRow(outside);
  if (drawn) std::fill(boxRow.begin() + left, boxRow.begin() + right + 1, kHitBoxColour);

  const kit::Bytes pixels = MaskedPixels(data, data.size() / 5);
  BmpFile bmp = CreateBmp(ctx, 256, 2 * width, height, name);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = bmp.Row(y).data();
    CopyAvailable(pixels, y * width, width, row);
    const std::int64_t yy = static_cast<std::int64_t>(y);
    const std::vector<std::uint8_t>& half = drawn && yy >= top && yy <= bottom ? boxRow : outside;
    std::copy(half.begin(), half.end(), row + width);
  }
  bmp.Close();

  const std::string hitBox = drawn ? std::string() : HitBoxField(left, top, right, bottom);
  list.Append(ArchiveItemLine(chunk, name) +
              SpriteItemFields(hitBox, OriginField(entry.originX / unit, entry.originY / unit), entry.shifts));
}

void ExportTiles8(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data, bool masked) {
  const std::size_t planes = masked ? 5 : 4;
  const std::size_t count = data.size() / (planes * kTile8Plane);
  const std::size_t planeSize = count * kTile8Plane;
  kit::Bytes source = PlaneMajor(data, count, planes, kTile8Plane);
  if (masked) source = MoveMaskLast(source, planeSize);
  const kit::Bytes pixels = PlanesToPixels(masked ? 5 : 4, source, planeSize, 0, planeSize);

  std::size_t perRow = 16;
  while (count % perRow != 0) perRow /= 2;
  const std::size_t rowBytes = masked ? 8 : 4;  // one tile row in the pixel string
  const std::string name = EpisodeDigit(ctx.settings.episode) + (masked ? "TIL-8-MASKED.BMP" : "TIL-8-UNMASKED.BMP");
  BmpFile bmp = CreateBmp(ctx, masked ? 256 : 16, 8 * perRow, 8 * (count / perRow), name);
  for (std::size_t t = 0; t < count; ++t) {
    const std::size_t tileRow = t / perRow, column = t % perRow;
    for (std::size_t r = 0; r < 8; ++r)
      CopyAvailable(pixels, (t * 8 + r) * rowBytes, rowBytes, bmp.Row(tileRow * 8 + r).data() + column * rowBytes);
  }
  bmp.Close();
  list.Append(ArchiveItemLine(chunk, name));
}

void ExportTiles16(Context& ctx, OutputFile& list, int firstChunk,
                   const std::vector<std::span<const std::uint8_t>>& tiles, bool masked) {
  const std::size_t planes = masked ? 5 : 4;
  const std::size_t tileBytes = masked ? kMaskedTile16Bytes : kTile16Bytes;
  const std::size_t count = (tiles.size() + kTilesPerBand - 1) / kTilesPerBand * kTilesPerBand;

  // Every tile at its fixed size; an empty masked tile is fully transparent, the blank tiles
  // that fill the last band are all zero.
  kit::Bytes all(count * tileBytes, 0);
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    std::uint8_t* tile = &all[t * tileBytes];
    if (masked && tiles[t].empty()) {
      std::fill_n(tile, kTile16Plane, 0xFF);
      continue;
    }
    CopyAvailable(tiles[t], 0, tileBytes, tile);
  }
  const std::size_t planeSize = count * kTile16Plane;
  kit::Bytes source = PlaneMajor(all, count, planes, kTile16Plane);
  if (masked) source = MoveMaskLast(source, planeSize);

  const std::size_t pixelBytes = masked ? 8 : 4;      // pixel-string bytes per plane byte
  const std::size_t rowBytes = 2 * pixelBytes;        // one 16-pixel tile row
  const std::string name = EpisodeDigit(ctx.settings.episode) + (masked ? "TIL-16-MASKED.BMP" : "TIL-16-UNMASKED.BMP");
  BmpFile bmp = CreateBmp(ctx, masked ? 256 : 16, 16 * kTilesPerBand, 16 * (count / kTilesPerBand), name);
  for (std::size_t band = 0; band * kTilesPerBand < count; ++band) {
    const kit::Bytes pixels = PlanesToPixels(masked ? 5 : 4, source, planeSize, band * kTilesPerBand * kTile16Plane,
                                             kTilesPerBand * kTile16Plane);
    for (std::size_t j = 0; j < kTilesPerBand; ++j)
      for (std::size_t r = 0; r < 16; ++r)
        CopyAvailable(pixels, (j * kTile16Plane + 2 * r) * pixelBytes, rowBytes,
                      bmp.Row(band * 16 + r).data() + j * rowBytes);
  }
  bmp.Close();
  list.Append(ArchiveItemLine(firstChunk, name));
}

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

namespace {

// A terminator picture: u16 height (200), u16 width, 200 u16 line offsets, then per line
// u16 runs of black and white pixels, black first, ended by 0xFFFF.
void WriteTerminatorPicture(Context& ctx, const std::string& name, std::span<const std::uint8_t> data, int chunk,
                            const std::string& archiveFile) {
  kit::ByteReader r(data, archiveFile);
  const std::size_t width = r.u16At(2);
  r.require(4, 2 * kTerminatorHeight, "the line offsets of a terminator picture");
  BmpFile bmp = CreateBmp(ctx, 2, width, kTerminatorHeight, name);
  std::vector<std::uint8_t> line;
  for (std::size_t k = 0; k < kTerminatorHeight; ++k) {
    const std::size_t from = r.u16At(4 + 2 * k);
    const std::size_t to = k + 1 < kTerminatorHeight ? r.u16At(4 + 2 * (k + 1)) : data.size();
    if (from > to || to > data.size())
      throw kit::FormatError(archiveFile, "line " + std::to_string(k + 1) + " of the terminator picture in chunk " +
                                              std::to_string(chunk) + " lies outside the chunk");
    line.assign(width, 0);
    std::size_t x = 0;
    std::uint8_t colour = 0;
    for (std::size_t at = from; at + 2 <= to && x < width; at += 2) {
      const std::uint16_t run = r.u16At(at);
      if (run == kTerminatorEndOfLine) continue;
      const std::size_t n = std::min<std::size_t>(run, width - x);
      std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(x), n, colour);
      x += n;
      colour ^= 1;
    }
    std::span<std::uint8_t> row = bmp.Row(k);
    for (std::size_t p = 0; p < width; ++p)
      if (line[p]) row[p / 8] |= static_cast<std::uint8_t>(0x80u >> (p % 8));
  }
  bmp.Close();
}

}  // namespace

void MiscExporter::Export(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                          const std::string& archiveFile) {
  const int episode = ctx.settings.episode;
  std::string name;
  switch (ClassifyMiscChunk(data)) {
    case MiscKind::Text:
      name = ChunkFileName(episode, "TXT", chunk, "TXT");
      WriteRawExportFile(ctx, name, data);
      break;
    case MiscKind::DosScreen:
      name = "DOS-SCREEN" + LastDigit(dosScreens_++) + ".BIN";
      WriteRawExportFile(ctx, name, data.size() == kDosScreenImageBytes ? data.subspan(kDosScreenHeader, kDosScreenBytes) : data);
      break;
    case MiscKind::Short:
      if (!firstShort_) firstShort_ = chunk;
      name = "DEMO" + LastDigit(chunk - *firstShort_) + "." + ExtensionLetters(ctx);
      WriteRawExportFile(ctx, name, data);
      break;
    case MiscKind::Terminator:
      name = ChunkFileName(episode, "TERM", terminators_++, "BMP");
      WriteTerminatorPicture(ctx, name, data, chunk, archiveFile);
      break;
    case MiscKind::Other:
      name = ChunkFileName(episode, "MSC", chunk, ExtensionLetters(ctx));
      WriteRawExportFile(ctx, name, data);
      break;
  }
  list.Append(ArchiveItemLine(chunk, name));
}

}  // namespace vexilo
