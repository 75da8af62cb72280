#include "shared/archive/graphics_archive.h"

#include <algorithm>
#include <array>

#include "shared/console.h"

namespace kit {

namespace {

// Offsets above this are negative as the games read them: never the end of a chunk.
constexpr std::uint32_t kLargestOffset = 0x7FFFFFFF;

// Misc chunks begin in a multiple of 18 after the masked 16x16 tiles, among the last 30
// chunks, with a plausible stated length.
constexpr int kMiscTileStep = 18;
constexpr int kMiscWindow = 30;
constexpr std::int64_t kMiscMinLength = 8, kMiscMaxLength = 64000;

// A font chunk: decoded bytes 16..31 (from 1) are zero, and the u16 at offset 66 (the
// offset of glyph 32) is 770, where glyph data begins.
constexpr std::size_t kFontZerosFrom = 15, kFontZerosCount = 16;
constexpr std::size_t kFontGlyphOffsetAt = 66;
constexpr std::uint16_t kFontFirstGlyph = 770;
constexpr std::size_t kMasked16Bytes = 160;
constexpr std::size_t kPictureEntryBytes = 4, kSpriteEntryBytes = 18;

// The stated length in a chunk's first 4 bytes; missing bytes read as 0.
std::uint32_t StatedLength(std::span<const std::uint8_t> stored) {
  std::uint32_t v = 0;
  for (std::size_t b = 0; b < 4 && b < stored.size(); ++b) v |= static_cast<std::uint32_t>(stored[b]) << (8 * b);
  return v;
}

bool IsFontChunk(std::span<const std::uint8_t> decoded) {
  if (decoded.size() < kFontZerosFrom + kFontZerosCount) return false;
  auto zeros = decoded.subspan(kFontZerosFrom, kFontZerosCount);
  return std::all_of(zeros.begin(), zeros.end(), [](std::uint8_t b) { return b == 0; });
}

// A chunk too short to hold the glyph offset is no font either.
bool HasFontGlyphOffset(std::span<const std::uint8_t> decoded) {
  return decoded.size() >= kFontGlyphOffsetAt + 2 &&
         (decoded[kFontGlyphOffsetAt] | (decoded[kFontGlyphOffsetAt + 1] << 8)) == kFontFirstGlyph;
}

// A discovery line: "Fonts start at 3 ...".
std::string Found(std::string_view text, std::int64_t number) {
  return std::string(text) + FormatNumber(number) + "...\n";
}

// For each entry, the next entry after it with a positive offset, or the archive's length.
std::vector<std::uint64_t> ChunkEnds(const std::vector<std::uint32_t>& entries, std::uint64_t archiveLength) {
  std::vector<std::uint64_t> ends(entries.size());
  std::uint64_t next = archiveLength;
  for (std::size_t i = entries.size(); i-- > 0;) {
    ends[i] = next;
    if (entries[i] > 0 && entries[i] <= kLargestOffset) next = entries[i];
  }
  return ends;
}

std::span<const std::uint8_t> CutChunkBetween(std::span<const std::uint8_t> archive, std::uint64_t start,
                                              std::uint64_t end, std::size_t i, const std::string& archiveFile) {
  const std::string what = "chunk " + std::to_string(i);
  if (start > archive.size())
    throw FormatError(archiveFile, what + " starts at offset " + std::to_string(start) +
                                            ", past the end of the archive (" + std::to_string(archive.size()) +
                                            " bytes)");
  if (end > archive.size())
    throw FormatError(archiveFile, what + " ends at offset " + std::to_string(end) +
                                            ", past the end of the archive (" + std::to_string(archive.size()) +
                                            " bytes)");
  if (end < start)
    throw FormatError(archiveFile, what + " ends at offset " + std::to_string(end) + " before it starts at " +
                                            std::to_string(start) + ": the header's offsets are out of order");
  return archive.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// Class discovery on one decoded chunk: only the first boundary still missing is looked for.
// `tableBytes` are the decoded lengths of chunks 0, 1 and 2, the picture tables.
void DiscoverClass(const ProgressText& progress, ChunkClasses& c, std::span<const std::uint8_t> decoded,
                   const std::array<std::size_t, 3>& tableBytes, int i) {
  if (c.fontsStart == 0) {
    if (!IsFontChunk(decoded)) return;
    c.fontsStart = i;
    progress(Found("Fonts start at", i));
  } else if (c.bitmapsStart == 0) {
    if (HasFontGlyphOffset(decoded)) return;
    // The picture tables give the sizes of the classes that follow the bitmaps.
    auto entries = [&](int table, std::size_t entryBytes) {
      return static_cast<std::int64_t>(tableBytes[static_cast<std::size_t>(table)] / entryBytes);
    };
    std::int64_t masked = i + entries(0, kPictureEntryBytes);
    std::int64_t sprites = masked, tile8 = 0;
    if (c.fontsStart == 3) {
      sprites = masked + entries(1, kPictureEntryBytes);
      tile8 = sprites + entries(2, kSpriteEntryBytes);
    } else {
      tile8 = sprites + entries(1, kSpriteEntryBytes);
    }
    // The tables hold at most a few megabytes, so the sums stay far below the int range.
    c.bitmapsStart = i;
    c.maskedStart = static_cast<int>(masked);
    c.spritesStart = static_cast<int>(sprites);
    c.tile8Start = static_cast<int>(tile8);
    progress(Found("Bitmaps start at", c.bitmapsStart));
    progress(Found("Therefore masked bitmaps start at", c.maskedStart));
    progress(Found("Sprites start at", c.spritesStart));
    progress(Found("8x8 tiles start at", c.tile8Start));
  } else if (c.masked16Start == 0) {
    if (i > c.tile8Start + 2 && decoded.size() >= kMasked16Bytes) {
      c.masked16Start = i - 1;
      progress(Found("Masked 16x16 tiles start at", c.masked16Start));
    }
  }
}

// The discovery of DecodeArchive, chunk by chunk in order: which chunks are decoded as tiles
// (without a stated length), where the misc files begin, and the boundaries DiscoverClass
// finds in the decoded chunks.
class ClassScan {
 public:
  ClassScan(int last, const ProgressText& progress) : progress_(progress) { c_.last = last; }

  // Before chunk i is decoded, with the length its first 4 bytes state: true for a tile chunk.
  bool TileChunk(int i, std::uint32_t stated) {
    if (stage_ == Stage::BeforeTiles && c_.tile8Start > 0 && i >= c_.tile8Start) stage_ = Stage::Tiles;
    if (stage_ == Stage::Tiles && (i - c_.masked16Start) % kMiscTileStep == 0 && i > c_.last - kMiscWindow &&
        stated > kMiscMinLength && stated < kMiscMaxLength) {
      progress_(Found("Misc files start at", i));
      c_.miscStart = i;
      stage_ = Stage::Misc;
    }
    return stage_ == Stage::Tiles;
  }
  // How many decoded bytes of chunk i the discovery reads (SIZE_MAX: all of them), so that a
  // scan for the classes alone decodes no more: the picture tables' lengths, the heads of the
  // chunks up to the bitmaps, the 8x8 tile chunks (whose lengths count the tiles) and the
  // heads of the 16x16 tiles up to the masked ones.
  std::size_t BytesRead(int i) const {
    if (i < 3 || (c_.tile8Start > 0 && (i == c_.tile8Start || i == c_.tile8Start + 1))) return SIZE_MAX;
    if (c_.fontsStart == 0) return kFontZerosFrom + kFontZerosCount;
    if (c_.bitmapsStart == 0) return kFontGlyphOffsetAt + 2;
    if (c_.masked16Start == 0 && i > c_.tile8Start + 2) return kMasked16Bytes;
    return 0;
  }
  // After chunk i is decoded into `decoded`.
  void Decoded(std::span<const std::uint8_t> decoded, int i) {
    if (i >= 0 && i < 3) tableBytes_[static_cast<std::size_t>(i)] = decoded.size();
    DiscoverClass(progress_, c_, decoded, tableBytes_, i);
  }

  // The boundaries found; without misc files their class starts at the end.
  ChunkClasses Finish() {
    if (stage_ != Stage::Misc) c_.miscStart = c_.last;
    return c_;
  }

 private:
  enum class Stage { BeforeTiles, Tiles, Misc };
  const ProgressText& progress_;
  ChunkClasses c_;
  Stage stage_ = Stage::BeforeTiles;
  std::array<std::size_t, 3> tableBytes_{};
};

// The boundaries must describe classes that lie inside the archive, in order.
void CheckClasses(ChunkClasses& c, const std::string& archiveFile) {
  if (c.fontsStart == 0)
    throw FormatError(archiveFile, "no font chunk was found: this is not a graphics archive Vexilo can read");
  if (c.bitmapsStart == 0)
    throw FormatError(archiveFile, "no bitmap chunk follows the fonts: this is not a graphics archive Vexilo can read");
  if (c.tile8Start + 2 > c.miscStart)
    throw FormatError(archiveFile, "its picture tables describe more chunks than it holds (8x8 tiles would start at chunk " +
                                            std::to_string(c.tile8Start) + ", the tiles and misc files at " +
                                            std::to_string(c.miscStart) + ", of " + std::to_string(c.last) + " chunks)");
  // No masked 16x16 tile before the misc chunks: that class is empty.
  if (c.masked16Start == 0 || c.masked16Start > c.miscStart) c.masked16Start = c.miscStart;
}

}  // namespace

std::span<const std::uint8_t> GraphicsArchive::Chunk(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= chunks.size()) return {};
  return chunks[static_cast<std::size_t>(i)];
}

std::span<const std::uint8_t> CutChunk(std::span<const std::uint8_t> archive, const std::vector<std::uint32_t>& entries,
                                       std::size_t i, const std::string& archiveFile) {
  std::uint64_t end = archive.size();
  for (std::size_t j = i + 1; j < entries.size(); ++j) {
    if (entries[j] > 0 && entries[j] <= kLargestOffset) {
      end = entries[j];
      break;
    }
  }
  return CutChunkBetween(archive, entries.at(i), end, i, archiveFile);
}

namespace {

// Chunk i decoded as DecodeArchive decodes it whole: a tile chunk without a stated length.
Bytes DecodeWhole(const HuffmanDictionary& dictionary, std::span<const std::uint8_t> stored, bool tile) {
  return tile ? HuffmanExpand(dictionary, stored, 0, archive::kImplicitCount)
              : HuffmanExpand(dictionary, stored, 4, StatedLength(stored));
}

// DecodeArchive, telling of every chunk whether it is a tile chunk and whether it was decoded
// whole (with DecodeExtent::Classes most are not).
GraphicsArchive DecodeChunks(std::span<const std::uint8_t> archive, const std::vector<std::uint32_t>& entries,
                             const HuffmanDictionary& dictionary, const std::string& archiveFile,
                             const std::string& headerFile, const ProgressText& progress, DecodeExtent extent,
                             std::vector<bool>* tiles, std::vector<bool>* whole) {
  if (entries.empty()) throw FormatError(headerFile, "the header holds no entry");
  if (entries.size() - 1 > static_cast<std::size_t>(archive::kMaxLastEntry))
    throw FormatError(headerFile, "the header holds " + std::to_string(entries.size()) +
                                           " entries, more than the 8001 an archive can hold");
  GraphicsArchive result;
  result.archiveFile = archiveFile;
  const int last = static_cast<int>(entries.size() - 1);
  result.chunks.resize(entries.size());
  if (tiles) tiles->assign(entries.size(), false);
  if (whole) whole->assign(entries.size(), true);
  const std::vector<std::uint64_t> ends = ChunkEnds(entries, archive.size());

  progress("Decompressing...");
  ClassScan scan(last, progress);
  for (int i = 0; i <= last; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    if (entries[at] == kEmptyChunkOffset) continue;
    std::span<const std::uint8_t> stored = CutChunkBetween(archive, entries[at], ends[at], at, archiveFile);
    const std::uint32_t stated = StatedLength(stored);

    const std::size_t limit = extent == DecodeExtent::Everything ? SIZE_MAX : scan.BytesRead(i);
    const bool tile = scan.TileChunk(i, stated);
    std::size_t count = archive::kImplicitCount;
    if (tile) {
      result.chunks[at] = HuffmanExpand(dictionary, stored, 0, std::min(count, limit));
    } else {
      // No code is shorter than one bit: more than 8 bytes per coded byte cannot be there.
      const std::uint64_t coded = stored.size() > 4 ? stored.size() - 4 : 0;
      if (stated > coded * 8)
        throw FormatError(archiveFile, "chunk " + std::to_string(i) + " states a length of " +
                                                std::to_string(stated) + " bytes, more than its " +
                                                std::to_string(coded) + " coded bytes can hold");
      count = stated;
      result.chunks[at] = HuffmanExpand(dictionary, stored, 4, std::min<std::size_t>(stated, limit));
    }
    if (tiles) (*tiles)[at] = tile;
    // Decoding stopped short of the limit: the data or the count ended it.
    if (whole) (*whole)[at] = limit >= count || result.chunks[at].size() < limit;
    scan.Decoded(result.chunks[at], i);
  }
  result.classes = scan.Finish();
  progress("Total number of chunks is" + FormatNumber(last) + "\n");
  CheckClasses(result.classes, archiveFile);
  return result;
}

}  // namespace

GraphicsArchive DecodeArchive(std::span<const std::uint8_t> archive, const std::vector<std::uint32_t>& entries,
                              const HuffmanDictionary& dictionary, const std::string& archiveFile,
                              const std::string& headerFile, const ProgressText& progress, DecodeExtent extent) {
  return DecodeChunks(archive, entries, dictionary, archiveFile, headerFile, progress, extent, nullptr, nullptr);
}

DecodingArchive::DecodingArchive(Bytes archive, std::vector<std::uint32_t> entries, HuffmanDictionary dictionary,
                                 const std::string& archiveFile, const std::string& headerFile,
                                 const ProgressText& progress)
    : archive_(std::move(archive)), entries_(std::move(entries)), dictionary_(std::move(dictionary)) {
  decoded_ = DecodeChunks(archive_, entries_, dictionary_, archiveFile, headerFile, progress, DecodeExtent::Classes,
                          &tiles_, &whole_);
  ends_ = ChunkEnds(entries_, archive_.size());
}

std::span<const std::uint8_t> DecodingArchive::Chunk(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= whole_.size()) return {};
  const std::size_t at = static_cast<std::size_t>(i);
  if (!whole_[at]) {
    // Cut and checked when the classes were found.
    const auto stored = std::span<const std::uint8_t>(archive_).subspan(
        entries_[at], static_cast<std::size_t>(ends_[at] - entries_[at]));
    decoded_.chunks[at] = DecodeWhole(dictionary_, stored, tiles_[at]);
    whole_[at] = true;
  }
  return decoded_.chunks[at];
}

ChunkClasses FindClassesOfStoredChunks(const std::vector<Bytes>& stored) {
  // The header's last entry, the archive's length, is a chunk of its own to the scan.
  const int last = static_cast<int>(stored.size());
  const ProgressText quiet = [](std::string_view) {};
  ClassScan scan(last, quiet);
  for (int i = 0; i < last; ++i) {
    const std::span<const std::uint8_t> chunk = stored[static_cast<std::size_t>(i)];
    const std::uint32_t stated = StatedLength(chunk);
    // Under the identity dictionary a chunk decodes to its stored bytes.
    if (scan.TileChunk(i, stated))
      scan.Decoded(chunk.first(std::min(chunk.size(), archive::kImplicitCount)), i);
    else
      scan.Decoded(chunk.size() > 4 ? chunk.subspan(4, std::min<std::size_t>(stated, chunk.size() - 4))
                                    : std::span<const std::uint8_t>(),
                   i);
  }
  scan.TileChunk(last, 0);
  scan.Decoded({}, last);
  ChunkClasses c = scan.Finish();
  if (c.masked16Start == 0 || c.masked16Start > c.miscStart) c.masked16Start = c.miscStart;
  return c;
}

}  // namespace kit
