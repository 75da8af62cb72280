#include "graphics/procedures/archive_import.h"

#include <algorithm>

#include "graphics/archive/archive_files.h"
#include "graphics/base/fileops.h"
#include "graphics/base/messages.h"
#include "graphics/images/listfile.h"
#include "graphics/procedures/archive_items.h"
#include "shared/dosname.h"
#include "shared/read_ahead.h"
#include "shared/shown_name.h"

namespace vexilo {

namespace {

constexpr int kLastChunk = archive::kMaxLastEntry;  // chunks 0..8000
constexpr std::size_t kShownLineLength = 100;
constexpr std::size_t kTile16Plane = 32;

// A LIST.TXT line as messages show it: overlong lines are cut, control characters escaped.
std::string Shown(std::string_view line) {
  if (line.size() <= kShownLineLength) return kit::ShownName(line);
  return kit::ShownName(line.substr(0, kShownLineLength)) + "...";
}

struct ListedItem {
  ArchiveItem item;
  std::string_view line;
};
// The items under one header line; the items before the first header are fonts.
struct Block {
  ArchiveSection section = ArchiveSection::Fonts;
  bool headed = false;
  std::vector<ListedItem> items;
};

std::vector<Block> ReadBlocks(std::string_view listText) {
  std::vector<Block> blocks(1);
  for (std::string_view line : SplitListLines(listText)) {
    if (!line.empty() && line.front() == '~') {
      const auto section = FindArchiveSection(line);
      if (!section) throw VexiloError::WithText(MessageCode::UnknownListSection, "LIST.TXT", Shown(line));
      blocks.push_back(Block{*section, true, {}});
      continue;
    }
    if (auto item = ParseArchiveItem(line)) blocks.back().items.push_back({std::move(*item), line});
  }
  return blocks;
}

kit::Bytes Explicit(const kit::Bytes& data) {
  kit::Bytes room;
  room.reserve(4 + data.size());  // one allocation for the whole chunk
  kit::ByteWriter w(std::move(room));
  w.appendU32(static_cast<std::uint32_t>(data.size()));
  w.appendBytes(data);
  return w.take();
}

// The sections as the messages about their places name them.
std::string SectionText(ArchiveSection s) {
  switch (s) {
    case ArchiveSection::Fonts: return "fonts";
    case ArchiveSection::Bitmaps: return "unmasked bitmaps";
    case ArchiveSection::MaskedBitmaps: return "masked bitmaps";
    case ArchiveSection::Sprites: return "sprites";
    case ArchiveSection::Tiles8: return "unmasked 8x8 tiles";
    case ArchiveSection::MaskedTiles8: return "masked 8x8 tiles";
    case ArchiveSection::Tiles16: return "unmasked 16x16 tiles";
    case ArchiveSection::MaskedTiles16: return "masked 16x16 tiles";
    case ArchiveSection::Misc: return "misc files";
  }
  return "chunks";
}

// What the export looks for where the misc files start: a stated length in this range, among
// the last chunks, a whole number of 18-tile rows after the masked 16x16 tiles.
constexpr std::uint32_t kMiscShortestStated = 9, kMiscLongestStated = 63999;
constexpr std::int64_t kMiscWindow = 30;
constexpr std::int64_t kTilesPerRow = 18;

// What an empty masked 16x16 tile exports as: all transparent, colour planes blank.
bool IsBlankMaskedTile(const kit::Bytes& tile) {
  return tile.size() == 5 * kTile16Plane &&
         std::all_of(tile.begin(), tile.begin() + kTile16Plane, [](std::uint8_t b) { return b == 0xFF; }) &&
         std::all_of(tile.begin() + kTile16Plane, tile.end(), [](std::uint8_t b) { return b == 0; });
}

// A picture table kept by position (chunk minus the section's first chunk); places no item
// filled are missing pictures.
template <typename Entry>
struct Table {
  std::vector<std::optional<Entry>> entries;
  void Put(std::size_t index, const Entry& e) {
    if (entries.size() <= index) entries.resize(index + 1);
    entries[index] = e;
  }
};

// The whole import: the chunk table being built and the state that goes with it.
class ArchiveImport {
 public:
  ArchiveImport(Context& ctx, ImportJob& job)
      : ctx_(ctx), job_(job), listFile_(ctx.settings.graphicsFolder + "LIST.TXT"), chunks_(kLastChunk + 1),
        assigned_(kLastChunk + 1, false) {}

