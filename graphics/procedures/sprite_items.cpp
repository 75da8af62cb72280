/*
 * Turns the sprite table and sprite files into BMPs and list lines, and builds both again from
 * them. The export walks the table in order and moves on to the next sprite file when the
 * locations fall back. The import collects pictures in the shared plane buffers, puts each table
 * entry into the header, and writes the buffers out as a file at each ":" line and once more at
 * the end. Both directions use the same unit from the settings for origins and hit boxes, so
 * measures survive a round trip only while that setting stays the same.
 */
#include "graphics/procedures/sprite_items.h"

#include <algorithm>

#include "graphics/base/fileops.h"
#include "graphics/base/messages.h"
#include "graphics/images/bmp.h"
#include "graphics/images/chunkname.h"
#include "graphics/images/list_sections.h"
#include "graphics/images/listfile.h"
#include "shared/files.h"

namespace vexilo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// The distance between table entries in the header: sprite 3 begins 384 bytes after the table's
// start.
constexpr std::size_t kSpriteEntryBytes = 128;

// A sprite item's picture as the import takes it: its size and its hit box in game units.
struct ImportedSpritePicture {
  bool present = false;
  // The defaults are what a sprite without a BMP gets in its table entry: no width and a height of
  // 1.
  std::size_t widthBytes = 0, height = 1;
  std::array<std::int64_t, 4> box{};
};

// The item's BMP, when the graphics folder holds it, into the plane buffers; its hit box is
// the one it shows, else the line's.
ImportedSpritePicture ReadSpritePicture(Context& ctx, OwnFilesImport& in, const SpriteLine& item,
                                        std::int64_t index, const std::string& line, std::int64_t unit) {
  ImportedSpritePicture out;
  // The name is checked before it is joined to the folder path.
  if (!item.bmpName.empty()) RequirePlainFileName(item.bmpName, in.listPath);
  out.present = !item.bmpName.empty() && FileExists(ctx.settings.graphicsFolder + item.bmpName);
  if (!out.present) {
    // No picture: the entry keeps what its line gives.
    for (std::size_t k = 0; k < 4; ++k) out.box[k] = SpriteGameUnits(item.box[k], unit, in.listPath, line);
    return out;
  }
  const BmpPicture pic = ReadBmp(
      ctx, in.cache, item.bmpName,
      BmpExpectation{.colours = 256, .rows = BmpRows::SplitHalves, .slot = ClassSlot(SlotClass::Sprite, index)});
  // The BMP holds two halves side by side, so a 48-pixel BMP is a 24-pixel sprite of 3 bytes a
  // row.
  const std::size_t width = pic.width / 2;
  if (width > kWidestSprite) ReportError(ctx, pic.path, MessageCode::SpriteTooWide, MessageValues{item.bmpName, {}});
  // Each half must fill whole bytes, hence 16 and not 8: a width of 40 would leave halves of 20
  // pixels, which is two and a half bytes.
  if (pic.width % 16 != 0) throw VexiloError(MessageCode::WidthNotEightPixels, pic.path);
  const std::array<std::int64_t, 4> box = DrawnHitBox(pic).value_or(item.box);
  for (std::size_t k = 0; k < 4; ++k) out.box[k] = SpriteGameUnits(box[k], unit, in.listPath, line);
  out.widthBytes = width / 8;
  out.height = pic.height;
  if (out.widthBytes > 0xFFFF || out.height > 0xFFFF) RefuseTooLarge(pic.path, "the sprite table holds sizes below 65536");
  // The hit box in game units travels with the planes as a trailer, so it has to be settled and
  // converted before this call.
  in.planes.Append(PlanesOfPicture(in.cache, pic, pic.pixels, HitBoxTrailer(out.box)).planes);
  return out;
}

// The sprite file name of a ":" line.
std::string SpriteFileOfLine(const std::string& line, const std::string& listPath) {
  std::string name = line.substr(1);
  // A name of blanks only becomes empty here; in the next line npos + 1 then wraps to 0, which
  // erases nothing more. The empty name is left to RequirePlainFileName.
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  return RequirePlainFileName(name, listPath);
}

}  // namespace

