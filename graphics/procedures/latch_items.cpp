/*
 * Moves tile sheets, latch images and the monochrome font between the game's header and plane
 * files and BMPs in the graphics folder. An export looks up counts and positions in the header and
 * cuts the pictures out of the planes. An import works on one shared OwnFilesImport: each importer
 * appends to its plane buffers and records in its header where the new data begins, so the order
 * of the calls decides the layout. WritePlaneFile then pads and joins the buffers, and Finish
 * passes the opened files on, so it must come after the last of them is filled.
 */
#include "graphics/procedures/latch_items.h"

#include <algorithm>

#include "graphics/base/messages.h"
#include "graphics/images/bmp.h"
#include "graphics/images/chunkname.h"
#include "graphics/images/list_sections.h"
#include "graphics/images/listfile.h"
#include "shared/files.h"

namespace vexilo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// The stride of the image table: with the table at 48, image 3 has its entry at 48 + 3 * 16 = 96.
constexpr std::size_t kImageEntryBytes = 16;
constexpr int kMx2Episode = 9;

std::string Entries(std::size_t count) { return "," + FormatNumber(static_cast<std::int64_t>(count)) + "entries..."; }

}  // namespace

// ExportTileSheet's callers and ImportTileSheet both need this name, so a change here affects
// which sheet an import looks for.
std::string TileSheetName(const Context& ctx, std::string_view prefix) {
  return EpisodeDigit(ctx.settings.episode) + std::string(prefix) + "0000.BMP";
}

void ExportTileSheet(Context& ctx, const GameData& header, const PlanarSource& source, const TileSheetParams& p) {
  const TileSheetLayout layout{p.countOffset, p.locationSource, p.tileSize, p.tilesPerRow};
  // Converted before the console line is printed, because the number of tiles is known only from
  // the result.
  TileSheet sheet = TileSheetPicture(header, source, layout, p.description, PaletteOfRun(ctx));
  ctx.Print("Exporting " + p.description + Entries(sheet.count));
  WriteBmp(ctx, p.bmpName, std::move(sheet.image));
  ctx.PrintLine("done.");
}

void ExportLatchImages(Context& ctx, OutputFile& list, const GameData& header, const PlanarSource& planes,
                       int countOffset) {
  // The last argument is true for episode 9 alone, whose image data start is stored differently.
  const LatchImageTable table = ReadLatchImageTable(header, countOffset, ctx.settings.episode == kMx2Episode);
  ctx.Print("Exporting unmasked images" + Entries(table.images.size()));
  std::string lines = std::string(kLineEnd) + std::string(kLineEnd) + "~UNMASKED IMAGES:" + std::string(kLineEnd) +
                      std::string(kLineEnd);
  const Palette palette = PaletteOfRun(ctx);
  for (std::size_t i = 0; i < table.images.size(); ++i) {
    const std::string name = ChunkFileName(ctx.settings.episode, "BMP", static_cast<std::int64_t>(i), "BMP");
    WriteBmp(ctx, name, LatchImagePicture(planes, table, i, palette));
    lines += ListNumber(static_cast<std::int64_t>(i)) + ": " + name + " \"" + table.images[i].name + "\"" +
             std::string(kLineEnd);
  }
  lines += std::string(kLineEnd) + std::string(kLineEnd) + std::string(kLineEnd);
  list.Append(lines);
  ctx.PrintLine("done.");
}

