#pragma once
// DATA.BAK: the backup of every imported BMP file, with the planes each was converted to, in
// the format of the games' tools' conversion cache.
//
//   offset 0     1997 slots, u32 each: offset of a stored record, or below 8000 for "empty"
//   offset 7988  8000 (the slot of the stored LIST.TXT, always the first body record)
//   offset 7992  "QNDR"
//   offset 7996  u32 episode number
//   offset 8000  body: "BM", u32 (LIST.TXT length + 6), LIST.TXT; then one record per BMP,
//                each starting with the whole BMP file (its size at record offset 2)
//
// A picture's record: the BMP file, then (for pictures converted to planes) a u32 plane length
// n, the planes blue, green, red, intensity of n bytes each, and for five-plane pictures the
// mask plane of n bytes and an 8-byte trailer (a sprite's hit box, zeros for other pictures).
// Pictures a class converts itself (2-colour files) are stored as the BMP alone.
//
// An import converts every picture (the old file's planes are never taken: converting is as
// fast as checking a record, and a record changed on disk would reach the game's files), then
// adds the picture's record to the new body and points its slot at it, so that every slot of
// the new file points at the record of the picture that claimed it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/images/planar.h"
#include "shared/bytes.h"
#include "shared/files.h"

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

// A file a restore gives back from a DATA.BAK: the stored LIST.TXT (without its record header)
// and each BMP whose slot belongs to a class with a name word, named as the export names it.
struct RestoredFile {
  std::string name;
  std::span<const std::uint8_t> data;  // inside the backup's bytes
};
// The files of a DATA.BAK, in slot order (LIST.TXT last). A file without the signature is fatal
// OldListFormat naming `fileName`; records outside the file, a stored LIST.TXT shorter than its
// header, and records that overlap (together more bytes than the file holds) are
// kit::FormatErrors naming it.
std::vector<RestoredFile> FilesOfBackup(std::span<const std::uint8_t> file, const std::string& fileName);

// The picture classes that own a range of slots.
enum class SlotClass {
  Fullscreen,    // slots 0..19 (the archive's terminator pictures use them in order)
  Font,          // 20..39
  TileSheet,     // 40..59 (the archive's four tile sheets: 40, 41, 42, 43)
  MiscPicture,   // 60..99
  MaskedBitmap,  // 100..979
  Bitmap,        // 980..1479
  Sprite,        // 1480..1979
};
// The slot of picture `index` of a class, counted from the class's first slot; nullopt when the
// index lies outside the class's range. Such a picture gets no record: it is converted on
// every import and a restore cannot give it back.
std::optional<std::size_t> ClassSlot(SlotClass cls, std::int64_t index);

// A cache record's trailer: 8 bytes after the planes of a five-plane picture.
using CacheTrailer = std::array<std::uint8_t, 8>;

// What a record holds besides its BMP file.
struct CacheRecord {
  PlaneSet planes{0, {}};  // count 0: the record is the BMP alone
  CacheTrailer trailer{};
};

// The new DATA.BAK, assembled during an import.
class ConversionCache {
 public:
  // Counts a picture read for conversion (slotless ones included).
  void CountConversion() { ++conversions_; }
  std::size_t conversions() const { return conversions_; }

  // Appends a picture's record to the new body and points `slot` at it (no slot: nothing is
  // stored). A later picture with the same slot takes it over. A BMP whose own file-size
  // field differs from its length is a kit::FormatError naming `fileName`: the record's length
  // is read from that field.
  void Store(std::optional<std::size_t> slot, std::span<const std::uint8_t> bmp, const CacheRecord& record,
             const std::string& fileName);

  // The new slot table and body. The body starts with the LIST.TXT record.
  void StartBody(std::string_view listText);
  std::array<std::uint32_t, databak::kSlotCount>& newSlots() { return newSlots_; }
  const std::array<std::uint32_t, databak::kSlotCount>& newSlots() const { return newSlots_; }
  kit::Bytes& body() { return body_; }
  const kit::Bytes& body() const { return body_; }

  // The complete new DATA.BAK.
  kit::Bytes Serialize(std::uint32_t episode) const;
  // The same handed to `sink` in pieces: the slots, then the body as it is (no copy of it).
  void SerializeTo(std::uint32_t episode, const kit::ByteSink& sink) const;

 private:
  std::size_t conversions_ = 0;
  std::array<std::uint32_t, databak::kSlotCount> newSlots_{};
  kit::Bytes body_;
};

}  // namespace vexilo