void ExportSprites(Context& ctx, OutputFile& list, const GameData& header, const SpriteFiles& files,
                   const SpriteTableOffsets& offsets) {
  const std::vector<SpriteTableRecord> records = ReadSpriteTable(header, offsets);
  const std::int64_t unit = SpriteUnit(ctx.settings.spriteUnitDivisor);
  const Palette palette = PaletteOfRun(ctx);

  ctx.Print("Exporting masked sprites," + FormatNumber(static_cast<std::int64_t>(records.size())) + "entries...");
  std::string lines = std::string(kLineEnd) + std::string(kLineEnd) + "~MASKED SPRITES:" + std::string(kLineEnd) +
                      std::string(kLineEnd);
  // The added "?" gives the last name a separator behind it like the others.
  std::string names = files.list + "?";
  // These live outside the loop because one loaded file serves many records, until the locations
  // start again.
  kit::Bytes file, storage;
  PlanarSource planes;
  std::size_t previous = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const SpriteTableRecord& r = records[i];
    // Each location is compared with the one just before it. With 0, 640, 1280, 0 the fourth
    // record opens the second file; an equal location stays in the same file.
    if (i == 0 || r.location < previous) {
      const std::string listed = NextListName(names);
      auto other = files.readFrom.find(listed);
      const std::string path = ctx.settings.filesFolder + (other != files.readFrom.end() ? other->second : listed);
      FileExists(path, /*optional=*/false);
      file = ReadNamedFile(path);
      planes = UnpackSpriteFile(ctx.settings.episode, header, offsets, file, path, storage);
      // The list keeps the listed name even when the bytes came from another file, so an import
      // writes the sprites under that name.
      lines += std::string(kLineEnd) + ":" + listed + std::string(kLineEnd);
    }
    previous = r.location;

    const std::string name = ChunkFileName(ctx.settings.episode, "SPR", static_cast<std::int64_t>(i), "BMP");
    OwnSpritePicture sprite = SpritePictureOf(planes, r, unit, i, palette);
    // A sprite without an image gets no BMP but still gets its line below, which keeps its name,
    // origin and number in the list.
    if (sprite.image) WriteBmp(ctx, name, std::move(*sprite.image));
    const HitBox& b = sprite.box;
    // A box drawn in the picture is not repeated in the line. The import looks in the picture
    // first and falls back on the line, so one of the two has to carry it.
    const std::string hitBox = sprite.boxDrawn ? std::string() : HitBoxField(b.left, b.top, b.right, b.bottom);
    lines += ListNumber(static_cast<std::int64_t>(i)) + ": " + name + " \"" + r.name + "\" " +
             SpriteOriginField(r.originX, r.originY, unit) + " " + hitBox + std::string(kLineEnd);
  }
  list.Append(lines);
  ctx.PrintLine("done.");
}

void ImportSprites(Context& ctx, OwnFilesImport& in, const SpriteTableOffsets& offsets, const std::string& firstFile) {
  // Drops what the font, image or tile steps left behind; sprite locations count from the start of
  // these buffers.
  in.planes.Clear();
  ctx.Print("Importing masked sprites...");
  // Taken before the first entry is put, since the entries lengthen the header.
  const std::size_t tablePosition = in.header.size();
  in.PutU32(static_cast<std::size_t>(offsets.table), static_cast<std::uint32_t>(tablePosition));
  const int episode = ctx.settings.episode;
  const std::int64_t unit = SpriteUnit(ctx.settings.spriteUnitDivisor);
  const std::string& folder = ctx.settings.filesFolder;

  std::string current = firstFile;
  auto closeFile = [&] {
    // Nothing collected means no file, so a ":" line ahead of the first sprite does not create an
    // empty `firstFile`.
    if (in.redLength() == 0) return;
    const std::size_t planeSize = PadsSpritePlanes(episode) ? in.planes.RoundedPlaneSize() : in.redLength();
    in.planes.PadTo(planeSize, /*withMask=*/true);
    OutputFile& file = in.Open(ctx, folder + current);
    file.bytes() = PackageSpriteFile(episode, in.planes, planeSize, folder + current);
    if (offsets.planeSize > 0) in.PutU32(static_cast<std::size_t>(offsets.planeSize), static_cast<std::uint32_t>(planeSize));
    // Clearing makes the locations of the next file start at 0 again.
    in.planes.Clear();
  };

  std::int64_t largest = -1;
  for (const std::string& line : ListSectionLines(in.listText, "~MASKED SPRITES:")) {
    if (!line.empty() && line.front() == ':') {
      // The finished file must be closed while `current` still holds its name.
      closeFile();
      current = SpriteFileOfLine(line, in.listPath);
      continue;
    }
    const std::optional<SpriteLine> item = ParseSpriteLine(line, in.listPath);
    if (!item) continue;
    // Must be read before ReadSpritePicture, which appends the picture and would move the location
    // past it.
    const std::size_t location = in.redLength();
    const std::int64_t index = static_cast<std::int64_t>(item->index);
    const ImportedSpritePicture pic = ReadSpritePicture(ctx, in, *item, index, line, unit);
    if (!SpriteLocationFits(location))
      RefuseTooLarge(folder + current, "sprites lie beyond the 1 MB a segment can reach");
    const std::array<std::int64_t, 2> origin{SpriteGameUnits(item->origin[0], unit, in.listPath, line),
                                             SpriteGameUnits(item->origin[1], unit, in.listPath, line)};
    // The index decides the place, not the order of the lines: index 2 goes 256 bytes behind the
    // table's start, and a repeated index overwrites the earlier entry.
    in.Put(tablePosition + item->index * kSpriteEntryBytes,
           SpriteTableEntryBytes(pic.widthBytes, pic.height, location, pic.box, item->name12, origin, pic.present));
    largest = std::max(largest, index);
  }
  // No ":" line follows the last file, so it is closed here.
  closeFile();
  // The count covers gaps in the numbering: indexes 0, 1 and 5 give 6. With no sprite lines at
  // all, -1 + 1 gives 0.
  in.PutU16(static_cast<std::size_t>(offsets.count), static_cast<std::uint32_t>(largest + 1));
  ctx.PrintLine("done.");
  const std::int64_t limit = ctx.settings.locationValues[1];
  // A limit of zero or below switches the check off.
  if (limit > 0 && static_cast<std::int64_t>(in.header.size()) > limit)
    ReportError(ctx, ctx.settings.filesFolder + ctx.settings.headerName + ctx.settings.extension,
                MessageCode::FileOverwritesGameData);
}

}  // namespace vexilo