void ExportMonoFont(Context& ctx, const std::string& fontSource) {
  const std::string& folder = ctx.settings.filesFolder;
  const std::string fontFile = folder + "EGAFONT0" + ctx.settings.extension;
  kit::Bytes font;
  std::string fileName;
  // A font file of its own wins; the executable is searched only without one.
  if (FileExists(fontFile)) {
    font = kit::ReadFile(fontFile);
    fileName = fontFile;
  } else {
    if (fontSource.empty() || !FileExists(folder + fontSource)) return;
    fileName = folder + fontSource;
    const kit::Bytes exe = kit::ReadFile(fileName);
    const std::size_t at = FindMonoFont(exe);
    if (at == std::string::npos) return;
    // Everything from the match to the end of the executable is kept, so the buffer may run on
    // past the font.
    font.assign(exe.begin() + static_cast<std::ptrdiff_t>(at), exe.end());
  }
  ctx.Print("Extracting monochrome (masked) font...");
  WriteBmp(ctx, ChunkFileName(ctx.settings.episode, "FONT", 1, "BMP"), MonoFontSheet(font, fileName, PaletteOfRun(ctx)));
  ctx.PrintLine("done.");
}

// ---- Import

OwnFilesImport::OwnFilesImport(Context& ctx, ConversionCache& c, std::string text, kit::FileSet& files)
    : cache(c), listText(std::move(text)), listPath(ctx.settings.graphicsFolder + "LIST.TXT"), files_(files) {}

