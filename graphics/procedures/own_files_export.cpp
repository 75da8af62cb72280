/*
 * Runs the exports of the episodes that keep graphics in separate files. Each procedure loads the
 * header first, because counts, locations and the plane size are read from it, then pairs it with
 * a latch or tile file as a PlanarSource and calls the converters with that game's offsets. The
 * converters append to the job's list file in call order, which fixes the order of the sections in
 * LIST.TXT. Latch files may be LZW-coded and are then read from temporary copies; the MX2 header
 * and latch may have to be cut out of the executable.
 */
#include "graphics/procedures/own_files.h"

#include <vector>

#include "graphics/archive/archive_files.h"
#include "graphics/archive/game_files.h"
#include "graphics/archive/lzw.h"
#include "graphics/base/fileops.h"
#include "graphics/procedures/fullscreen_items.h"
#include "graphics/procedures/latch_items.h"
#include "graphics/procedures/sprite_items.h"
#include "shared/dosname.h"
#include "shared/files.h"

namespace vexilo {

namespace {

// A game file read whole; it must exist (fatal FileNotFound).
struct LoadedFile {
  // Kept with the bytes so that errors found while decoding can name the file.
  std::string path;
  kit::Bytes bytes;
  GameData data() const { return GameData{bytes, path}; }
};
// Stops the export when the file is missing; files that may be absent are tested by the callers
// instead.
LoadedFile Load(const std::string& path) {
  FileExists(path, /*optional=*/false);
  return LoadedFile{path, ReadNamedFile(path)};
}

std::size_t PlaneSizeOf(const LoadedFile& header) {
  return kit::ByteReader(header.bytes, header.path).u32At(latchheader::kPlaneSize);
}

// Fills TileSheetParams by position, so the arguments must follow the order of its fields. The BMP
// name comes from TileSheetName, the same function the import uses to find the sheet.
TileSheetParams Sheet(const Context& ctx, int countOffset, int location, std::size_t tileSize, std::size_t perRow,
                      std::string_view prefix, std::string description) {
  return TileSheetParams{countOffset, location, tileSize, perRow, TileSheetName(ctx, prefix), std::move(description)};
}

// The unpacked copies of LZW files; they are removed again however the export ends.
class TemporaryCopies {
 public:
  explicit TemporaryCopies(std::string folder) : folder_(std::move(folder)) {}
  // Runs on normal return and when an exception unwinds the export. The FileError is caught inside
  // the loop, so one failed removal does not keep the other copies from being tried, and nothing
  // escapes the destructor, which would end the program.
  ~TemporaryCopies() {
    for (const auto& name : names_) {
      try {
        kit::RemoveFile(folder_ + name);
      } catch (const kit::FileError&) {
        // A copy that cannot be removed is left behind; the export's outcome stands.
      }
    }
  }
  // Call this once the copy has been made; the names are relative to the folder given to the
  // constructor.
  void Add(const std::string& name) { names_.push_back(name); }

