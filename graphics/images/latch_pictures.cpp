#include "graphics/images/latch_pictures.h"

#include <algorithm>
#include <array>

#include "graphics/base/messages.h"
#include "graphics/images/bmp.h"
#include "graphics/images/chunkname.h"
#include "graphics/images/list_sections.h"
#include "graphics/images/listfile.h"
#include "graphics/images/planar.h"
#include "shared/files.h"

namespace vexilo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kImageEntryBytes = 16, kImageNameBytes = 8;
constexpr std::size_t kImageTablePositionOffset = 8;
constexpr int kMx2Episode = 9;
constexpr std::size_t kMx2ImageStartBias = 8;

constexpr std::size_t kFontGlyphs = 256, kFontOffsets = 2, kFontWidths = 514;
constexpr std::size_t kFontCell = 24, kFontSheet = kFontCell * 16;
constexpr std::uint8_t kCellBorder = 3, kCellInside = 11;
constexpr std::size_t kFontMarkZeros = 65;
constexpr std::uint16_t kFontMarkValue = 770;

// Requires the planes of a picture, `byteCount` bytes at `offset` in each of `planes` planes,
// to lie inside the data.
void RequirePlanes(const PlanarSource& s, std::size_t offset, std::size_t byteCount, int planes, std::string_view what) {
  const std::uint64_t end = std::uint64_t{offset} + std::uint64_t(planes - 1) * s.planeSize + byteCount;
  if (end > s.data.bytes.size())
    throw kit::FormatError(s.data.fileName, std::string(what) + " lies outside the file (needs " + std::to_string(end) +
                                                " bytes, file has " + std::to_string(s.data.bytes.size()) + ")");
}

std::string NameUpToZero(std::span<const std::uint8_t> bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), 0);
  return std::string(bytes.begin(), end);
}

}  // namespace

std::string TileSheetName(const Context& ctx, std::string_view prefix) {
  return EpisodeDigit(ctx.settings.episode) + std::string(prefix) + "0000.BMP";
}

void ExportTileSheet(Context& ctx, const GameData& header, const PlanarSource& source, const TileSheetParams& p) {
  kit::ByteReader h(header.bytes, header.fileName);
  const std::size_t count = h.u16At(static_cast<std::size_t>(p.countOffset));
  const std::size_t ts = p.tileSize, perRow = p.tilesPerRow;
  const std::size_t rows = (count + perRow - 1) / perRow;
  const std::size_t tilePlaneBytes = ts * ts / 8;
  const std::size_t planeBytes = count * tilePlaneBytes;

  // The tiles as planes: `planar` holds them, plane k of tile t at start + k * planeSize +
  // t * tilePlaneBytes.
  PlanarSource planar = source;
  kit::Bytes reordered;
  std::size_t start = 0;
  if (p.locationSource == tiles::kOwnHeader) {
    kit::ByteReader f(source.data.bytes, source.data.fileName);
    planar.planeSize = f.u16At(4);
    start = f.u32At(14);
  } else if (p.locationSource == tiles::kTileFile) {
    const std::size_t piece = source.planeSize;
    kit::ByteReader f(source.data.bytes, source.data.fileName);
    f.require(0, count * 4 * piece, "its " + std::to_string(count) + " tiles");
    reordered.resize(count * 4 * piece);
    for (std::size_t k = 0; k < 4; ++k)
      for (std::size_t t = 0; t < count; ++t)
        std::copy_n(source.data.bytes.begin() + static_cast<std::ptrdiff_t>((t * 4 + k) * piece), piece,
                    reordered.begin() + static_cast<std::ptrdiff_t>((k * count + t) * piece));
    planar.data.bytes = reordered;
    planar.planeSize = reordered.size() / 4;
  } else {
    start = h.u32At(static_cast<std::size_t>(p.locationSource));
  }
  RequirePlanes(planar, start, planeBytes, 4, "the tiles of " + p.description);

  ctx.Print("Exporting " + p.description + "," + FormatNumber(static_cast<std::int64_t>(count)) + "entries...");
  const kit::Bytes pixels = PlanesToPixels(4, planar.data.bytes, planar.planeSize, start, planeBytes);
  BmpFile bmp = CreateBmp(ctx, 16, perRow * ts, rows * ts, p.bmpName);
  const std::size_t rowBytes = ts / 2;
  for (std::size_t t = 0; t < count; ++t) {
    const std::size_t tileRow = t / perRow, column = t % perRow;
    for (std::size_t r = 0; r < ts; ++r)
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>((t * ts * ts + r * ts) / 2), rowBytes,
                  bmp.Row(tileRow * ts + r).begin() + static_cast<std::ptrdiff_t>(column * rowBytes));
  }
  bmp.Close();
  ctx.PrintLine("done.");
}

