/*
 * Assembles a backup in memory and takes a finished one apart again. StartBody comes first, since
 * it replaces the body whose size Store turns into slot offsets; ClassSlot gives the slot numbers,
 * and SerializeTo puts the slot table in front of the body. FilesOfBackup goes the other way, from
 * slot to record, with CategoryOfSlot turning a slot back into a name word and a first slot to
 * count from.
 */
#include "graphics/images/conversion_cache.h"

#include <algorithm>

#include "graphics/base/error.h"
#include "graphics/images/chunkname.h"

namespace vexilo {

std::optional<SlotCategory> CategoryOfSlot(std::size_t slot) {
  struct Range {
    std::size_t first, last;
    std::string_view word;
  };
  // Both ends are inclusive, and the ranges must agree with those in ClassSlot. Slot 1492 falls in
  // the last one, so with first slot 1480 it is restored as number 12 of "SPR".
  static constexpr Range kRanges[] = {
      {0, 19, "EXT"},    {20, 39, "FON"},     {40, 59, "TIL"},      {60, 99, "MSC"},
      {100, 979, ""},    {980, 1479, "BMP"},  {1480, 1979, "SPR"},
  };
  for (const auto& r : kRanges)
    if (slot >= r.first && slot <= r.last) return SlotCategory{r.word, r.first};
  return std::nullopt;
}

std::vector<RestoredFile> FilesOfBackup(std::span<const std::uint8_t> file, const std::string& fileName) {
  kit::ByteReader reader(file, fileName);
  // The length test makes a file too short for the signature an OldListFormat error as well. Past
  // this check the file has at least 7996 bytes, so the slot reads below lie inside it.
  if (!reader.has(databak::kSignatureOffset, databak::kSignature.size()) ||
      reader.stringAt(databak::kSignatureOffset, databak::kSignature.size()) != databak::kSignature)
    throw VexiloError(MessageCode::OldListFormat, fileName);
  const std::uint32_t episode = reader.u32At(databak::kEpisodeOffset);
  std::vector<RestoredFile> out;
  std::uint64_t restored = 0;
  for (std::size_t slot = 0; slot <= databak::kListSlot; ++slot) {
    const std::uint32_t offset = reader.u32At(slot * 4);
    if (offset < databak::kBodyOffset) continue;
    const bool isList = slot == databak::kListSlot;
    std::string name = "LIST.TXT";
    if (!isList) {
      auto category = CategoryOfSlot(slot);
      // Masked bitmaps have no export name to restore under; unused slots hold nothing.
      if (!category || category->word.empty()) continue;
      name = ChunkFileName(episode, category->word, static_cast<std::int64_t>(slot - category->firstSlot), "BMP");
    }
    // Both kinds of record keep their length at offset 2, so LIST.TXT and pictures are read alike.
    // Planes stored behind a BMP are not part of this length.
    const std::uint32_t length = reader.u32At(std::size_t{offset} + 2);
    auto data = reader.bytesAt(offset, length);
    // The records of a real backup never overlap, so together they fit the file; slots that
    // share one large record would give it back over and over.
    restored += length;
    if (restored > file.size())
      throw kit::FormatError(fileName, "its records overlap: they would restore more bytes than the backup holds");
    if (isList) {
      if (length < databak::kListRecordHeader)
        throw kit::FormatError(fileName, "the stored LIST.TXT is shorter than its own header");
      data = data.subspan(databak::kListRecordHeader);
    }
    out.push_back({std::move(name), data});
  }
  return out;
}

std::optional<std::size_t> ClassSlot(SlotClass cls, std::int64_t index) {
  struct Range {
    std::size_t first, count;
  };
  static constexpr Range kRanges[] = {{0, 20}, {20, 20}, {40, 20}, {60, 40}, {100, 880}, {980, 500}, {1480, 500}};
  const Range r = kRanges[static_cast<std::size_t>(cls)];
  // An index past the range would land in the next class: bitmap 500 would take slot 1480, the
  // first sprite's.
  if (index < 0 || static_cast<std::uint64_t>(index) >= r.count) return std::nullopt;
  return r.first + static_cast<std::size_t>(index);
}

void ConversionCache::Store(std::optional<std::size_t> slot, std::span<const std::uint8_t> bmp,
                            const CacheRecord& record, const std::string& fileName) {
  if (!slot || *slot >= databak::kSlotCount) return;
  kit::ByteReader r(bmp, fileName);
  if (r.u32At(2) != bmp.size())
    throw kit::FormatError(fileName, "its file-size field does not match its length, so DATA.BAK cannot keep it");
  // Taken before the body grows: after a 100-byte list the body holds 106 bytes, so the first
  // picture goes to 8106.
  const std::uint64_t offset = databak::kBodyOffset + body_.size();
  if (offset > 0xFFFFFFFFu)
    throw kit::FormatError("DATA.BAK", "the backup would grow past 4 GB");
  newSlots_[*slot] = static_cast<std::uint32_t>(offset);
  body_.insert(body_.end(), bmp.begin(), bmp.end());
  const int planes = record.planes.count;
  if (planes <= 0) return;
  kit::ByteWriter w;
  w.appendU32(static_cast<std::uint32_t>(record.planes.length()));
  body_.insert(body_.end(), w.bytes().begin(), w.bytes().end());
  for (int k = 0; k < planes; ++k) {
    const kit::Bytes& p = record.planes.plane[static_cast<std::size_t>(k)];
    body_.insert(body_.end(), p.begin(), p.end());
  }
  if (planes == 5) body_.insert(body_.end(), record.trailer.begin(), record.trailer.end());
}

void ConversionCache::StartBody(std::string_view listText) {
  kit::ByteWriter w;
  w.appendString("BM");
  w.appendU32(static_cast<std::uint32_t>(listText.size() + databak::kListRecordHeader));
  w.appendString(listText);
  body_ = w.take();
}

kit::Bytes ConversionCache::Serialize(std::uint32_t episode) const {
  kit::Bytes out;
  SerializeTo(episode, [&out](std::span<const std::uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); });
  return out;
}

// The slots take 1997 * 4 = 7988 bytes and the three fields behind them 12 more, which makes the
// 8000 that Store counts offsets from. Slots left at 0 read back as empty.
void ConversionCache::SerializeTo(std::uint32_t episode, const kit::ByteSink& sink) const {
  kit::ByteWriter w;
  for (std::uint32_t slot : newSlots_) w.appendU32(slot);
  w.appendU32(databak::kBodyOffset);
  w.appendString(databak::kSignature);
  w.appendU32(episode);
  sink(w.bytes());
  sink(body_);
}

}  // namespace vexilo
