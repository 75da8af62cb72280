/*
 * Rebuilds the header, plane, tile and sprite files of a game from the list text and the pictures,
 * with one entry point for each file layout. Each entry point starts a zeroed header in memory,
 * runs the import steps in the order their data must lie in the shared plane buffers, and writes
 * the plane file before the sprites reuse those buffers. Along the way the steps patch positions
 * and sizes into in.header, and the sprite table is added at its end. FinishImport comes last,
 * because it copies the header into its output file. in.planeSize is shared too and changes its
 * meaning from step to step, so its value has to be stored before the next step sets it.
 */
#include "graphics/procedures/own_files.h"

#include "graphics/archive/game_files.h"
#include "graphics/base/fileops.h"
#include "graphics/images/list_sections.h"
#include "graphics/procedures/fullscreen_items.h"
#include "graphics/procedures/latch_items.h"
#include "graphics/procedures/sprite_items.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/shown_name.h"

namespace vexilo {

namespace {

// The backup slots of the sheets: the first of their classes.
const std::size_t kFontSlot = *ClassSlot(SlotClass::Font, 0);
const std::size_t kTileSheetSlot = *ClassSlot(SlotClass::TileSheet, 0);
const std::size_t kMiscSheetSlot = *ClassSlot(SlotClass::MiscPicture, 0);
constexpr std::uint16_t kDefaultTileCount = 910;

// The header as every import starts it: zeros up to the fixed part's end, the image table
// position at offset 8.
OutputFile& StartHeader(Context& ctx, OwnFilesImport& in, std::size_t fixedPart) {
  OutputFile& header = in.Open(ctx, ctx.settings.filesFolder + ctx.settings.headerName + ctx.settings.extension);
  // The header grows and is patched in in.header. The opened file stays without these bytes until
  // FinishImport, so the returned reference is kept through the whole import.
  in.header.assign(fixedPart, 0);
  // The image table starts directly behind the fixed part, so the size of the fixed part is also
  // the table's position.
  in.PutU32(latchheader::kImageTable, static_cast<std::uint32_t>(fixedPart));
  return header;
}

void FinishImport(Context& ctx, OwnFilesImport& in, OutputFile& header) {
  // This is a copy: a header field put after this line would not reach the file.
  header.bytes() = in.header;
  in.Finish(ctx);
}

TileSheetImportParams FontSheet() { return {16, 18, 8, kFontSlot, true, "FON", "8x8 font"}; }

// The "~EXTRA TILESETS" lines back into TILEHEAD; the header's tile count comes from the last
// set named (910 when its file is missing), the tiles' position is where the latch planes end.
void UpdateTileHead(Context& ctx, OwnFilesImport& in) {
  const Settings& s = ctx.settings;
  OutputFile& file = in.Open(ctx, s.filesFolder + "TILEHEAD" + s.extension);
  // Slots of levels that no line names stay zero. The buffer begins at the minimum size and only
  // ever grows.
  kit::Bytes tilehead(tilehead::kMinimumSize, 0);
  std::string lastSet;
  for (const std::string& line : ListSectionLines(in.listText, "~EXTRA TILESETS")) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The level is read from at most three characters before the colon. In "Level 12:" the colon
    // is at 8, so from is 5 and the text read is " 12"; with the colon at 2, reading starts at 0.
    const std::size_t from = colon >= 3 ? colon - 3 : 0;
    const std::int64_t level = ListValue(std::string_view(line).substr(from, colon - from));
    // A negative level must stop here, as the cast to std::size_t below would turn it into a huge
    // slot offset.
    if (level < 0)
      throw kit::FileError(kit::FileError::Kind::Io, in.listPath, "the line \"" + kit::ShownName(line) + "\" names no level");
    const std::size_t open = line.find('"');
    if (open == std::string::npos) continue;
    const std::size_t close = line.find('"', open + 1);
    // Without a closing quote the name runs to the end of the line.
    std::string name = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    name.resize(std::min(name.size(), tilehead::kNameBytes));
    // Only the part before a zero byte counts as the file name, while the slot gets the whole cut
    // name. An empty name leaves lastSet at the set named before it.
    const std::string setFile = name.substr(0, name.find('\0'));
    if (!setFile.empty()) lastSet = RequirePlainFileName(setFile, in.listPath);
    const std::size_t at = static_cast<std::size_t>(level) * tilehead::kSlotBytes;
    // The slot must exist in full before the copy: level 5 needs room for six slots, since levels
    // count from 0.
    if (tilehead.size() < at + tilehead::kSlotBytes) tilehead.resize(at + tilehead::kSlotBytes, 0);
    std::copy(name.begin(), name.end(), tilehead.begin() + static_cast<std::ptrdiff_t>(at));
  }
  file.bytes() = tilehead;