void ExportLatchImages(Context& ctx, OutputFile& list, const GameData& header, const PlanarSource& planes,
                       int countOffset) {
  kit::ByteReader h(header.bytes, header.fileName);
  const std::size_t tablePosition = h.u32At(kImageTablePositionOffset);
  const std::size_t count = h.u16At(static_cast<std::size_t>(countOffset));
  std::size_t dataStart = h.u32At(static_cast<std::size_t>(countOffset) + 2);
  if (ctx.settings.episode == kMx2Episode) {
    if (dataStart < kMx2ImageStartBias)
      throw kit::FormatError(header.fileName, "the image data start " + std::to_string(dataStart) + " is below 8");
    dataStart -= kMx2ImageStartBias;
  }
  h.require(tablePosition, count * kImageEntryBytes, "the image table");

  ctx.Print("Exporting unmasked images," + FormatNumber(static_cast<std::int64_t>(count)) + "entries...");
  std::string lines = std::string(kLineEnd) + std::string(kLineEnd) + "~UNMASKED IMAGES:" + std::string(kLineEnd) +
                      std::string(kLineEnd);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = tablePosition + i * kImageEntryBytes;
    const std::size_t width = std::size_t{h.u16At(at)} * 8, height = h.u16At(at + 2);
    const std::size_t offset = h.u32At(at + 4);
    const std::string imageName = NameUpToZero(h.bytesAt(at + 8, kImageNameBytes));
    const std::string name = ChunkFileName(ctx.settings.episode, "BMP", static_cast<std::int64_t>(i), "BMP");
    const std::size_t byteCount = width / 8 * height;
    RequirePlanes(planes, dataStart + offset, byteCount, 4, "image " + std::to_string(i));

    const kit::Bytes pixels = PlanesToPixels(4, planes.data.bytes, planes.planeSize, dataStart + offset, byteCount);
    BmpFile bmp = CreateBmp(ctx, 16, width, height, name);
    for (std::size_t y = 0; y < height; ++y)
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * width / 2), width / 2, bmp.Row(y).begin());
    bmp.Close();
    lines += ListNumber(static_cast<std::int64_t>(i)) + ": " + name + " \"" + imageName + "\"" + std::string(kLineEnd);
  }
  lines += std::string(kLineEnd) + std::string(kLineEnd) + std::string(kLineEnd);
  list.Append(lines);
  ctx.PrintLine("done.");
}

std::size_t FindMonoFont(std::span<const std::uint8_t> executable) {
  std::array<std::uint8_t, kFontMarkZeros + 2> mark{};
  mark[kFontMarkZeros] = kFontMarkValue & 0xFF;
  mark[kFontMarkZeros + 1] = kFontMarkValue >> 8;
  if (executable.size() < 1) return std::string::npos;
  auto found = std::search(executable.begin() + 1, executable.end(), mark.begin(), mark.end());
  if (found == executable.end()) return std::string::npos;
  return static_cast<std::size_t>(found - executable.begin()) - 1;
}

void ExportMonoFont(Context& ctx, const std::string& fontSource) {
  const std::string& folder = ctx.settings.filesFolder;
  const std::string fontFile = folder + "EGAFONT0" + ctx.settings.extension;
  kit::Bytes font;
  std::string fileName;
  if (FileExists(fontFile)) {
    font = kit::ReadFile(fontFile);
    fileName = fontFile;
  } else {
    if (fontSource.empty() || !FileExists(folder + fontSource)) return;
    fileName = folder + fontSource;
    const kit::Bytes exe = kit::ReadFile(fileName);
    const std::size_t at = FindMonoFont(exe);
    if (at == std::string::npos) return;
    font.assign(exe.begin() + static_cast<std::ptrdiff_t>(at), exe.end());
  }

  ctx.Print("Extracting monochrome (masked) font...");
  kit::ByteReader f(font, fileName);
  const std::size_t height = f.u16At(0);
  f.require(kFontWidths, kFontGlyphs, "the glyph widths of the font");

  BmpFile bmp = CreateBmp(ctx, 16, kFontSheet, kFontSheet, ChunkFileName(ctx.settings.episode, "FONT", 1, "BMP"));
  auto put = [&](std::size_t x, std::size_t y, std::uint8_t colour) {
    if (x >= kFontSheet || y >= kFontSheet) return;  // a glyph larger than the sheet is cut
    std::uint8_t& b = bmp.Row(y)[x / 2];
    b = x % 2 ? static_cast<std::uint8_t>((b & 0xF0) | colour) : static_cast<std::uint8_t>((b & 0x0F) | colour << 4);
  };
  for (std::size_t y = 0; y < kFontSheet; ++y)
    for (std::size_t x = 0; x < kFontSheet; ++x) {
      const std::size_t cx = x % kFontCell, cy = y % kFontCell;
      const bool border = cx == 0 || cy == 0 || cx == kFontCell - 1 || cy == kFontCell - 1;
      put(x, y, border ? kCellBorder : kCellInside);
    }

  for (std::size_t c = 0; c < kFontGlyphs; ++c) {
    const std::size_t offset = f.u16At(kFontOffsets + 2 * c);
    if (offset == 0) continue;
    const std::size_t width = f.u8At(kFontWidths + c);
    const std::size_t rowBytes = (width + 7) / 8, glyphBytes = rowBytes * height;
    f.require(offset, 2 * glyphBytes, "glyph " + std::to_string(c));
    const std::size_t left = kFontCell * (c % 16), top = kFontCell * (c / 16);
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < (width + 1) / 2 * 2; ++x) {
        std::uint8_t colour = kCellInside;  // the pixel after a glyph of odd width
        if (x < width) {
          const std::size_t byte = offset + y * rowBytes + x / 8;
          const bool g = (font[byte] >> (7 - x % 8)) & 1, m = (font[byte + glyphBytes] >> (7 - x % 8)) & 1;
          colour = g ? (m ? 0 : 7) : (m ? 8 : 15);
        }
        put(left + x, top + y, colour);
      }
  }
  bmp.Close();
  ctx.PrintLine("done.");
}

