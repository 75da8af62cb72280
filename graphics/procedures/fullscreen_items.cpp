/*
 * Converts single pictures between the game's packed files and 16-colour BMPs in the graphics
 * folder. An export reads a game file, unpacks it to planes and writes the BMP in the run's
 * palette. An import reads the BMP, turns it into planes with PicturePlanes and gives the packed
 * bytes to an OutputFile opened through OwnFilesImport, which joins the import's files only when
 * Finish runs. For listed pictures the place in the "?"-separated list is all that ties a BMP to
 * its game file, so both directions need the same names in the same order.
 */
#include "graphics/procedures/fullscreen_items.h"

#include "graphics/base/fileops.h"
#include "graphics/base/messages.h"
#include "graphics/images/bmp.h"
#include "graphics/images/chunkname.h"
#include "graphics/images/listfile.h"
#include "shared/files.h"

namespace vexilo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The planes of a 16-colour picture read back, with its record added to the new DATA.BAK.
PlaneSet PicturePlanes(OwnFilesImport& in, const BmpPicture& pic) {
  // The check runs before the conversion, so a picture 20 pixels wide stops the import before any
  // planes are made of it.
  CheckPlanarPicture(pic);
  return PlanesOfPicture(in.cache, pic, pic.pixels).planes;
}

}  // namespace

void ExportFullscreen(Context& ctx, OutputFile& list, const std::string& fileList) {
  std::string lines = std::string(kLineEnd) + "~Screen graphics" + std::string(kLineEnd);
  ctx.Print("Exporting fullscreen images");
  std::string names = fileList + "?";
  // A rest of four characters or fewer ends the loop, so an empty list still gives the section its
  // heading. k counts missing files too: with the second of three absent, the BMPs are 0000 and
  // 0002.
  for (std::int64_t k = 0; names.size() > 4; ++k) {
    const std::string name = NextListName(names);
    const std::string path = ctx.settings.filesFolder + name;
    if (!FileExists(path)) continue;
    ctx.Print("...");
    const kit::Bytes file = ReadNamedFile(path);
    const PlanarPicture picture = UnpackFullscreen(ctx.settings.episode, file, path);
    const std::string bmpName = ChunkFileName(ctx.settings.episode, "EXT", k, "BMP");
    WriteBmp(ctx, bmpName, PlanarPictureImage(picture, PaletteOfRun(ctx)));
    // "ENDPIC.OMB" is listed as "ENDPIC"; the length test keeps size() - 4 from wrapping round on
    // a shorter name.
    const std::string stem = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
    lines += ListNumber(k) + ": " + bmpName + " \"" + stem + "\"" + std::string(kLineEnd);
  }
  list.Append(lines);
  ctx.PrintLine("done.");
}

void ExportMoxyPictures(Context& ctx) {
  const std::string path = ctx.settings.filesFolder + "EGAMOXY" + ctx.settings.extension;
  FileExists(path, /*optional=*/false);
  const kit::Bytes file = ReadNamedFile(path);
  const std::size_t count = MoxyPictureCount(file, path);
  ctx.Print("Exporting graphics," + FormatNumber(static_cast<std::int64_t>(count)) + "entries...");
  const Palette palette = PaletteOfRun(ctx);
  for (std::size_t i = 0; i < count; ++i)
    WriteBmp(ctx, ChunkFileName(ctx.settings.episode, "MOX", static_cast<std::int64_t>(i), "BMP"),
             PlanarPictureImage(MoxyPicture(file, path, i), palette));
  ctx.PrintLine("done.");
}

void ExportIntroPicture(Context& ctx) {
  const std::string path = ctx.settings.filesFolder + "INTRO.MX2";
  if (!FileExists(path)) return;
  ctx.Print("Extracting INTRO image...");
  const PlanarPicture picture = IntroPicture(ReadNamedFile(path), path);
  WriteBmp(ctx, ChunkFileName(ctx.settings.episode, "MSC", 0, "BMP"), PlanarPictureImage(picture, PaletteOfRun(ctx)));
  ctx.PrintLine("done.");
}

void ImportFullscreen(Context& ctx, OwnFilesImport& in, const std::string& fileList) {
  ctx.Print("Importing fullscreen images");
  const int episode = ctx.settings.episode;
  std::string names = fileList + "?";
  for (std::int64_t k = 0; names.size() > 4; ++k) {
    // Taken off the list before the BMP is looked for, so names and numbers stay in step when a
    // picture is skipped.
    const std::string name = NextListName(names);
    const std::string bmpName = ChunkFileName(episode, "EXT", k, "BMP");
    if (!FileExists(ctx.settings.graphicsFolder + bmpName)) continue;
    const std::string path = ctx.settings.filesFolder + name;
    // Opened only once the BMP is known to exist: Finish hands over every opened file, even one
    // that was never filled.
    OutputFile& file = in.Open(ctx, path);
    ctx.Print("...");
    // Episode 10's pictures must fill the screen; the others' files say their size.
    const bool screen = episode == 10;
    const BmpPicture pic = ReadBmp(ctx, in.cache, bmpName,
                                   BmpExpectation{.width = screen ? kScreenWidth : 0,
                                                  .height = screen ? kScreenHeight : 0,
                                                  .colours = 16,
                                                  .slot = ClassSlot(SlotClass::Fullscreen, k)});
    PackedPicture packed = PackFullscreen(episode, pic, PicturePlanes(in, pic));
    // Stored before the warning, so a picture that packs too large is still handed over.
    file.bytes() = std::move(packed.bytes);
    if (packed.tooComplex) ReportError(ctx, path, MessageCode::ImageTooComplex);
  }
  ctx.PrintLine("done.");
}

void ImportIntroPicture(Context& ctx, OwnFilesImport& in) {
  const std::string bmpName = ChunkFileName(ctx.settings.episode, "MSC", 0, "BMP");
  if (!FileExists(ctx.settings.graphicsFolder + bmpName)) return;
  OutputFile& file = in.Open(ctx, ctx.settings.filesFolder + "INTRO.MX2");
  ctx.Print("Importing INTRO image...");
  const BmpPicture pic = ReadBmp(ctx, in.cache, bmpName,
                                 BmpExpectation{.width = kIntroWidth,
                                                .height = kIntroHeight,
                                                .colours = 16,
                                                .slot = ClassSlot(SlotClass::MiscPicture, 0)});
  file.bytes() = PackIntroPicture(PicturePlanes(in, pic));
  ctx.PrintLine("done.");
}

}  // namespace vexilo