 private:
  std::string folder_;
  std::vector<std::string> names_;
};

// The extra tile sets TILEHEAD names: their lines in LIST.TXT, and each set file (the first
// slot naming it) as a sheet named after the file.
void ExportExtraTileSets(Context& ctx, ExportJob& job, const LoadedFile& header, const LoadedFile& tilehead) {
  job.listFile.Append("~EXTRA TILESETS\r\n\r\n");
  for (const TileSetSlot& slot : ReadTileHead(tilehead.bytes)) {
    std::string level = std::to_string(slot.level);
    // Pads to three digits, so level 7 becomes "007"; a longer number stays as it is.
    if (level.size() < 3) level.insert(0, 3 - level.size(), '0');
    // Written before the checks below, so every slot gets its line, even one whose set is shared
    // with an earlier slot or whose file is missing.
    job.listFile.Append("LEVEL" + level + ": \"" + slot.nameBytes + "\"\r\n");
    if (!slot.firstUse) continue;
    // The name comes out of a game file and is about to be joined to the folder, so it has to be a
    // bare file name.
    RequirePlainFileName(slot.fileName, tilehead.path);
    const std::string path = ctx.settings.filesFolder + slot.fileName;
    // A set file that is missing costs only its sheet; the other slots are still exported.
    if (!FileExists(path)) continue;
    const LoadedFile set{path, ReadNamedFile(path)};
    const std::string bmpName = TileSetBmpName(slot.fileName);
    ExportTileSheet(ctx, header.data(), PlanarSource{set.data(), 0},
                    TileSheetParams{28, tiles::kOwnHeader, 16, 13, bmpName, bmpName});
  }
}

// A file of the MX2 executable's fixed places, when its own file is missing.
kit::Bytes CutFromMx2Executable(Context& ctx, const std::string& name, std::size_t offset, std::size_t size) {
  const std::string exe = ctx.settings.filesFolder + ctx.settings.executableName + ".EXE";
  ctx.Print(name + " not found, extracting from executable...");
  FileExists(exe, /*optional=*/false);
  const kit::Bytes bytes = kit::ReadFile(exe);
  // The fixed offsets hold only for an executable of exactly this size, so any other is refused
  // before a byte is cut.
  if (bytes.size() != mx2::kExecutableSize) throw VexiloError(MessageCode::ExecutableCompressed, exe);
  ctx.PrintLine(" done.");
  return kit::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

// The path is that of the separate file even when the bytes come from the executable, so later
// errors name the file the game data stands for.
LoadedFile LoadOrCut(Context& ctx, const std::string& name, std::size_t offset, std::size_t size) {
  const std::string path = ctx.settings.filesFolder + name;
  if (FileExists(path)) return LoadedFile{path, ReadNamedFile(path)};
  return LoadedFile{path, CutFromMx2Executable(ctx, name, offset, size)};
}

}  // namespace

void ExportLatchFiles(Context& ctx, ExportJob& job) {
  kit::dos::ListingCacheScope listings;
  const Settings& s = ctx.settings;
  const std::string& folder = s.filesFolder;
  const LoadedFile header = Load(folder + s.headerName + s.extension);
  const std::string latchName = s.latchName + s.extension, spriteName = s.spriteName + s.extension;

  // LZW-coded files are read from unpacked copies named by their first four letters; the
  // sprite lines of LIST.TXT still name the game's own sprite file, which the import writes.
  TemporaryCopies copies(folder);
  // The name list stays that of the game's own file; readFrom, filled below when the files are
  // packed, says which copy to read in its place.
  SpriteFiles sprites{spriteName, {}};
  std::string latchRead = latchName;
  const bool packed = kit::ByteReader(header.bytes, header.path).u8At(latchheader::kLzwFlag) != 0;
  if (packed) {
    // Both copy names are compared with both originals before anything is unpacked. A packed latch
    // file named "ABCD" plus the extension would be its own copy name, and unpacking would
    // overwrite it.
    for (const std::string& copy : {LzwCopyName(latchName, s.extension), LzwCopyName(spriteName, s.extension)})
      for (const std::string& original : {latchName, spriteName})
        if (kit::dos::SameNameIgnoringCase(copy, original))
          throw kit::FileError(kit::FileError::Kind::Io, folder + original,
                               "its unpacked copy " + copy + " would replace a packed file; give the latch and sprite "
                               "files names of more than four letters");
    latchRead = LzwUnpackFile(ctx, latchName);
    // Recorded as soon as the copy exists, so it is removed even if loading the latch or unpacking
    // the sprites fails.
    copies.Add(latchRead);
  }
  const LoadedFile latch = Load(folder + latchRead);
  if (packed) {
    // The latch is in memory, so a sprite copy of the same name does no harm.
    sprites.readFrom[spriteName] = LzwUnpackFile(ctx, spriteName);
    copies.Add(sprites.readFrom[spriteName]);
  }

  const PlanarSource planes{latch.data(), PlaneSizeOf(header)};
  // The image count is at 34 and the u32 data start right after it at 36.
  ExportLatchImages(ctx, job.listFile, header.data(), planes, 34);
  ExportTileSheet(ctx, header.data(), planes, Sheet(ctx, 16, 18, 8, 16, "FON", "8x8 font"));
  const std::string tileheadPath = folder + "TILEHEAD" + s.extension;
  // TILEHEAD decides where the 16x16 tiles come from: with it, from the set files it names;
  // without it, from the latch planes as one sheet.
  if (FileExists(tileheadPath))
    ExportExtraTileSets(ctx, job, header, LoadedFile{tileheadPath, kit::ReadFile(tileheadPath)});
  else
    ExportTileSheet(ctx, header.data(), planes, Sheet(ctx, 28, 30, 16, 13, "TIL", "16x16 tiles"));
  // The sprite copy is still on disk here, since the copies are removed only when this function
  // returns.
  ExportSprites(ctx, job.listFile, header.data(), sprites, SpriteTableOffsets{4, 12, 40, 42});

  std::string pictures = s.endTextName;
  if (s.episode == 10) pictures = "ENDEGA.QNT";
  // The places in this list become the picture numbers: for episode 1 the end text is 0000 and the
  // two previews are 0001 and 0002. Reordering the names would renumber the BMPs.
  if (s.episode == 1) pictures += "?" + s.firstPreviewName + "?" + s.secondPreviewName;
  ExportFullscreen(ctx, job.listFile, pictures);
}

void ExportMx2Files(Context& ctx, ExportJob& job) {
  kit::dos::ListingCacheScope listings;
  const Settings& s = ctx.settings;
  ExportIntroPicture(ctx);
  // Each of the two files is looked up separately, so one may come from the folder and the other
  // from the executable.
  const LoadedFile header = LoadOrCut(ctx, s.headerName + s.extension, mx2::kHeaderOffset, mx2::kHeaderSize);
  const LoadedFile latch = LoadOrCut(ctx, s.latchName + s.extension, mx2::kLatchOffset, mx2::kLatchSize);
  const PlanarSource planes{latch.data(), PlaneSizeOf(header)};
  ExportLatchImages(ctx, job.listFile, header.data(), planes, 40);
  ExportTileSheet(ctx, header.data(), planes, Sheet(ctx, 16, 18, 8, 16, "FON", "8x8 font"));
  const LoadedFile tiles = Load(s.filesFolder + "EGATILES.MX2");
  // 32 is the size of one plane of a tile: 16 rows of 2 bytes.
  ExportTileSheet(ctx, header.data(), PlanarSource{tiles.data(), 32},
                  Sheet(ctx, 34, tiles::kTileFile, 16, 13, "TIL", "16x16 tiles"));
  // The empty map means that no sprite file is read from a copy; the files here are used under
  // their own names.
  ExportSprites(ctx, job.listFile, header.data(),
                SpriteFiles{"S_MOXY.MX2?S_CHUNK1.MX2?S_CHUNK2.MX2?S_FRANK.MX2?S_MASTER.MX2", {}},
                SpriteTableOffsets{4, 12, 46, 48});
  ExportFullscreen(ctx, job.listFile, "PROGPIC.MX2?STARPIC.MX2?TITLE1.MX2?TITLE2.MX2");
  // The executable serves only as a fallback, when no EGAFONT0 file is present.
  ExportMonoFont(ctx, s.executableName + ".EXE");
}

void ExportOmbFiles(Context& ctx, ExportJob& job) {
  kit::dos::ListingCacheScope listings;
  const Settings& s = ctx.settings;
  const LoadedFile header = Load(s.filesFolder + s.headerName + s.extension);
  const LoadedFile latch = Load(s.filesFolder + "EGAPLANE.OMB");
  const PlanarSource planes{latch.data(), PlaneSizeOf(header)};
  // One tile per row, so this font sheet is a single column 8 pixels wide, unlike the 16 per row
  // of the other episodes.
  ExportTileSheet(ctx, header.data(), planes, Sheet(ctx, 16, 18, 8, 1, "FON", "8x8 font"));
  const LoadedFile tiles = Load(s.filesFolder + "EGATILES.OMB");
  ExportTileSheet(ctx, header.data(), PlanarSource{tiles.data(), 32},
                  Sheet(ctx, 28, tiles::kTileFile, 16, 13, "TIL", "16x16 tiles"));
  ExportSprites(ctx, job.listFile, header.data(),
                SpriteFiles{"S_NINJA.OMB?S_THUG.OMB?S_ARCHER.OMB?S_BATS.OMB?S_DOGS.OMB?S_SKEL.OMB?S_DEMON.OMB?"
                            "S_DRAGON.OMB",
                            {}},
                SpriteTableOffsets{4, 12, 40, 42});
  ExportFullscreen(ctx, job.listFile, "ENDPIC.OMB");
  ExportMonoFont(ctx, s.executableName + ".EXE");
}

// The job goes unused: the pictures get no lines in LIST.TXT.
void ExportSinglePictureFile(Context& ctx, ExportJob&) {
  kit::dos::ListingCacheScope listings;
  ExportMoxyPictures(ctx);
}

void ExportFndFiles(Context& ctx, ExportJob& job) {
  kit::dos::ListingCacheScope listings;
  const Settings& s = ctx.settings;
  const LoadedFile header = Load(s.filesFolder + s.headerName + s.extension);
  const LoadedFile latch = Load(s.filesFolder + "EGAPLANE.FND");
  const PlanarSource planes{latch.data(), PlaneSizeOf(header)};
  ExportTileSheet(ctx, header.data(), planes, Sheet(ctx, 16, 18, 8, 16, "FON", "8x8 font"));
  ExportLatchImages(ctx, job.listFile, header.data(), planes, 40);
  const LoadedFile bigTiles = Load(s.filesFolder + "EGABTILE.FND");
  // A 32x32 tile has 32 rows of 4 bytes, so one plane takes 128 bytes.
  ExportTileSheet(ctx, header.data(), PlanarSource{bigTiles.data(), 128},
                  Sheet(ctx, 28, tiles::kTileFile, 32, 8, "TIL", "32x32 tiles"));
  const LoadedFile tiles = Load(s.filesFolder + "EGATILES.FND");
  // Takes its count from offset 28 like the 32x32 sheet above; the prefix "MSC" keeps the two BMPs
  // apart.
  ExportTileSheet(ctx, header.data(), PlanarSource{tiles.data(), 32},
                  Sheet(ctx, 28, tiles::kTileFile, 16, 8, "MSC", "16x16 QOR tiles"));
  ExportSprites(ctx, job.listFile, header.data(), SpriteFiles{"S_PLAY.FND?S_DEMO.FND", {}},
                SpriteTableOffsets{4, 12, 46, 48});
  ExportFullscreen(ctx, job.listFile, "ENDPIC.FND?MENUPIC.FND?ROOMPIC.FND?SOFTPIC.FND?TITLEPIC.FND");
  ctx.PrintLine("Exporting monochrome font...done.");
  // With an empty source no executable is searched, so only an EGAFONT0 file yields a sheet.
  ExportMonoFont(ctx, "");
}

}  // namespace vexilo