  void Run() {
    const std::vector<Block> blocks = ReadBlocks(job_.listText);
    Plan(blocks);
    {
      // Every item reads its file once, in the list's order: thousands of them are read ahead
      // while the ones before are converted.
      std::vector<std::string> names;
      for (const Block& b : blocks)
        for (const ListedItem& li : b.items)
          if (!li.item.fileName.empty()) names.push_back(ctx_.settings.graphicsFolder + li.item.fileName);
      kit::ReadAhead files(std::move(names), [](const std::string& name) { return ReadNamedFileIfPresent(name); });
      UsedByRun reading(ctx_.readAhead, files);
      for (const Block& block : blocks) Convert(block);
    }
    Finish();
  }

 private:
  // Before anything is converted: where each class starts, how many table chunks lead the
  // archive, and that every item can be placed.
  void Plan(const std::vector<Block>& blocks) {
    for (const Block& b : blocks)
      for (const ListedItem& li : b.items) {
        const auto s = static_cast<std::size_t>(b.section);
        auto& first = first_[s];
        if (li.item.chunk > 0 && (first == 0 || li.item.chunk < first)) {
          first = li.item.chunk;
          firstItem_[s] = li;
        }
      }
    // Fonts at chunk 2: the archive has no masked picture table and keeps its sprite table in
    // chunk 1, so that every chunk stays where it was.
    tables_ = FirstOf(ArchiveSection::Fonts) == 2 ? 2 : 3;
    for (const Block& b : blocks)
      for (const ListedItem& li : b.items) {
        if (b.section == ArchiveSection::MaskedBitmaps && tables_ == 2) throw VexiloError(MessageCode::MaskedBitmapsWithoutTable, listFile_);
        CheckChunk(li.item.chunk, li.line);
        const std::string& name = li.item.fileName;
        if (!name.empty() && !IsPlainFileName(name)) throw VexiloError::WithText(MessageCode::ListNameRefused, listFile_, Shown(li.line));
        CheckWithinItsClass(b.section, li.item.chunk, li.line);
      }
  }

  // The export tells the classes apart by their places: every chunk of a class lies before
  // the first chunk of the class that follows it.
  std::optional<ArchiveSection> NextSection(ArchiveSection s) const {
    std::optional<ArchiveSection> next;
    for (std::size_t t = 0; t < kArchiveSectionCount; ++t) {
      const std::int64_t start = first_[t];
      if (start > FirstOf(s) && (!next || start < FirstOf(*next))) next = static_cast<ArchiveSection>(t);
    }
    return next;
  }
  void CheckWithinItsClass(ArchiveSection s, std::int64_t chunk, std::string_view line) const {
    auto next = NextSection(s);
    if (next && chunk >= FirstOf(*next))
      NotFoundAgain(listFile_, "the line \"" + Shown(line) + "\" places one of the " + SectionText(s) + " at chunk " +
                                   std::to_string(chunk) + ", among the " + SectionText(*next) + " (from chunk " +
                                   std::to_string(FirstOf(*next)) + ")");
  }
  [[noreturn]] static void NotFoundAgain(const std::string& file, const std::string& why) {
    throw VexiloError::WithText(MessageCode::ClassNotFoundAgain, file, why);
  }

  void CheckChunk(std::int64_t chunk, std::string_view line) const {
    if (chunk < tables_ || chunk > kLastChunk)
      throw VexiloError(MessageCode::ChunkOutOfRange, listFile_, MessageValues{Shown(line), {tables_, kLastChunk}});
  }

  std::int64_t FirstOf(ArchiveSection s) const { return first_[static_cast<std::size_t>(s)]; }

  // The archive's size limit holds for the chunks as they come in, so that a LIST.TXT naming
  // one large picture under thousands of chunk numbers stops there and not when memory ends.
  void Put(std::int64_t chunk, kit::Bytes stored) {
    kit::Bytes& place = chunks_[static_cast<std::size_t>(chunk)];
    storedBytes_ = storedBytes_ - place.size() + stored.size();
    if (storedBytes_ > archive::kLargestLength)
      throw ArchiveTooLarge(ctx_.settings.filesFolder + ArchiveDataName(job_.archiveName, ctx_.settings.extension));
    place = std::move(stored);
    assigned_[static_cast<std::size_t>(chunk)] = true;
  }

