/*
 * Turns the chunks of an archive into editable files and back again. An exporter builds the file
 * name, writes the file and only then appends its LIST.TXT line, so a write that throws leaves no
 * line behind. The picture importers work in the opposite direction: the file's bytes go through
 * ReadBmp with the expected format, a check yields the size, tile count or sprite entry, and
 * PlanesOfPicture supplies the planes that are joined into the chunk. MiscExporter and
 * MiscImporter keep running counts, so one object of each has to serve a whole misc section in
 * order.
 */
#include "graphics/procedures/archive_items.h"

#include <limits>

#include "graphics/base/fileops.h"
#include "graphics/images/bmp.h"
#include "graphics/images/chunkname.h"
#include "graphics/images/planar.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/read_ahead.h"

namespace vexilo {

namespace {

// Bytes one tile takes in one plane, at one bit a pixel: 8 rows of 1 byte, and 16 rows of 2 bytes.
constexpr std::size_t kTile8Plane = 8, kTile16Plane = 32;

std::string LastDigit(int n) { return std::to_string(n % 10); }
// The setting starts with its dot, which is dropped because the callers supply their own: ".EXT"
// gives "EXT". The test for empty is needed, as substr(1) throws on an empty string.
std::string ExtensionLetters(const Context& ctx) {
  const std::string& e = ctx.settings.extension;
  return e.empty() ? e : e.substr(1);
}

// Sprite values are stored in these units of a pixel.
std::int64_t UnitOf(const Context& ctx) { return ctx.settings.spriteUnitDivisor != 0 ? ctx.settings.spriteUnitDivisor : 1; }

// The file of an item when it is there (an empty name is no file), read (or read ahead).
std::optional<kit::Bytes> PictureFile(const Context& ctx, const std::string& name) {
  // Without this test the path would be the graphics folder itself.
  if (name.empty()) return std::nullopt;
  const std::string path = ctx.settings.graphicsFolder + name;
  return ctx.readAhead ? ctx.readAhead->Take(path) : ReadNamedFileIfPresent(path);
}

// The file of an item that must be there (fatal FileNotFound), read.
kit::Bytes RequiredFile(const Context& ctx, const std::string& name) {
  const std::string path = ctx.settings.graphicsFolder + name;
  // An empty name ends as FileNotFound too, with the folder alone as the path in the error.
  std::optional<kit::Bytes> file = PictureFile(ctx, name);
  if (!file) throw VexiloError(MessageCode::FileNotFound, path);
  return std::move(*file);
}

bool EndsWithBin(std::string_view name) {
  // The length is tested first because size() - 4 would wrap around for a shorter name and make
  // substr throw.
  return name.size() >= 4 && kit::dos::Upper(name.substr(name.size() - 4)) == ".BIN";
}

// The planes of a tile sheet: its BMP checked and converted in tile order.
struct Sheet {
  std::size_t tiles = 0;
  PlaneSet planes;
};
// slotIndex is the sheet's place among the four: 0 and 1 for 8x8 unmasked and masked, 2 and 3 for
// 16x16.
Sheet ReadSheet(Context& ctx, ConversionCache& cache, const std::string& name, std::size_t size, bool masked,
                std::size_t slotIndex, std::size_t maxTiles) {
  const BmpExpectation expect{.colours = masked ? 256 : 16,
                              .rows = BmpRows::FullWidth,
                              .slot = ClassSlot(SlotClass::TileSheet, static_cast<std::int64_t>(slotIndex))};
  BmpPicture pic = ReadBmp(ctx, cache, name, RequiredFile(ctx, name), expect);
  Sheet sheet;
  sheet.tiles = SheetTileCount(pic, size, maxTiles);
  // AppendTile is later given a tile index and a byte count but no sheet width, so the pixels must
  // be put in tile order before the planes are made from them.
  const kit::Bytes ordered = TileOrder(pic.pixels, pic.width, pic.height, size, masked);
  sheet.planes = PlanesOfPicture(cache, pic, ordered).planes;
  return sheet;
}

}  // namespace

void WriteRawExportFile(Context& ctx, const std::string& name, std::span<const std::uint8_t> data) {
  WriteDataFile(ctx, ctx.settings.graphicsFolder + name, kit::Bytes(data.begin(), data.end()));
}

void ExportFont(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data) {
  const std::string name = ChunkFileName(ctx.settings.episode, "FONT", chunk, "000");
  WriteRawExportFile(ctx, name, data);
  list.Append(ArchiveItemLine(chunk, name));
}

// The size is a separate argument because the chunk holds plane data alone; the import likewise
// returns the chunk and its size side by side.
void ExportUnmaskedBitmap(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                          const PictureSize& size, const std::string& archiveFile) {
  const std::string name = ChunkFileName(ctx.settings.episode, "BMP", chunk, "BMP");
  WriteBmp(ctx, name, UnmaskedBitmapPicture(data, size, chunk, archiveFile, PaletteOfRun(ctx)));
  list.Append(ArchiveItemLine(chunk, name));
}

void ExportMaskedBitmap(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                        const PictureSize& size, const std::string& archiveFile) {
  const std::string name = ChunkFileName(ctx.settings.episode, "MBMP", chunk, "BMP");
  WriteBmp(ctx, name, MaskedBitmapPicture(data, size, chunk, archiveFile, PaletteOfRun(ctx)));
  list.Append(ArchiveItemLine(chunk, name));
}

void ExportSprite(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data,
                  const SpriteEntry& entry, const std::string& archiveFile) {
  const std::string name = ChunkFileName(ctx.settings.episode, "SPR", chunk, "BMP");
  const std::int64_t unit = UnitOf(ctx);
  SpritePicture sprite = SpriteSheetPicture(data, entry, unit, chunk, archiveFile, PaletteOfRun(ctx));
  WriteBmp(ctx, name, std::move(sprite.image));
  // Only the image was moved out of the sprite above, so its box and boxDrawn can still be read.
  const HitBox& b = sprite.box;
  const std::string hitBox = sprite.boxDrawn ? std::string() : HitBoxField(b.left, b.top, b.right, b.bottom);
  // The origin goes from stored units to whole pixels: with a unit of 16, a stored 32 is written
  // as 2. The box is not divided here, since SpriteSheetPicture was already given the unit.
  list.Append(ArchiveItemLine(chunk, name) +
              SpriteItemFields(hitBox, OriginField(entry.originX / unit, entry.originY / unit), entry.shifts));
}

// The file name carries the episode and the masked flag but no chunk number, so a second call with
// the same flag would write to the same name.
void ExportTiles8(Context& ctx, OutputFile& list, int chunk, std::span<const std::uint8_t> data, bool masked) {
  const std::string name = EpisodeDigit(ctx.settings.episode) + (masked ? "TIL-8-MASKED.BMP" : "TIL-8-UNMASKED.BMP");
  WriteBmp(ctx, name, Tiles8Picture(data, masked, PaletteOfRun(ctx)));
  list.Append(ArchiveItemLine(chunk, name));
}

// The whole run of tiles gets a single list line. With firstChunk 100 and three tiles, the line
// says 100 and the sheet also covers 101 and 102; on import the number of chunks comes from the
// sheet.
void ExportTiles16(Context& ctx, OutputFile& list, int firstChunk,
                   const std::vector<std::span<const std::uint8_t>>& tiles, bool masked) {
  const std::string name = EpisodeDigit(ctx.settings.episode) + (masked ? "TIL-16-MASKED.BMP" : "TIL-16-UNMASKED.BMP");
  WriteBmp(ctx, name, Tiles16Picture(tiles, masked, PaletteOfRun(ctx)));
  list.Append(ArchiveItemLine(firstChunk, name));
}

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
      WriteRawExportFile(ctx, name, DosScreenFileOf(data));
      break;
    case MiscKind::Short:
      // The first short chunk fixes the base, and later ones are named by their distance from it,
      // not by a count: with the first at 4500, chunk 4502 becomes DEMO2 even if 4501 was of
      // another kind.
      if (!firstShort_) firstShort_ = chunk;
      name = "DEMO" + LastDigit(chunk - *firstShort_) + "." + ExtensionLetters(ctx);
      WriteRawExportFile(ctx, name, data);
      break;
    case MiscKind::Terminator:
      // Numbered by order of appearance from 0, unlike the text and other files, which carry the
      // chunk number. The list line below still gives the real chunk.
      name = ChunkFileName(episode, "TERM", terminators_++, "BMP");
      WriteBmp(ctx, name, TerminatorPicture(data, chunk, archiveFile, PaletteOfRun(ctx)));
      break;
    case MiscKind::Other:
      name = ChunkFileName(episode, "MSC", chunk, ExtensionLetters(ctx));
      WriteRawExportFile(ctx, name, data);
      break;
  }
  list.Append(ArchiveItemLine(chunk, name));
}

