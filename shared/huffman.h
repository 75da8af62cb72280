#pragma once
// The games' Huffman code: a fixed tree of 255 nodes (root 254), two u16 children per node,
// leaves below 256, bits taken least-significant first. The programs write the identity
// dictionary, under which every byte is its own 8-bit code (only the sample game's maker fits
// a code to its data).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "shared/bytes.h"

namespace kit {

class HuffmanDictionary {
 public:
  static constexpr std::size_t kNodes = 255;
  static constexpr std::size_t kBytes = kNodes * 4;
  static constexpr std::uint16_t kRoot = 254;

  // The identity dictionary.
  HuffmanDictionary();
  // Reads the 255 nodes from the first 1020 bytes of `data`. A child that refers to a node
  // beyond 254 makes the dictionary unusable: FormatError naming `fileName`.
  static HuffmanDictionary Load(std::span<const std::uint8_t> data, const std::string& fileName);
  static HuffmanDictionary Identity() { return HuffmanDictionary(); }

  std::uint16_t child(std::size_t node, int bit) const { return nodes_[node][bit]; }
  Bytes ToBytes() const;
  bool IsIdentity() const { return identity_; }

 private:
  std::array<std::array<std::uint16_t, 2>, kNodes> nodes_{};
  // Under the identity dictionary decoding is a copy, which the decoder then makes.
  bool identity_ = true;
};

// The identity dictionary as the 1020 bytes the kit writes.
Bytes IdentityDictionaryBytes();
// True when the 12 bytes at the start of `data` are the words 0, 128, 64, 192, 32, 160.
bool StartsWithIdentityDictionary(std::span<const std::uint8_t> data);

// Decodes `coded` from byte `start` to its end and returns at most `count` bytes. Decoding
// stops at the end of the input, so the result may be shorter; a last byte with padding bits
// may yield a few bytes past the data's real length when `count` allows it.
Bytes HuffmanExpand(const HuffmanDictionary& dict, std::span<const std::uint8_t> coded, std::size_t start,
                    std::size_t count);
// The same decoding into `out`: stops when `out` is full or the input ends, and returns the
// number of bytes written. For callers that decode many small pieces into one buffer.
std::size_t HuffmanExpandInto(const HuffmanDictionary& dict, std::span<const std::uint8_t> coded,
                              std::span<std::uint8_t> out);

// Decodes with a dictionary embedded in `coded` at `dictPos`; when that dictionary is the
// identity, returns `count` bytes copied from `start` (fewer if the data ends) without
// decoding.
Bytes HuffmanExpandEmbedded(std::span<const std::uint8_t> coded, std::size_t start, std::size_t count,
                            std::size_t dictPos, const std::string& fileName);

// The "HUFF" container: "HUFF", u32 decoded length, 1020-byte dictionary, coded data.
constexpr std::size_t kHuffHeaderSize = 1028;
bool IsHuffContainer(std::span<const std::uint8_t> data);
// Builds a container holding `plain` under the identity dictionary.
Bytes MakeHuffContainer(std::span<const std::uint8_t> plain);

}  // namespace kit