  void Convert(const Block& block) {
    if (block.headed) {
      ctx_.EndLine();
      ctx_.Print("Detected " + std::string(ArchiveSectionName(block.section)) + " at ");
    }
    bool shown = !block.headed;
    for (const ListedItem& li : block.items) {
      const ArchiveItem& item = li.item;
      if (!shown) {
        ctx_.PrintLine(FormatNumber(item.chunk));
        shown = true;
      }
      const std::int64_t index = item.chunk - FirstOf(block.section);
      const std::string& name = item.fileName;
      std::int64_t used = item.chunk;
      switch (block.section) {
        case ArchiveSection::Fonts:
          Put(item.chunk, Explicit(ImportRawFile(ctx_, name)));
          break;
        case ArchiveSection::Bitmaps: {
          ImportedBitmap b = ImportUnmaskedBitmap(ctx_, job_.cache, name, ClassSlot(SlotClass::Bitmap, index));
          bitmaps_.Put(static_cast<std::size_t>(index), b.size);
          Put(item.chunk, Explicit(b.chunk));
          break;
        }
        case ArchiveSection::MaskedBitmaps: {
          ImportedBitmap b = ImportMaskedBitmap(ctx_, job_.cache, name, ClassSlot(SlotClass::MaskedBitmap, index));
          masked_.Put(static_cast<std::size_t>(index), b.size);
          Put(item.chunk, Explicit(b.chunk));
          break;
        }
        case ArchiveSection::Sprites: {
          ImportedSprite s = ImportSprite(ctx_, job_.cache, item, ClassSlot(SlotClass::Sprite, index));
          sprites_.Put(static_cast<std::size_t>(index), s.entry);
          Put(item.chunk, Explicit(s.chunk));
          break;
        }
        case ArchiveSection::Tiles8:
        case ArchiveSection::MaskedTiles8:
          Put(item.chunk, ImportTiles8(ctx_, job_.cache, name, block.section == ArchiveSection::MaskedTiles8));
          break;
        case ArchiveSection::Tiles16:
        case ArchiveSection::MaskedTiles16:
          used = PutTiles16(item, li.line, block.section == ArchiveSection::MaskedTiles16);
          break;
        case ArchiveSection::Misc:
          Put(item.chunk, Explicit(misc_.Import(ctx_, job_.cache, name)));
          break;
      }
      highest_ = std::max(highest_, used);
    }
  }

  // One chunk per tile from the item's chunk on; returns the number after the last tile.
  std::int64_t PutTiles16(const ArchiveItem& item, std::string_view line, bool masked) {
    std::vector<kit::Bytes> tiles = ImportTiles16(ctx_, job_.cache, item.fileName, masked);
    const auto count = static_cast<std::int64_t>(tiles.size());
    if (count > 0) CheckChunk(item.chunk + count - 1, line);
    const ArchiveSection section = masked ? ArchiveSection::MaskedTiles16 : ArchiveSection::Tiles16;
    const std::string sheet = ctx_.settings.graphicsFolder + item.fileName;
    // A sheet's last row is filled with blank tiles; those that reach the next class are the
    // export's filling and are dropped. Any other tile there would be read as the next class.
    auto isBlank = [masked](const kit::Bytes& tile) {
      return masked ? IsBlankMaskedTile(tile)
                    : std::all_of(tile.begin(), tile.end(), [](std::uint8_t b) { return b == 0; });
    };
    std::int64_t kept = count;
    if (auto next = NextSection(section); next && item.chunk + count > FirstOf(*next)) {
      kept = std::max<std::int64_t>(FirstOf(*next) - item.chunk, 0);
      for (std::int64_t t = kept; t < count; ++t)
        if (!isBlank(tiles[static_cast<std::size_t>(t)]))
          NotFoundAgain(sheet, "its tile " + std::to_string(t + 1) + " lies at chunk " + std::to_string(item.chunk + t) +
                                   ", where the " + SectionText(*next) + " start (chunk " +
                                   std::to_string(FirstOf(*next)) + "); the sheet may hold " + std::to_string(kept) +
                                   " tiles (blank ones after them are dropped)");
    }
    if (masked && item.chunk == FirstOf(section)) {
      maskedSheet_ = sheet;
      maskedTiles_ = kept;
      maskedFirstBlank_ = count > 0 && IsBlankMaskedTile(tiles.front());
    }
    for (std::int64_t t = 0; t < kept; ++t) {
      const std::int64_t chunk = item.chunk + t;
      kit::Bytes& tile = tiles[static_cast<std::size_t>(t)];
      // The export finds the masked tiles by their first full-size chunk, the second of the
      // class: the first masked tile, when it is blank, is kept empty as the games keep it.
      if (masked && chunk == FirstOf(ArchiveSection::MaskedTiles16) && IsBlankMaskedTile(tile)) tile.clear();
      Put(chunk, std::move(tile));
    }
    return std::min<std::int64_t>(item.chunk + kept, kLastChunk);
  }