// ---- Import

// The most a plane file may hold: far more than any game's, far less than a LIST.TXT naming
// one large picture thousands of times would make.
constexpr std::uint64_t kLargestPlaneFile = std::uint64_t{16} << 20;

void RefuseTooLarge(const std::string& file, const std::string& why) {
  throw kit::FileError(kit::FileError::Kind::Io, file, "it is too large for the game: " + why);
}

std::size_t TableIndex(std::int64_t index, const std::string& listPath, const std::string& line) {
  if (index < 0 || index > 0xFFFE)
    throw kit::FileError(kit::FileError::Kind::Io, listPath,
                         "the number " + std::to_string(index) + " of the line \"" + line +
                             "\" is outside 0..65534, the numbers the game's table can hold");
  return static_cast<std::size_t>(index);
}

OwnFilesImport::OwnFilesImport(Context& ctx, ConversionCache& c, std::string text)
    : cache(c), listText(std::move(text)), listPath(ctx.settings.graphicsFolder + "LIST.TXT") {}

void OwnFilesImport::PutU16(std::size_t at, std::uint32_t value) {
  if (header.size() < at + 2) header.resize(at + 2, 0);
  header[at] = static_cast<std::uint8_t>(value);
  header[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void OwnFilesImport::PutU32(std::size_t at, std::uint32_t value) {
  PutU16(at, value & 0xFFFF);
  PutU16(at + 2, value >> 16);
}

OutputFile& OwnFilesImport::Open(Context& ctx, const std::string& name) {
  outputs_.push_back(OpenForWrite(ctx, name));
  return outputs_.back();
}

void OwnFilesImport::Finish() {
  for (OutputFile& f : outputs_) f.Close();
}

void ImportTileSheet(Context& ctx, OwnFilesImport& in, const TileSheetImportParams& p, OutputFile* tileFile) {
  const std::string name = TileSheetName(ctx, p.prefix);
  FileExists(ctx.settings.graphicsFolder + name, /*optional=*/false);
  const BmpPicture pic = ReadBmp(ctx, in.cache, name, BmpExpectation{.colours = 16, .slot = p.slot});
  const std::size_t ts = p.tileSize;
  if (pic.width % ts != 0 || pic.height % ts != 0)
    throw VexiloError::WithNumbers(MessageCode::NotWholeTiles, pic.path, {static_cast<std::int64_t>(pic.width), static_cast<std::int64_t>(pic.height)});
  const std::size_t across = pic.width / ts, count = across * (pic.height / ts);
  if (count > 0xFFFF) RefuseTooLarge(pic.path, std::to_string(count) + " tiles; the header counts at most 65535");
  if (ts == 8 && count > 256) ReportError(ctx, pic.path, MessageCode::TooManyFontTiles);
  ctx.Print("Importing " + p.description + "," + FormatNumber(static_cast<std::int64_t>(count)) + "entries...");

  // Tile order: tiles left to right, tile rows top to bottom, each tile's rows top to bottom.
  kit::Bytes tiles;
  if (!pic.cacheHit()) {
    const std::size_t rowBytes = pic.width / 2, tileRow = ts / 2;
    tiles.reserve(pic.pixels.size());
    for (std::size_t t = 0; t < count; ++t)
      for (std::size_t r = 0; r < ts; ++r) {
        const std::size_t at = ((t / across) * ts + r) * rowBytes + (t % across) * tileRow;
        tiles.insert(tiles.end(), pic.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                     pic.pixels.begin() + static_cast<std::ptrdiff_t>(at + tileRow));
      }
  }

  in.PutU16(static_cast<std::size_t>(p.countOffset), static_cast<std::uint32_t>(count));
  if (p.locationOffset < 1) {
    const std::size_t to = static_cast<std::size_t>(p.countOffset) + 2;
    if (in.header.size() < to + 4) in.header.resize(to + 4, 0);
    std::copy_n(in.header.begin(), 4, in.header.begin() + static_cast<std::ptrdiff_t>(to));
  } else {
    in.PutU32(static_cast<std::size_t>(p.locationOffset), static_cast<std::uint32_t>(in.redLength()));
  }
  if (p.startFresh) in.planes.Clear();
  in.planes.Append(PlanesOfPicture(in.cache, pic, tiles).planes);

  if (tileFile) {
    kit::Bytes& out = tileFile->bytes();
    out.clear();
    const std::size_t block = in.planeSize;
    for (std::size_t at = 0; block > 0 && at < in.redLength(); at += block)
      for (std::size_t k = 0; k < 4; ++k) {
        const kit::Bytes& plane = in.planes.plane[k];
        out.insert(out.end(), plane.begin() + static_cast<std::ptrdiff_t>(at),
                   plane.begin() + static_cast<std::ptrdiff_t>(std::min(at + block, plane.size())));
      }
    if (ctx.settings.episode == kMx2Episode) tileFile->Append("MsDos");
  }
  ctx.PrintLine("done.");
}

void ImportLatchImages(Context& ctx, OwnFilesImport& in, int countOffset) {
  ctx.Print("Importing unmasked images...");
  const std::size_t tablePosition = in.header.size();
  const std::size_t dataStart = in.redLength();
  in.PutU32(static_cast<std::size_t>(countOffset) + 2, static_cast<std::uint32_t>(dataStart));
  std::int64_t largest = -1;
  for (const std::string& line : ListSectionLines(in.listText, "~UNMASKED IMAGES:")) {
    const std::optional<ListPictureItem> item = ParseListPictureItem(line);
    if (!item) continue;
    const std::size_t index = TableIndex(item->index, in.listPath, line);
    std::string name8 = item->gameName.substr(0, kImageNameBytes);
    name8.resize(kImageNameBytes, '\0');
    const std::size_t offset = in.redLength() - dataStart;
    std::size_t widthBytes = 0, height = 0;
    if (!item->bmpName.empty()) RequirePlainFileName(item->bmpName, in.listPath);
    if (!item->bmpName.empty() && FileExists(ctx.settings.graphicsFolder + item->bmpName)) {
      const BmpPicture pic = ReadBmp(ctx, in.cache, item->bmpName,
                                     BmpExpectation{.colours = 16, .slot = ClassSlot(SlotClass::Bitmap, item->index)});
      if (pic.width % 8 != 0) throw VexiloError(MessageCode::WidthNotEightPixels, pic.path);
      widthBytes = pic.width / 8;
      height = pic.height;
      if (widthBytes > 0xFFFF || height > 0xFFFF)
        RefuseTooLarge(pic.path, "the image table holds widths and heights below 65536");
      in.planes.Append(PlanesOfPicture(in.cache, pic, pic.pixels).planes);
      if (4 * std::uint64_t{in.redLength()} > kLargestPlaneFile)
        RefuseTooLarge(in.listPath, "the images it lists need more than " + std::to_string(kLargestPlaneFile >> 20) +
                                        " MB of planes, more than any game's plane file holds");
    }
    const std::size_t at = tablePosition + index * kImageEntryBytes;
    if (in.header.size() < at + kImageEntryBytes) in.header.resize(at + kImageEntryBytes, 0);
    in.PutU16(at, static_cast<std::uint32_t>(widthBytes));
    in.PutU16(at + 2, static_cast<std::uint32_t>(height));
    in.PutU32(at + 4, static_cast<std::uint32_t>(offset));
    std::copy(name8.begin(), name8.end(), in.header.begin() + static_cast<std::ptrdiff_t>(at + 8));
    largest = std::max(largest, static_cast<std::int64_t>(index));
  }
  in.PutU16(static_cast<std::size_t>(countOffset), static_cast<std::uint32_t>(largest + 1));
  ctx.PrintLine("done.");
}

void WritePlaneFile(OwnFilesImport& in, OutputFile& file) {
  in.planeSize = in.planes.RoundedPlaneSize();
  in.planes.PadTo(in.planeSize, /*withMask=*/false);
  file.bytes() = in.planes.Joined(/*withMask=*/false);
}

}  // namespace vexilo