  std::uint32_t count = kDefaultTileCount;
  const std::string setPath = s.filesFolder + lastSet;
  // The default count also stands when no line named a set; without the empty test the path would
  // be the bare folder. Otherwise the count is the 16-bit value at the start of the set file.
  if (!lastSet.empty() && FileExists(setPath)) count = kit::ByteReader(ReadNamedFile(setPath), setPath).u16At(0);
  in.PutU16(28, count);
  // The length is taken as it is now, so the font and the latch images must already be in the
  // planes.
  in.PutU32(30, static_cast<std::uint32_t>(in.redLength()));
}

}  // namespace

// Font, images and, without extra tilesets, the tiles share one plane file in this order. It has
// to be written before ImportSprites, which clears the planes.
void ImportLatchFiles(Context& ctx, ImportJob& job) {
  kit::dos::ListingCacheScope listings;
  const Settings& s = ctx.settings;
  OwnFilesImport in(ctx, job.cache, job.listText, job.files);
  OutputFile& header = StartHeader(ctx, in, latchheader::kFixedPartLatch);
  ImportTileSheet(ctx, in, FontSheet());
  ImportLatchImages(ctx, in, 34);
  // With extra tilesets the tiles stay in their set files, and the header only gets a count and a
  // position, at the same offsets 28 and 30 that the other branch passes on.
  if (ListHasLine(in.listText, "~EXTRA TILESETS"))
    UpdateTileHead(ctx, in);
  else
    ImportTileSheet(ctx, in, {28, 30, 16, kTileSheetSlot, false, "TIL", "16x16 tiles"});
  WritePlaneFile(in, in.Open(ctx, s.filesFolder + s.latchName + s.extension));
  in.PutU32(latchheader::kPlaneSize, static_cast<std::uint32_t>(in.planeSize));
  // The files are written unpacked; the LZW flag stays 0.
  ImportSprites(ctx, in, SpriteTableOffsets{4, 12, 40, 42}, s.spriteName + s.extension);

  // The names are joined with "?". In episode 1 the two previews follow the end text, giving
  // "END?FIRST?SECOND"; episode 10 replaces the configured name altogether.
  std::string pictures = s.endTextName;
  if (s.episode == 10) pictures = "ENDEGA.QNT";
  if (s.episode == 1) pictures += "?" + s.firstPreviewName + "?" + s.secondPreviewName;
  ImportFullscreen(ctx, in, pictures);
  FinishImport(ctx, in, header);
}

// The tiles go to a file of their own here, so the latch planes hold just the font and the images,
// and both the planes and the header are held to a fixed size.
void ImportMx2Files(Context& ctx, ImportJob& job) {
  kit::dos::ListingCacheScope listings;
  const Settings& s = ctx.settings;
  OwnFilesImport in(ctx, job.cache, job.listText, job.files);
  OutputFile& header = StartHeader(ctx, in, latchheader::kFixedPartOwn);
  ImportTileSheet(ctx, in, FontSheet());
  // The font has the first 248 bytes of every plane; the images follow.
  for (std::size_t k = 0; k < 4; ++k)
    if (in.planes.plane[k].size() > mx2::kFontPlaneLimit) in.planes.plane[k].resize(mx2::kFontPlaneLimit);
  // Taken after the cut and before the images are added; at any other moment it would not be where
  // the images begin.
  const std::size_t imageStart = in.redLength();
  ImportLatchImages(ctx, in, 40);
  // Checked before the plane file is opened, so planes that are too long stop the import first.
  if (in.redLength() > mx2::kLatchPlaneLimit)
    throw VexiloError::WithNumbers(MessageCode::LatchTooLarge, s.latchName + " should be 13232B", {static_cast<std::int64_t>(in.redLength())});
  const std::string latchPath = s.filesFolder + s.latchName + s.extension;
  WritePlaneFile(in, in.Open(ctx, latchPath));
  in.PutU32(latchheader::kPlaneSize, static_cast<std::uint32_t>(in.planeSize));
  // The game reads the image data start 8 bytes below the value it finds here.
  in.PutU32(42, static_cast<std::uint32_t>(imageStart + 8));
  // planeSize counts a single plane, hence the factor 4: 3000 bytes a plane are compared as 12000.
  if (s.locationValues[0] < static_cast<std::int64_t>(4 * in.planeSize)) ReportError(ctx, latchPath, MessageCode::FileOverwritesGameData);

  OutputFile& tiles = in.Open(ctx, s.filesFolder + "EGATILES.MX2");
  // A 16x16 tile takes 2 bytes x 16 rows = 32 bytes in a plane. This overwrites the latch plane
  // size, which the header entry and the check above still needed.
  in.planeSize = 32;
  ImportTileSheet(ctx, in, {34, 0, 16, kTileSheetSlot, true, "TIL", "16x16 tiles"}, &tiles);
  ImportSprites(ctx, in, SpriteTableOffsets{0, 12, 46, 48}, "S_MOXY.MX2");
  // The check follows ImportSprites because the sprite table lengthens the header.
  if (in.header.size() > mx2::kHeaderSize)
    throw VexiloError::WithNumbers(MessageCode::HeaderTooLarge, s.headerName + " should be 26192B", {static_cast<std::int64_t>(in.header.size())});
  ImportFullscreen(ctx, in, "PROGPIC.MX2?STARPIC.MX2?TITLE1.MX2?TITLE2.MX2");
  ImportIntroPicture(ctx, in);
  FinishImport(ctx, in, header);
}

