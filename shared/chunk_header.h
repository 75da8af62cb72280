#pragma once
// The offset header of a chunked graphics archive: one little-endian offset per chunk, the
// start of that chunk in the archive, 3 bytes each in the games' files (FF FF FF for a chunk
// without data); the last entry holds the archive's length. Vexilo also reads headers of
// 4-byte entries; both programs work on the offsets as 32-bit values.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kit {

// The 32-bit value of an empty chunk's entry, whatever width the header has.
inline constexpr std::uint32_t kEmptyChunkOffset = 0xFFFFFFFF;

// A header of 3-byte entries, each widened to 32 bits (FF FF FF becomes kEmptyChunkOffset).
// Bytes of an incomplete last entry are ignored.
std::vector<std::uint32_t> ReadChunkOffsets3(std::span<const std::uint8_t> header, const std::string& fileName);

// A header of either width: when its fourth byte is not 0 it holds 3-byte entries (read as
// above), otherwise 4-byte entries taken as they are. A header shorter than 4 bytes is a
// FormatError naming `fileName`.
std::vector<std::uint32_t> ReadChunkOffsets(std::span<const std::uint8_t> header, const std::string& fileName);

}  // namespace kit