kit::Bytes ImportRawFile(Context& ctx, const std::string& name) { return RequiredFile(ctx, name); }

ImportedBitmap ImportUnmaskedBitmap(Context& ctx, ConversionCache& cache, const std::string& name,
                                    std::optional<std::size_t> slot) {
  std::optional<kit::Bytes> file = PictureFile(ctx, name);
  // One zero byte for each of the four planes. Returning here means ReadBmp is not reached, so no
  // picture is checked or converted for this item.
  if (!file) return {kit::Bytes(4, 0), PictureSize{1, 1}};
  BmpPicture pic = ReadBmp(ctx, cache, name, std::move(*file), BmpExpectation{.colours = 16, .slot = slot});
  const PictureSize size = CheckBitmapPicture(pic);
  return {PlanesOfPicture(cache, pic, pic.pixels).planes.MaskLast(), size};
}

ImportedBitmap ImportMaskedBitmap(Context& ctx, ConversionCache& cache, const std::string& name,
                                  std::optional<std::size_t> slot) {
  std::optional<kit::Bytes> file = PictureFile(ctx, name);
  // One byte more than for an unmasked bitmap, for the mask plane.
  if (!file) return {kit::Bytes(5, 0), PictureSize{1, 1}};
  BmpPicture pic = ReadBmp(ctx, cache, name, std::move(*file),
                           BmpExpectation{.colours = 256, .rows = BmpRows::FullWidth, .slot = slot});
  const PictureSize size = CheckBitmapPicture(pic);
  return {PlanesOfPicture(cache, pic, pic.pixels).planes.MaskFirst(), size};
}

