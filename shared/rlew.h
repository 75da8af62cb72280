#pragma once
// Run-length codings of the map files. The word form (RLEW) packs map planes: a run of more
// than three equal words, and every word equal to the tag, becomes tag, count, value. The
// byte form packs TILEINFO planes the same way with a tag byte and runs of at most 255.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "shared/bytes.h"

namespace kit {

// Compresses `words`; the result's length (always even) is the number of bytes written.
Bytes RLEWCompress(std::span<const std::uint16_t> words, std::uint16_t tag);

// Expands RLEW data into exactly byteLength / 2 words. Data that ends early or a run that
// would go past the requested size is a FormatError naming `fileName`.
std::vector<std::uint16_t> RLEWExpand(std::span<const std::uint8_t> source, std::size_t byteLength,
                                      std::uint16_t tag, std::string_view fileName = {});

Bytes ByteRLECompress(std::span<const std::uint8_t> source, std::uint8_t tag);

// Expands into exactly `byteLength` bytes, with the same errors as RLEWExpand.
Bytes ByteRLEExpand(std::span<const std::uint8_t> source, std::size_t byteLength, std::uint8_t tag,
                    std::string_view fileName = {});

// Little-endian words of a byte string (a last odd byte is dropped) and back.
std::vector<std::uint16_t> WordsFromBytes(std::span<const std::uint8_t> bytes);
Bytes BytesFromWords(std::span<const std::uint16_t> words);

}  // namespace kit
