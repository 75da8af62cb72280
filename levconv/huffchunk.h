#pragma once
// The converter's "HUFF" chunks: the 4 characters "HUFF", the expanded length as int32, then
// the packed bytes, which are decoded with the map dictionary held in memory (the chunk has
// no dictionary of its own). The game keeps every map header and plane in this code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/bytes.h"
#include "shared/console.h"
#include "shared/huffman.h"

namespace zunder3 {

inline constexpr char kInvalidFileMessage[] = "INVALID FILE!";

kit::Bytes MakeHuffChunk(std::int32_t expandedLength, std::span<const std::uint8_t> packed);

// Expands packed bytes to exactly `length` bytes. The walk through the tree goes on across
// byte boundaries; bits left in the last byte once the length is reached are ignored. Packed
// data that ends before the length is reached is a FormatError naming `fileName` and saying
// what the data was (`what`).
kit::Bytes ExpandPacked(const kit::HuffmanDictionary& dict, std::size_t length, std::span<const std::uint8_t> packed,
                        const std::string& fileName, std::string_view what);

// Expands a chunk as above to its expanded length (none for a length of 0 or less). A chunk
// that does not start with "HUFF" prints "INVALID FILE!" and gives nothing.
std::optional<kit::Bytes> ExpandHuffChunk(const kit::HuffmanDictionary& dict, std::span<const std::uint8_t> chunk,
                                          kit::Console& console, const std::string& fileName,
                                          std::string_view what = "the packed data");

// The same from one file to another: reads the chunk file `in` and writes exactly the
// expanded bytes to `out`; an invalid chunk leaves `out` alone. True when `out` was written.
bool HuffExpandFile(const kit::HuffmanDictionary& dict, std::string_view in, std::string_view out,
                    kit::Console& console);

}  // namespace zunder3