ImportedSprite ImportSprite(Context& ctx, ConversionCache& cache, const ArchiveItem& item,
                            std::optional<std::size_t> slot) {
  std::optional<kit::Bytes> file = PictureFile(ctx, item.fileName);
  if (!file) return {kit::Bytes(5, 0), SpriteEntry{1, 1, 0, 0, 0, 0, 0, 0, 1}};
  BmpPicture pic = ReadBmp(ctx, cache, item.fileName, std::move(*file),
                           BmpExpectation{.colours = 256, .rows = BmpRows::SplitHalves, .slot = slot});
  // This has to come before the planes are made, because the trailer it produces is handed to
  // PlanesOfPicture along with the pixels.
  const SpritePictureEntry sprite = SpriteOfPicture(pic, item, UnitOf(ctx));
  return {PlanesOfPicture(cache, pic, pic.pixels, sprite.trailer).planes.MaskFirst(), sprite.entry};
}

kit::Bytes ImportTiles8(Context& ctx, ConversionCache& cache, const std::string& name, bool masked) {
  const Sheet sheet = ReadSheet(ctx, cache, name, 8, masked, masked ? 1 : 0, MaxTiles8(masked));
  kit::Bytes chunk;
  // Tiles follow one another in a single chunk, each with all its planes together: 32 bytes a tile
  // unmasked, 40 with the mask.
  for (std::size_t t = 0; t < sheet.tiles; ++t) AppendTile(chunk, sheet.planes, t, kTile8Plane);
  return chunk;
}

std::vector<kit::Bytes> ImportTiles16(Context& ctx, ConversionCache& cache, const std::string& name, bool masked) {
  // The 16x16 sheets get no upper limit on tiles, as each tile becomes a chunk of its own.
  const Sheet sheet = ReadSheet(ctx, cache, name, 16, masked, masked ? 3 : 2, std::numeric_limits<std::size_t>::max());
  std::vector<kit::Bytes> chunks(sheet.tiles);
  // chunks[t] is tile t of the sheet, 128 bytes unmasked or 160 with the mask, so the order of the
  // result is the order of the chunk numbers.
  for (std::size_t t = 0; t < sheet.tiles; ++t) AppendTile(chunks[t], sheet.planes, t, kTile16Plane);
  return chunks;
}

kit::Bytes MiscImporter::Import(Context& ctx, ConversionCache& cache, const std::string& name) {
  kit::Bytes file = RequiredFile(ctx, name);
  // Content is tested before the name, so a file that starts with "BM" is read as a picture even
  // if it is called .BIN.
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
    // The count moves on with each picture, giving the first slot index 0 and the next 1. A new
    // MiscImporter for every item would give them all the same slot.
    const auto slot = ClassSlot(SlotClass::Fullscreen, terminators_++);
    BmpPicture pic = ReadBmp(ctx, cache, name, std::move(file),
                             BmpExpectation{.height = kTerminatorHeight, .colours = 2, .slot = slot});
    // The chunk is built from the BMP's file bytes, which are taken from pic because file was
    // moved into ReadBmp.
    kit::Bytes chunk = TerminatorChunk(pic.file, pic.width, pic.path);
    // A terminator picture never goes through PlanesOfPicture, so it is recorded here without
    // planes, and only once TerminatorChunk has returned.
    RecordBmpOnly(cache, pic);
    return chunk;
  }
  if (EndsWithBin(name)) return DosScreenChunk(file);
  return file;
}

}  // namespace vexilo