void ImportOmbFiles(Context& ctx, ImportJob& job) {
  kit::dos::ListingCacheScope listings;
  const Settings& s = ctx.settings;
  OwnFilesImport in(ctx, job.cache, job.listText, job.files);
  OutputFile& header = StartHeader(ctx, in, latchheader::kFixedPartOwn);
  ImportTileSheet(ctx, in, FontSheet());
  // No latch images are imported in this layout, so the plane file holds the font alone.
  WritePlaneFile(in, in.Open(ctx, s.filesFolder + "EGAPLANE.OMB"));
  in.PutU32(latchheader::kPlaneSize, static_cast<std::uint32_t>(in.planeSize));
  in.planeSize = 32;
  OutputFile& tiles = in.Open(ctx, s.filesFolder + "EGATILES.OMB");
  ImportTileSheet(ctx, in, {28, 30, 16, kTileSheetSlot, true, "TIL", "16x16 tiles"}, &tiles);
  ImportSprites(ctx, in, SpriteTableOffsets{0, 12, 40, 42}, "S_NINJA.OMB");
  ImportFullscreen(ctx, in, "ENDPIC.OMB");
  FinishImport(ctx, in, header);
}

void ImportFndFiles(Context& ctx, ImportJob& job) {
  kit::dos::ListingCacheScope listings;
  const Settings& s = ctx.settings;
  OwnFilesImport in(ctx, job.cache, job.listText, job.files);
  OutputFile& header = StartHeader(ctx, in, latchheader::kFixedPartOwn);
  ImportTileSheet(ctx, in, FontSheet());
  ImportLatchImages(ctx, in, 40);
  WritePlaneFile(in, in.Open(ctx, s.filesFolder + "EGAPLANE.FND"));
  in.PutU32(latchheader::kPlaneSize, static_cast<std::uint32_t>(in.planeSize));
  // A 32x32 tile takes 4 bytes x 32 rows = 128 bytes in a plane; the 16x16 tiles further down go
  // back to 32.
  in.planeSize = 128;
  OutputFile& bigTiles = in.Open(ctx, s.filesFolder + "EGABTILE.FND");
  ImportTileSheet(ctx, in, {28, 30, 32, kTileSheetSlot, true, "TIL", "32x32 tiles"}, &bigTiles);
  in.planeSize = 32;
  OutputFile& tiles = in.Open(ctx, s.filesFolder + "EGATILES.FND");
  ImportTileSheet(ctx, in, {28, 30, 16, kMiscSheetSlot, true, "MSC", "QOR tiles"}, &tiles);
  ImportSprites(ctx, in, SpriteTableOffsets{0, 12, 46, 48}, "S_PLAY.FND");
  ImportFullscreen(ctx, in, "ENDPIC.FND?MENUPIC.FND?ROOMPIC.FND?SOFTPIC.FND?TITLEPIC.FND");
  FinishImport(ctx, in, header);
}

}  // namespace vexilo
