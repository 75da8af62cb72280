/*
 * Turns Huffman-coded bytes back into plain ones by walking a tree kept as an array of nodes, and
 * builds and reads the dictionaries that hold such a tree. Loading checks the child references, so
 * the walk can follow them without checks of its own. The decoder that returns a buffer sizes it
 * from the input and fills it through the one that writes in place; under the identity dictionary
 * decoding becomes a plain copy.
 */
#include "shared/huffman.h"

#include <algorithm>

namespace kit {

namespace {
// Bit i moves to bit 7 - i: 6 (00000110) becomes 96 (01100000).
std::uint16_t ReverseBits8(unsigned v) {
  unsigned r = 0;
  for (int i = 0; i < 8; ++i)
    if (v & (1u << i)) r |= 0x80u >> i;
  return static_cast<std::uint16_t>(r);
}
}  // namespace

HuffmanDictionary::HuffmanDictionary() {
  // Word c (c < 256) is c bit-reversed; word 256 + j is 256 + j. Node k holds words 2k, 2k+1.
  for (std::size_t w = 0; w < kNodes * 2; ++w) {
    // The leaves are reversed because the walk takes a byte's lowest bit first. Byte 1 goes from
    // root 254 to nodes 253, 250, 244, 232, 208, 160 and 64, whose first word is word 128, and 128
    // reversed is 1.
    std::uint16_t value = w < 256 ? ReverseBits8(static_cast<unsigned>(w)) : static_cast<std::uint16_t>(w);
    nodes_[w / 2][w % 2] = value;
  }
}

HuffmanDictionary HuffmanDictionary::Load(std::span<const std::uint8_t> data, const std::string& fileName) {
  ByteReader reader(data, fileName);
  reader.require(0, kBytes, "a Huffman dictionary");
  HuffmanDictionary dict;
  for (std::size_t n = 0; n < kNodes; ++n) {
    for (int b = 0; b < 2; ++b) {
      std::uint16_t v = reader.u16At(n * 4 + static_cast<std::size_t>(b) * 2);
      // The largest child let through is 510, the root itself (510 - 256 = 254). A tree that loops
      // this way cannot hang the decoder, since each step uses up one bit of input.
      if (v >= 256 + kNodes)
        throw FormatError(fileName, "Huffman dictionary node " + std::to_string(n) + " refers to node " +
                                        std::to_string(v - 256) + ", past the last node");
      dict.nodes_[n][b] = v;
    }
  }
  dict.identity_ = dict.nodes_ == HuffmanDictionary().nodes_;
  return dict;
}

Bytes HuffmanDictionary::ToBytes() const {
  ByteWriter w;
  for (const auto& node : nodes_) {
    w.appendU16(node[0]);
    w.appendU16(node[1]);
  }
  return w.take();
}

Bytes IdentityDictionaryBytes() { return HuffmanDictionary().ToBytes(); }

bool StartsWithIdentityDictionary(std::span<const std::uint8_t> data) {
  // The first three nodes hold 0 to 5 bit-reversed; the other 252 nodes are not looked at.
  static const std::uint8_t kStart[12] = {0, 0, 128, 0, 64, 0, 192, 0, 32, 0, 160, 0};
  return data.size() >= 12 && std::equal(kStart, kStart + 12, data.begin());
}

std::size_t HuffmanExpandInto(const HuffmanDictionary& dict, std::span<const std::uint8_t> coded,
                              std::span<std::uint8_t> out) {
  std::size_t written = 0;
  if (out.empty()) return 0;
  if (dict.IsIdentity()) {
    // Every byte is its own 8-bit code.
    written = std::min(coded.size(), out.size());
    std::copy_n(coded.begin(), written, out.begin());
    return written;
  }
  std::size_t node = HuffmanDictionary::kRoot;
  for (std::uint8_t byte : coded) {
    for (int bit = 0; bit < 8; ++bit) {
      std::uint16_t child = dict.child(node, (byte >> bit) & 1);
      if (child < 256) {
        out[written++] = static_cast<std::uint8_t>(child);
        // Tested right after the write; with the early return for an empty buffer this keeps the
        // index in range.
        if (written == out.size()) return written;
        node = HuffmanDictionary::kRoot;
      } else {
        node = child - 256u;
      }
    }
  }
  return written;
}

Bytes HuffmanExpand(const HuffmanDictionary& dict, std::span<const std::uint8_t> coded, std::size_t start,
                    std::size_t count) {
  if (count == 0 || start >= coded.size()) return {};
  auto input = coded.subspan(start);
  // Every bit yields at most one byte.
  Bytes out(std::min(count, input.size() * 8));
  out.resize(HuffmanExpandInto(dict, input, out));
  return out;
}

Bytes HuffmanExpandEmbedded(std::span<const std::uint8_t> coded, std::size_t start, std::size_t count,
                            std::size_t dictPos, const std::string& fileName) {
  ByteReader reader(coded, fileName);
  reader.require(dictPos, HuffmanDictionary::kBytes, "a Huffman dictionary");
  auto dictBytes = coded.subspan(dictPos, HuffmanDictionary::kBytes);
  if (StartsWithIdentityDictionary(dictBytes)) {
    if (start >= coded.size()) return {};
    std::size_t n = std::min(count, coded.size() - start);
    return Bytes(coded.begin() + static_cast<std::ptrdiff_t>(start),
                 coded.begin() + static_cast<std::ptrdiff_t>(start + n));
  }
  return HuffmanExpand(HuffmanDictionary::Load(dictBytes, fileName), coded, start, count);
}

bool IsHuffContainer(std::span<const std::uint8_t> data) {
  return data.size() >= 4 && data[0] == 'H' && data[1] == 'U' && data[2] == 'F' && data[3] == 'F';
}

Bytes MakeHuffContainer(std::span<const std::uint8_t> plain) {
  ByteWriter w;
  w.appendString("HUFF");
  w.appendU32(static_cast<std::uint32_t>(plain.size()));
  w.appendBytes(IdentityDictionaryBytes());
  // Under the identity dictionary the coded form of the data is the data itself.
  w.appendBytes(plain);
  return w.take();
}

}  // namespace kit
