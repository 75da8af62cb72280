#include "mapedit/core/objmodule.h"

#include <algorithm>
#include <optional>

#include "shared/files.h"

namespace qor5 {

namespace {

constexpr std::uint8_t kTHEADR = 0x80, kCOMENT = 0x88, kMODEND = 0x8A, kPUBDEF = 0x90, kLNAMES = 0x96,
                       kSEGDEF = 0x98, kGRPDEF = 0x9A, kLEDATA = 0xA0;
constexpr std::size_t kLedataChunk = 1024;

// Appends records to a module: begin() writes the type and a length placeholder, end()
// patches the length and appends the checksum that makes the record's bytes sum to zero.
class RecordWriter {
 public:
  void begin(std::uint8_t type) {
    start_ = out_.size();
    out_.appendU8(type);
    out_.appendU16(0);
  }
  void end() {
    out_.putU16At(start_ + 1, static_cast<std::uint32_t>(out_.size() - start_ - 2));
    std::uint8_t sum = 0;
    for (std::size_t i = start_; i < out_.size(); ++i) sum = static_cast<std::uint8_t>(sum + out_.bytes()[i]);
    out_.appendU8(static_cast<std::uint8_t>(-sum));
  }
  void name(std::string_view text) {
    out_.appendU8(static_cast<std::uint32_t>(text.size()));
    out_.appendString(text);
  }
  kit::ByteWriter& out() { return out_; }

 private:
  kit::ByteWriter out_;
  std::size_t start_ = 0;
};

bool NameFits(std::string_view name) { return !name.empty() && name.size() <= 255; }

}  // namespace

kit::Bytes BuildObjectModule(std::span<const std::uint8_t> data, std::string_view sourceName,
                             std::string_view publicName, std::uint16_t kind, std::string_view segmentName) {
  if (data.size() > kMaxObjectData) return {};
  if (kind > 2 || !NameFits(publicName) || (kind == 2 && !NameFits(segmentName))) return {};
  RecordWriter w;
  auto& out = w.out();

  // THEADR: the source name blank-padded to 12 characters; a longer name gets a longer
  // record (at most 255 characters). Its checksum byte is 0, which the format allows.
  std::string title(sourceName.substr(0, 255));
  if (title.size() < 12) title.resize(12, ' ');
  out.appendU8(kTHEADR);
  out.appendU16(static_cast<std::uint32_t>(title.size() + 2));
  out.appendU8(static_cast<std::uint32_t>(title.size()));
  out.appendString(title);
  out.appendU8(0);

  w.begin(kCOMENT);
  out.appendU8(0x00);  // attributes
  out.appendU8(0x00);  // class: translator
  out.appendString("Zephlin v1.1");
  w.end();

  w.begin(kLNAMES);
  for (auto n : {"DGROUP", "_DATA", "DATA", "", "_TEXT", "CODE", "FAR_DATA"}) w.name(n);
  if (kind == 2) w.name(segmentName);
  w.end();

  // SEGDEF. A segment of exactly 64 KB has the "big" bit set and a length field of 0,
  // which is how the format states a length the 16-bit field cannot hold.
  static constexpr std::uint8_t kAcbp[] = {0x48, 0x48, 0x60};
  static constexpr std::uint8_t kSegmentName[] = {2, 5, 8};
  static constexpr std::uint8_t kClassName[] = {3, 6, 7};
  bool big = data.size() == kMaxObjectData;
  w.begin(kSEGDEF);
  out.appendU8(kAcbp[kind] | (big ? 0x02 : 0x00));
  out.appendU16(big ? 0 : static_cast<std::uint32_t>(data.size()));
  out.appendU8(kSegmentName[kind]);
  out.appendU8(kClassName[kind]);
  out.appendU8(4);  // overlay: the empty name
  w.end();

  if (kind != 2) {
    w.begin(kGRPDEF);
    out.appendU8(1);  // "DGROUP"
    out.appendU8(0xFF);
    out.appendU8(1);  // segment 1
    w.end();
  }

  // PUBDEF. The far data segment belongs to no group, so its base group index is 0; the
  // other kinds name DGROUP.
  w.begin(kPUBDEF);
  out.appendU8(kind == 2 ? 0 : 1);
  out.appendU8(1);
  w.name(publicName);
  out.appendU16(0);
  out.appendU8(0);
  w.end();

  for (std::size_t at = 0; at < data.size(); at += kLedataChunk) {
    std::size_t n = std::min(kLedataChunk, data.size() - at);
    w.begin(kLEDATA);
    out.appendU8(1);
    out.appendU16(static_cast<std::uint32_t>(at));
    out.appendBytes(data.subspan(at, n));
    w.end();
  }

  w.begin(kMODEND);
  out.appendU8(0x00);
  w.end();
  return out.take();
}

std::int16_t WriteObjectModule(std::string_view sourceFile, std::string_view objectFile, std::string_view publicName,
                               std::uint16_t kind, std::string_view segmentName) {
  std::optional<kit::Bytes> data;
  try {
    data = kit::ReadFileIfExists(sourceFile);
  } catch (const kit::FileError&) {
    data.reset();
  }
  if (!data) return kObjectSourceMissing;
  if (data->size() > kMaxObjectData) return kObjectSourceTooLong;
  kit::Bytes module = BuildObjectModule(*data, sourceFile, publicName, kind, segmentName);
  if (module.empty()) return kObjectBadArgument;
  kit::WriteFile(objectFile, module);
  return kObjectWritten;
}

}  // namespace qor5
