#include "graphics/procedures/archive_export.h"

#include <functional>

#include "graphics/archive/archive_files.h"
#include "graphics/base/messages.h"
#include "graphics/images/listfile.h"
#include "graphics/procedures/archive_items.h"
#include "shared/dosname.h"
#include "shared/file_writer.h"

namespace vexilo {

namespace {

// One section: its console line (the count, when given, between the text and
// " entries..."), its LIST.TXT header, then every chunk of [first, end) through `write`. The
// console lines go with the files, in turn: a section is done once its files are written,
// and a failure shows after its section's line, while the next section is converted already.
void ExportSection(Context& ctx, ExportJob& job, std::string_view text, bool counted, std::string_view header,
                   int first, int end, const std::function<void(int)>& write) {
  const int count = end > first ? end - first : 0;
  std::string line(text);
  if (counted) line += FormatNumber(count) + " entries...";
  kit::FileWriter& files = *ctx.fileWriter;
  files.Then([&ctx, line] { ctx.Print(line); });
  job.listFile.Append(ListSectionHeader(header));
  for (int i = first; i < first + count; ++i) write(i);
  files.Then([&ctx] { ctx.PrintLine("done."); });
}

void ExportSections(Context& ctx, ExportJob& job, DecodingArchive& archive) {
  const ChunkClasses& c = archive.classes();
  const std::string& file = archive.archiveFile();
  OutputFile& list = job.listFile;

  ExportSection(ctx, job, "Exporting fonts,", true, "~Fonts:", c.fontsStart, c.bitmapsStart,
                [&](int i) { ExportFont(ctx, list, i, archive.Chunk(i)); });
  ExportSection(ctx, job, "Exporting bitmaps,", true, "~Unmasked Bitmaps:", c.bitmapsStart, c.maskedStart, [&](int i) {
    ExportUnmaskedBitmap(ctx, list, i, archive.Chunk(i),
                         PictureTableEntry(archive.Chunk(0), static_cast<std::size_t>(i - c.bitmapsStart), file), file);
  });
  if (c.maskedStart < c.spritesStart)
    ExportSection(ctx, job, "Exporting masked bitmaps,", true, "~Masked Bitmaps:", c.maskedStart, c.spritesStart, [&](int i) {
      ExportMaskedBitmap(ctx, list, i, archive.Chunk(i),
                         PictureTableEntry(archive.Chunk(1), static_cast<std::size_t>(i - c.maskedStart), file), file);
    });
  // The sprite table follows the picture tables: chunk 2 when there is a masked picture
  // table (fonts from chunk 3), else chunk 1, the same choice that sized the sprite class.
  const int spriteTable = c.fontsStart == 3 ? 2 : 1;
  ExportSection(ctx, job, "Exporting sprites", true, "~Sprites:", c.spritesStart, c.tile8Start, [&](int i) {
    ExportSprite(ctx, list, i, archive.Chunk(i),
                 SpriteTableEntry(archive.Chunk(spriteTable), static_cast<std::size_t>(i - c.spritesStart), file), file);
  });
  ExportSection(ctx, job, "Exporting unmasked 8x8 tiles...", false, "~Unmasked 8x8 tiles:", c.tile8Start,
                c.tile8Start + 1, [&](int i) { ExportTiles8(ctx, list, i, archive.Chunk(i), false); });
  ExportSection(ctx, job, "Exporting masked 8x8 tiles...", false, "~Masked 8x8 tiles:", c.tile8Start + 1,
                c.tile8Start + 2, [&](int i) { ExportTiles8(ctx, list, i, archive.Chunk(i), true); });

  // A tile sheet is one item for the whole range.
  auto tileSheet = [&](int first, int end, bool masked) {
    return [&, first, end, masked](int i) {
      if (i != first) return;
      std::vector<std::span<const std::uint8_t>> tiles;
      for (int t = first; t < end; ++t) tiles.push_back(archive.Chunk(t));
      ExportTiles16(ctx, list, first, tiles, masked);
    };
  };
  ExportSection(ctx, job, "Exporting unmasked 16x16 tiles", true, "~Unmasked 16x16 tiles:", c.tile8Start + 2,
                c.masked16Start, tileSheet(c.tile8Start + 2, c.masked16Start, false));
  ExportSection(ctx, job, "Exporting masked 16x16 tiles", true, "~Masked 16x16 tiles:", c.masked16Start, c.miscStart,
                tileSheet(c.masked16Start, c.miscStart, true));

  MiscExporter misc;
  ExportSection(ctx, job, "Exporting misc files,", true, "~Misc files:", c.miscStart, c.last,
                [&](int i) { misc.Export(ctx, list, i, archive.Chunk(i), file); });
}

}  // namespace

void ExportGraphicsArchive(Context& ctx, ExportJob& job) {
  // Thousands of new files in one folder: keep its listing instead of reading it per file.
  kit::dos::ListingCacheScope listings;
  DecodingArchive archive = ReadGraphicsArchive(ctx, job.archiveName);
  // Thousands of files, written on a thread of their own while the next are converted; this
  // thread leaves the console and the files to it until it is flushed.
  kit::FileWriter writer(kit::FileWriter::Background);
  UsedByRun writing(ctx.fileWriter, writer);
  try {
    ExportSections(ctx, job, archive);
  } catch (...) {
    // A file before the failure that failed too failed first.
    writer.Flush();
    throw;
  }
  writer.Flush();
}

}  // namespace vexilo
