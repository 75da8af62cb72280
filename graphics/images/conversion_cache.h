#pragma once
// DATA.BAK: the backup of every imported BMP file and the conversion cache that lets an import
// skip pictures the user did not change.
//
//   offset 0     1997 slots, u32 each: offset of a stored record, or below 8000 for "empty"
//   offset 7988  8000 (the slot of the stored LIST.TXT, always the first body record)
//   offset 7992  "QNDR"
//   offset 7996  u32 episode number
//   offset 8000  body: "BM", u32 (LIST.TXT length + 6), LIST.TXT; then one record per BMP,
//                each starting with the whole BMP file (its size at record offset 2)

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/bytes.h"

namespace vexilo {

namespace databak {
constexpr std::size_t kSlotCount = 1997;          // backup slots 0..1996
constexpr std::size_t kListSlot = 1997;           // the stored LIST.TXT
constexpr std::uint32_t kBodyOffset = 8000;       // first body record; also slot 1997's value
constexpr std::size_t kSignatureOffset = 7992;
constexpr std::size_t kEpisodeOffset = 7996;
constexpr std::string_view kSignature = "QNDR";
constexpr std::size_t kListRecordHeader = 6;      // "BM" + u32 length
}  // namespace databak

// The picture class a backup slot belongs to, with the word its restored files are named by.
struct SlotCategory {
  std::string_view word;   // "EXT", "FON", "TIL", "MSC", "BMP", "SPR"; empty: not restored
  std::size_t firstSlot;   // the slot of index 0 of the class
};
// The class of slot 0..1996; nullopt for the unused slots 1980..1996 and beyond.
std::optional<SlotCategory> CategoryOfSlot(std::size_t slot);

// The old DATA.BAK read at the start of an import and the new one assembled during it.
class ConversionCache {
 public:
  // `oldFile` is the previous DATA.BAK (empty when there is none: every slot reads empty).
  explicit ConversionCache(kit::Bytes oldFile = {});

  // The old file's slot entry (0 when the file is too short to hold it).
  std::uint32_t OldSlot(std::size_t slot) const;
  std::span<const std::uint8_t> oldFile() const { return oldFile_; }

  // The new slot table and body. The body starts with the LIST.TXT record.
  void StartBody(std::string_view listText);
  std::array<std::uint32_t, databak::kSlotCount>& newSlots() { return newSlots_; }
  const std::array<std::uint32_t, databak::kSlotCount>& newSlots() const { return newSlots_; }
  kit::Bytes& body() { return body_; }
  const kit::Bytes& body() const { return body_; }

  // The complete new DATA.BAK.
  kit::Bytes Serialize(std::uint32_t episode) const;

 private:
  kit::Bytes oldFile_;
  std::array<std::uint32_t, databak::kSlotCount> newSlots_{};
  kit::Bytes body_;
};

}  // namespace vexilo
