#include <gtest/gtest.h>

#include <map>
#include <random>

#include "shared/huffman.h"

namespace kit {
namespace {

TEST(Huffman, IdentityDictionaryHasTheKnownLayout) {
  Bytes id = IdentityDictionaryBytes();
  ASSERT_EQ(id.size(), 1020u);
  ByteReader r(id, "");
  const uint16_t first[6] = {0, 128, 64, 192, 32, 160};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.u16At(i * 2), first[i]);
  EXPECT_EQ(r.u16At(254 * 4), 256 + 252);  // root: nodes 252 and 253
  EXPECT_EQ(r.u16At(254 * 4 + 2), 256 + 253);
  EXPECT_TRUE(StartsWithIdentityDictionary(id));
  EXPECT_TRUE(HuffmanDictionary::Load(id, "").IsIdentity());
}

TEST(Huffman, IdentityDecodingReturnsTheInputAndStopsAtCount) {
  Bytes data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  HuffmanDictionary id;
  EXPECT_EQ(HuffmanExpand(id, data, 0, 10000), data);
  EXPECT_EQ(HuffmanExpand(id, data, 5, 3), Bytes(data.begin() + 5, data.begin() + 8));
  EXPECT_TRUE(HuffmanExpand(id, data, 300, 5).empty());
  // The identity dictionary loaded from a file decodes as a copy too; one node changed makes
  // it another code, which is walked bit by bit.
  const HuffmanDictionary loaded = HuffmanDictionary::Load(IdentityDictionaryBytes(), "EGADICT");
  EXPECT_TRUE(loaded.IsIdentity());
  EXPECT_EQ(HuffmanExpand(loaded, data, 0, 10000), data);
  Bytes changed = IdentityDictionaryBytes();
  std::swap(changed[0], changed[2]);
  const HuffmanDictionary other = HuffmanDictionary::Load(changed, "EGADICT");
  EXPECT_FALSE(other.IsIdentity());
  EXPECT_NE(HuffmanExpand(other, data, 0, 10000), data);
}

// A small non-identity code: 'A' = 0, 'B' = 10, 'C' = 11 (first bit taken first).
Bytes SmallDictionary() {
  ByteWriter w;
  for (int n = 0; n < 255; ++n) {
    if (n == 254) {
      w.appendU16('A');
      w.appendU16(256 + 253);
    } else if (n == 253) {
      w.appendU16('B');
      w.appendU16('C');
    } else {
      w.appendU16(0);
      w.appendU16(0);
    }
  }
  return w.take();
}

TEST(Huffman, DecodesLeastSignificantBitFirstAndMayRunIntoPadding) {
  auto dict = HuffmanDictionary::Load(SmallDictionary(), "D");
  // Bits in order: 0 (A), 1 0 (B), 1 1 (C), 0 (A), then padding 0 0 -> A A.
  // Byte value: bit0=0 bit1=1 bit2=0 bit3=1 bit4=1 bit5=0 bit6=0 bit7=0 -> 0b00011010.
  Bytes coded = {0x1A};
  EXPECT_EQ(ToString(HuffmanExpand(dict, coded, 0, 4)), "ABCA");
  EXPECT_EQ(ToString(HuffmanExpand(dict, coded, 0, 100)), "ABCAAA");
  // Into a buffer: it stops when the buffer is full, or leaves the rest when the input ends.
  Bytes out(3, '-');
  EXPECT_EQ(HuffmanExpandInto(dict, coded, out), 3u);
  EXPECT_EQ(ToString(out), "ABC");
  Bytes wide(8, '-');
  EXPECT_EQ(HuffmanExpandInto(dict, coded, wide), 6u);
  EXPECT_EQ(ToString(wide), "ABCAAA--");
}

TEST(Huffman, RefusesADictionaryPointingPastItsNodes) {
  Bytes bad = SmallDictionary();
  bad[254 * 4 + 2] = 0xFF;
  bad[254 * 4 + 3] = 0x01;  // 0x1FF -> node 255
  EXPECT_THROW(HuffmanDictionary::Load(bad, "EGADICT.VN4"), FormatError);
  EXPECT_THROW(HuffmanDictionary::Load(Bytes(1019), "EGADICT.VN4"), FormatError);
}

TEST(Huffman, EmbeddedIdentityDictionaryCopiesWithoutDecoding) {
  Bytes plain = ToBytes("hello world");
  Bytes huff = MakeHuffContainer(plain);
  EXPECT_TRUE(IsHuffContainer(huff));
  EXPECT_EQ(ByteReader(huff, "").u32At(4), plain.size());
  EXPECT_EQ(HuffmanExpandEmbedded(huff, kHuffHeaderSize, plain.size(), 8, "X"), plain);
  // The copy under the identity dictionary keeps to the requested length and start.
  EXPECT_EQ(ToString(HuffmanExpandEmbedded(huff, kHuffHeaderSize, 5, 8, "X")), "hello");
  EXPECT_EQ(ToString(HuffmanExpandEmbedded(huff, kHuffHeaderSize + 6, 3, 8, "X")), "wor");
  EXPECT_EQ(ToString(HuffmanExpandEmbedded(huff, kHuffHeaderSize + 6, 100, 8, "X")), "world");
  EXPECT_TRUE(HuffmanExpandEmbedded(huff, kHuffHeaderSize, 0, 8, "X").empty());
  EXPECT_TRUE(HuffmanExpandEmbedded(huff, huff.size(), 4, 8, "X").empty());
  // A real code embedded: the data decode through it.
  ByteWriter w;
  w.appendString("HUFF");
  w.appendU32(4);
  w.appendBytes(SmallDictionary());
  w.appendU8(0x1A);
  EXPECT_EQ(ToString(HuffmanExpandEmbedded(w.bytes(), kHuffHeaderSize, 4, 8, "X")), "ABCA");
}

}  // namespace
}  // namespace kit
