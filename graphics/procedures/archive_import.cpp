#include "graphics/procedures/archive_import.h"

#include <algorithm>

#include "graphics/archive/archive_files.h"
#include "graphics/base/fileops.h"
#include "graphics/base/messages.h"
#include "graphics/images/listfile.h"
#include "graphics/procedures/archive_items.h"
#include "shared/dosname.h"

namespace vexilo {

namespace {

constexpr int kLastChunk = archive::kMaxLastEntry;  // chunks 0..8000
constexpr std::size_t kShownLineLength = 100;
constexpr std::size_t kTile16Plane = 32;

// A LIST.TXT line as messages show it: overlong lines are cut.
std::string Shown(std::string_view line) {
  if (line.size() <= kShownLineLength) return std::string(line);
  return std::string(line.substr(0, kShownLineLength)) + "...";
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
  kit::ByteWriter w;
  w.appendU32(static_cast<std::uint32_t>(data.size()));
  w.appendBytes(data);
  return w.take();
}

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
    for (const Block& block : blocks) Convert(block);
    Finish();
  }

 private:
  // Before anything is converted: where each class starts, how many table chunks lead the
  // archive, and that every item can be placed.
  void Plan(const std::vector<Block>& blocks) {
    for (const Block& b : blocks)
      for (const ListedItem& li : b.items) {
        auto& first = first_[static_cast<std::size_t>(b.section)];
        if (li.item.chunk > 0 && (first == 0 || li.item.chunk < first)) first = li.item.chunk;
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
      }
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
    for (std::int64_t t = 0; t < count; ++t) {
      const std::int64_t chunk = item.chunk + t;
      kit::Bytes& tile = tiles[static_cast<std::size_t>(t)];
      // The export finds the masked tiles by their first full-size chunk, the second of the
      // class: the first masked tile, when it is blank, is kept empty as the games keep it.
      if (masked && chunk == FirstOf(ArchiveSection::MaskedTiles16) && IsBlankMaskedTile(tile)) tile.clear();
      Put(chunk, std::move(tile));
    }
    return std::min<std::int64_t>(item.chunk + count, kLastChunk);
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
    WriteGraphicsArchive(ctx_, job_.files, job_.archiveName, chunks_);
  }

  Context& ctx_;
  ImportJob& job_;
  const std::string listFile_;
  std::vector<kit::Bytes> chunks_;
  std::vector<bool> assigned_;
  std::uint64_t storedBytes_ = 0;
  std::array<std::int64_t, kArchiveSectionCount> first_{};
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