  // A table's entries in order; places without an item are missing pictures, and their
  // chunks, unless another item took them, hold what a missing picture holds.
  template <typename Entry>
  std::vector<Entry> Complete(const Table<Entry>& table, ArchiveSection section, const Entry& missing,
                              std::size_t missingBytes) {
    std::vector<Entry> out;
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
      if (table.entries[i]) {
        out.push_back(*table.entries[i]);
        continue;
      }
      out.push_back(missing);
      const std::int64_t chunk = FirstOf(section) + static_cast<std::int64_t>(i);
      if (chunk <= kLastChunk && !assigned_[static_cast<std::size_t>(chunk)]) Put(chunk, Explicit(kit::Bytes(missingBytes, 0)));
    }
    return out;
  }

  void Finish() {
    const auto bitmaps = Complete(bitmaps_, ArchiveSection::Bitmaps, PictureSize{1, 1}, 4);
    const auto masked = Complete(masked_, ArchiveSection::MaskedBitmaps, PictureSize{1, 1}, 5);
    const auto sprites = Complete(sprites_, ArchiveSection::Sprites, SpriteEntry{1, 1, 0, 0, 0, 0, 0, 0, 1}, 5);
    chunks_[0] = Explicit(PictureTableBytes(bitmaps));
    if (tables_ == 3) {
      chunks_[1] = Explicit(PictureTableBytes(masked));
      chunks_[2] = Explicit(SpriteTableBytes(sprites));
    } else {
      chunks_[1] = Explicit(SpriteTableBytes(sprites));
    }
    ctx_.EndLine();
    ctx_.PrintLine("Total graphics chunks:" + FormatNumber(highest_));
    chunks_.resize(static_cast<std::size_t>(highest_) + 1);
    const std::string archiveFile =
        ctx_.settings.filesFolder + ArchiveDataName(job_.archiveName, ctx_.settings.extension);
    CheckTheExportFindsTheClasses();
    WriteGraphicsArchive(ctx_, job_.files, job_.archiveName, BuildArchiveFiles(chunks_, archiveFile));
  }

  // Reads the new archive as the export will and refuses the import when the export would
  // find a class anywhere but where LIST.TXT puts it, naming the file at fault.
  void CheckTheExportFindsTheClasses() const {
    const ChunkClasses found = FindClassesOfStoredChunks(chunks_);
    using S = ArchiveSection;
    const std::pair<S, std::int64_t> starts[] = {
        {S::Fonts, found.fontsStart},        {S::Bitmaps, found.bitmapsStart},
        {S::MaskedBitmaps, found.maskedStart}, {S::Sprites, found.spritesStart},
        {S::Tiles8, found.tile8Start},       {S::MaskedTiles8, found.tile8Start + 1},
        {S::Tiles16, found.tile8Start + 2},  {S::MaskedTiles16, found.masked16Start},
        {S::Misc, found.miscStart},
    };
    for (const auto& [section, at] : starts) {
      const std::int64_t listed = FirstOf(section);
      if (listed == 0 || listed == at) continue;
      Diagnose(section, at, found);
    }
  }

