#pragma once
// The LZW packing LUMBRIX-built episodes may use for their latch and sprite files. A packed
// file is a 6-byte header the decoder does not need, then codes packed most significant bit
// first: 0..255 a byte, 256 unsupported, 257 the end, 258..4095 dictionary strings assigned in
// order. Codes start 9 bits wide and widen one code before the dictionary would need it (at
// next free codes 511, 1023 and 2047). There is no encoder: imports write unpacked files.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shared/bytes.h"

namespace vexilo {

namespace lzw {
constexpr std::size_t kHeaderBytes = 6;
constexpr std::uint32_t kUnsupported = 256;
constexpr std::uint32_t kEnd = 257;
constexpr std::uint32_t kFirstFree = 258;
constexpr std::uint32_t kDictionarySize = 4096;
// More than any latch or sprite file holds; a stream that unpacks to more is no such file.
constexpr std::size_t kLargestOutput = 16u << 20;
}  // namespace lzw

struct LzwResult {
  kit::Bytes output;         // what was decoded, also when decoding stopped early
  bool ended = false;        // the last code read was 257
  bool unsupported = false;  // code 256 stopped decoding
  int disrupts = 0;          // codes that named an undefined entry other than the next free one
  bool tooLarge = false;     // decoding stopped at lzw::kLargestOutput bytes
};

// Decodes a whole packed file (header included).
LzwResult LzwDecode(std::span<const std::uint8_t> file);

// The name of the unpacked copy of `name`: its first four characters and `extension`.
std::string LzwCopyName(std::string_view name, std::string_view extension);

}  // namespace vexilo
