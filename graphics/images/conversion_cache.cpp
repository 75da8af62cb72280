#include "graphics/images/conversion_cache.h"

namespace vexilo {

std::optional<SlotCategory> CategoryOfSlot(std::size_t slot) {
  struct Range {
    std::size_t first, last;
    std::string_view word;
  };
  static constexpr Range kRanges[] = {
      {0, 19, "EXT"},    {20, 39, "FON"},     {40, 59, "TIL"},      {60, 99, "MSC"},
      {100, 979, ""},    {980, 1479, "BMP"},  {1480, 1979, "SPR"},
  };
  for (const auto& r : kRanges)
    if (slot >= r.first && slot <= r.last) return SlotCategory{r.word, r.first};
  return std::nullopt;
}

ConversionCache::ConversionCache(kit::Bytes oldFile) : oldFile_(std::move(oldFile)) {}

std::uint32_t ConversionCache::OldSlot(std::size_t slot) const {
  kit::ByteReader reader(oldFile_, "DATA.BAK");
  return reader.has(slot * 4, 4) ? reader.u32At(slot * 4) : 0;
}

void ConversionCache::StartBody(std::string_view listText) {
  kit::ByteWriter w;
  w.appendString("BM");
  w.appendU32(static_cast<std::uint32_t>(listText.size() + databak::kListRecordHeader));
  w.appendString(listText);
  body_ = w.take();
}

kit::Bytes ConversionCache::Serialize(std::uint32_t episode) const {
  kit::ByteWriter w;
  for (std::uint32_t slot : newSlots_) w.appendU32(slot);
  w.appendU32(databak::kBodyOffset);
  w.appendString(databak::kSignature);
  w.appendU32(episode);
  w.appendBytes(body_);
  return w.take();
}

}  // namespace vexilo