  // Why the export finds `section` at `at` and not where LIST.TXT has it: the file to blame
  // and what it must be.
  [[noreturn]] void Diagnose(ArchiveSection section, std::int64_t at, const ChunkClasses& found) const {
    using S = ArchiveSection;
    const ListedItem& item = firstItem_[static_cast<std::size_t>(section)];
    const std::string file = ctx_.settings.graphicsFolder + item.item.fileName;
    const std::string where = "the export finds the " + SectionText(section) + " at chunk " + std::to_string(at) +
                              ", LIST.TXT lists them from chunk " + std::to_string(FirstOf(section));
    switch (section) {
      case S::Fonts:
        NotFoundAgain(file, where + ": the first font must hold zero bytes from its 16th to its 31st, as the games' "
                                    "fonts do");
      case S::Bitmaps:
        if (at < FirstOf(section))
          NotFoundAgain(listFile_, where + ": every font after the first must hold 770 (the offset of its first "
                                           "glyph) at bytes 67 and 68, as the games' fonts do");
        NotFoundAgain(file, where + ": the start of its planes reads as a font's glyph table (770 at bytes 67 and "
                                    "68); change its first pixels");
      case S::MaskedTiles16:
        if (maskedTiles_ < 2)
          NotFoundAgain(maskedSheet_, where + ": a masked 16x16 tile sheet must hold at least two tiles, the first "
                                              "of them blank");
        if (!maskedFirstBlank_)
          NotFoundAgain(maskedSheet_, where + ": its first tile must be blank (all transparent), as the games keep "
                                              "it; the export finds the masked tiles by it");
        break;
      case S::Misc: {
        const std::int64_t masked = found.masked16Start;
        const std::int64_t last = static_cast<std::int64_t>(chunks_.size());
        const std::uint32_t stated = StatedOf(FirstOf(section));
        if (FirstOf(S::MaskedTiles16) > 0 && (FirstOf(section) - masked) % kTilesPerRow != 0)
          NotFoundAgain(maskedSheet_.empty() ? listFile_ : maskedSheet_,
                        where + ": the masked 16x16 tiles must fill whole rows of 18 tiles up to the misc files");
        if (last - FirstOf(section) >= kMiscWindow)
          NotFoundAgain(listFile_, where + ": an archive holds at most " + std::to_string(kMiscWindow - 1) +
                                       " misc files after its tiles");
        if (stated < kMiscShortestStated || stated > kMiscLongestStated)
          NotFoundAgain(file, where + ": the first misc file must hold " + std::to_string(kMiscShortestStated) +
                                  " to " + std::to_string(kMiscLongestStated) + " bytes");
        break;
      }
      default:
        break;
    }
    // The classes whose starts the picture tables give: their numbers must follow on.
    NotFoundAgain(listFile_, where + ": the " + SectionText(section) + " must start at chunk " + std::to_string(at) +
                                 ", right after the class before them");
  }

  // The length a stored chunk states in its first 4 bytes.
  std::uint32_t StatedOf(std::int64_t chunk) const {
    const kit::Bytes& c = chunks_[static_cast<std::size_t>(chunk)];
    kit::ByteReader r(c, "");
    return r.has(0, 4) ? r.u32At(0) : 0;
  }

  Context& ctx_;
  ImportJob& job_;
  const std::string listFile_;
  std::vector<kit::Bytes> chunks_;
  std::vector<bool> assigned_;
  std::uint64_t storedBytes_ = 0;
  std::array<std::int64_t, kArchiveSectionCount> first_{};
  std::array<ListedItem, kArchiveSectionCount> firstItem_{};
  std::string maskedSheet_;  // the masked 16x16 sheet, its tiles and whether the first is blank
  std::int64_t maskedTiles_ = 0;
  bool maskedFirstBlank_ = false;
  std::int64_t tables_ = 3;
  std::int64_t highest_ = 0;
  Table<PictureSize> bitmaps_, masked_;
  Table<SpriteEntry> sprites_;
  MiscImporter misc_;
};

}  // namespace

void ImportGraphicsArchive(Context& ctx, ImportJob& job) {
  // Thousands of pictures in one folder: keep its listing instead of reading it per file.
  kit::dos::ListingCacheScope listings;
  ArchiveImport import(ctx, job);
  import.Run();
}

}  // namespace vexilo
