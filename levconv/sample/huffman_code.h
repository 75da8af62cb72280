#pragma once
// A Huffman code fitted to the bytes it is to pack, in the games' tree layout: 255 nodes of
// two u16 children (a child below 256 is a byte, from 256 on node child - 256), numbered in
// the order they are made, so that the last one, the root, is node 254 (with node 253 as its
// 1-child, as in the games' own trees); bits are packed least significant first. The kit's
// programs never build such a code (they write the identity dictionary); the sample games do,
// so that their files are packed as a released game's are and the programs' decoders have
// real work to do.

#include <array>
#include <span>
#include <vector>

#include "shared/bytes.h"

namespace zunder3::sample {

struct HuffmanCode {
  kit::Bytes dictionary;                    // the 255 nodes, 1020 bytes
  std::array<std::vector<bool>, 256> bits;  // each byte's code, first bit first

  // Every byte value gets a code, the frequent ones of `sample` the shortest.
  static HuffmanCode FittedTo(std::span<const std::uint8_t> sample);

  // Packs `plain`; the last byte is filled up with 1 bits, which decode to more bytes should
  // an expander not stop at the expanded length.
  kit::Bytes Pack(std::span<const std::uint8_t> plain) const;
};

}  // namespace zunder3::sample
