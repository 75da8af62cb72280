/*
 * Turns the raw header bytes into 32-bit chunk offsets, choosing the entry width from the header
 * itself.
 */
#include "shared/chunk_header.h"

#include "shared/bytes.h"

namespace kit {

namespace {
constexpr std::size_t kNarrowEntry = 3, kWideEntry = 4;
}  // namespace

std::vector<std::uint32_t> ReadChunkOffsets3(std::span<const std::uint8_t> header, const std::string& fileName) {
  ByteReader reader(header, fileName);
  std::vector<std::uint32_t> entries;
  entries.reserve(header.size() / kNarrowEntry);
  for (std::size_t at = 0; at + kNarrowEntry <= header.size(); at += kNarrowEntry) {
    std::uint32_t v = reader.u24At(at);
    // Left as 16777215, the marker would pass for a real offset and end the chunk before it there.
    entries.push_back(v == 0xFFFFFF ? kEmptyChunkOffset : v);
  }
  return entries;
}

std::vector<std::uint32_t> ReadChunkOffsets(std::span<const std::uint8_t> header, const std::string& fileName) {
  ByteReader reader(header, fileName);
  // Must come first: it guarantees that header[3] exists.
  reader.require(0, kWideEntry, "one header entry");
  // In 4-byte entries this is the first offset's top byte, 0 below 16 MiB; in 3-byte ones, the
  // second entry's low byte.
  if (header[3] != 0) return ReadChunkOffsets3(header, fileName);
  std::vector<std::uint32_t> entries;
  entries.reserve(header.size() / kWideEntry);
  for (std::size_t at = 0; at + kWideEntry <= header.size(); at += kWideEntry) entries.push_back(reader.u32At(at));
  return entries;
}

}  // namespace kit