// Stores the low byte first and drops bits above 16: 0x1234 at 16 puts 0x34 at 16 and 0x12 at 17.
// Growth fills the gap with zeros, so fields may be written in any order.
void OwnFilesImport::PutU16(std::size_t at, std::uint32_t value) {
  if (header.size() < at + 2) header.resize(at + 2, 0);
  header[at] = static_cast<std::uint8_t>(value);
  header[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void OwnFilesImport::PutU32(std::size_t at, std::uint32_t value) {
  PutU16(at, value & 0xFFFF);
  PutU16(at + 2, value >> 16);
}

void OwnFilesImport::Put(std::size_t at, std::span<const std::uint8_t> bytes) {
  if (header.size() < at + bytes.size()) header.resize(at + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), header.begin() + static_cast<std::ptrdiff_t>(at));
}

// The files live in a std::list, so a reference returned here stays valid while more files are
// opened.
OutputFile& OwnFilesImport::Open(Context&, const std::string& name) {
  outputs_.emplace_back(name);
  return outputs_.back();
}

void OwnFilesImport::Finish(Context& ctx) {
  for (OutputFile& f : outputs_) AddOutput(ctx, files_, f.name(), f.bytes());
}

void ImportTileSheet(Context& ctx, OwnFilesImport& in, const TileSheetImportParams& p, OutputFile* tileFile) {
  const std::string name = TileSheetName(ctx, p.prefix);
  FileExists(ctx.settings.graphicsFolder + name, /*optional=*/false);
  const BmpPicture pic = ReadBmp(ctx, in.cache, name, BmpExpectation{.colours = 16, .slot = p.slot});
  const std::size_t ts = p.tileSize;
  const std::size_t count = LatchSheetTileCount(pic, ts);
  if (ts == 8 && count > 256) ReportError(ctx, pic.path, MessageCode::TooManyFontTiles);
  ctx.Print("Importing " + p.description + Entries(count));

  // The pixels are regrouped tile by tile first, so that the planes made from them hold one whole
  // tile after another.
  const kit::Bytes tiles = TileOrder(pic.pixels, pic.width, pic.height, ts, false);
  in.PutU16(static_cast<std::size_t>(p.countOffset), static_cast<std::uint32_t>(count));
  // Without a location field the set takes over the header's first four bytes: for a count at 28
  // they are copied to 30..33. The header is grown first, as resizing later would invalidate the
  // iterators.
  if (p.locationOffset < 1) {
    const std::size_t to = static_cast<std::size_t>(p.countOffset) + 2;
    if (in.header.size() < to + 4) in.header.resize(to + 4, 0);
    std::copy_n(in.header.begin(), 4, in.header.begin() + static_cast<std::ptrdiff_t>(to));
  } else {
    // Read before the append below, since the set begins where the red plane ends now.
    in.PutU32(static_cast<std::size_t>(p.locationOffset), static_cast<std::uint32_t>(in.redLength()));
  }
  if (p.startFresh) in.planes.Clear();
  in.planes.Append(PlanesOfPicture(in.cache, pic, tiles).planes);

  if (tileFile) {
    // The whole buffers go into the file, so tiles of an earlier set must have been cleared with
    // startFresh. The caller sets planeSize to one tile plane beforehand; nothing here does.
    tileFile->bytes() = TileFileOf(in.planes, in.planeSize);
    if (ctx.settings.episode == kMx2Episode) tileFile->Append("MsDos");
  }
  ctx.PrintLine("done.");
}

void ImportLatchImages(Context& ctx, OwnFilesImport& in, int countOffset) {
  ctx.Print("Importing unmasked images...");
  // The table starts at the header's present end, so the fixed fields, up to countOffset + 5 at
  // least, must already be there or the table would overlap them.
  const std::size_t tablePosition = in.header.size();
  const std::size_t dataStart = in.redLength();
  in.PutU32(static_cast<std::size_t>(countOffset) + 2, static_cast<std::uint32_t>(dataStart));
  std::int64_t largest = -1;
  for (const std::string& line : ListSectionLines(in.listText, "~UNMASKED IMAGES:")) {
    const std::optional<ListPictureItem> item = ParseListPictureItem(line);
    if (!item) continue;
    const std::size_t index = TableIndex(item->index, in.listPath, line);
    // Taken before the planes are appended and counted from dataStart, not from the start of the
    // plane file.
    const std::size_t offset = in.redLength() - dataStart;
    std::size_t widthBytes = 0, height = 0;
    if (!item->bmpName.empty()) RequirePlainFileName(item->bmpName, in.listPath);
    if (!item->bmpName.empty() && FileExists(ctx.settings.graphicsFolder + item->bmpName)) {
      const BmpPicture pic = ReadBmp(ctx, in.cache, item->bmpName,
                                     BmpExpectation{.colours = 16, .slot = ClassSlot(SlotClass::Bitmap, item->index)});
      // The table stores widths in bytes of eight pixels: 24 pixels become 3, while 20 have no
      // exact value.
      if (pic.width % 8 != 0) throw VexiloError(MessageCode::WidthNotEightPixels, pic.path);
      widthBytes = pic.width / 8;
      height = pic.height;
      if (widthBytes > 0xFFFF || height > 0xFFFF)
        RefuseTooLarge(pic.path, "the image table holds widths and heights below 65536");
      in.planes.Append(PlanesOfPicture(in.cache, pic, pic.pixels).planes);
      // Tested after each image, so an oversized list stops early; the 64-bit product cannot
      // overflow where size_t has 32 bits.
      if (4 * std::uint64_t{in.redLength()} > kLargestPlaneFile)
        RefuseTooLarge(in.listPath, "the images it lists need more than " + std::to_string(kLargestPlaneFile >> 20) +
                                        " MB of planes, more than any game's plane file holds");
    }
    // The entry goes to the place its number names, so lines may come in any order and a repeated
    // number overwrites the earlier entry.
    in.Put(tablePosition + index * kImageEntryBytes, LatchImageEntry(widthBytes, height, offset, item->gameName));
    largest = std::max(largest, static_cast<std::int64_t>(index));
  }
  // The count follows the highest number, not the lines read: images 0, 1 and 5 give 6, with
  // entries 2 to 4 left zero. An empty section gives 0.
  in.PutU16(static_cast<std::size_t>(countOffset), static_cast<std::uint32_t>(largest + 1));
  ctx.PrintLine("done.");
}

void WritePlaneFile(OwnFilesImport& in, OutputFile& file) {
  // Padding has to come before joining, so that each plane starts at a multiple of planeSize. From
  // here on planeSize is no longer that of a tile plane.
  in.planeSize = in.planes.RoundedPlaneSize();
  in.planes.PadTo(in.planeSize, /*withMask=*/false);
  file.bytes() = in.planes.Joined(/*withMask=*/false);
}

}  // namespace vexilo
