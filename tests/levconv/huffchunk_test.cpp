/*
 * Checks the Huffman side of the level converter: the byte layout of the identity dictionary, and
 * the expansion of packed chunks in memory and from file to file. Chunks are built by
 * MakeHuffChunk from a length and packed bytes, then expanded with the identity dictionary or with
 * one fitted to the test data. Two kinds of failure are kept apart: a chunk without its mark
 * prints a message and gives nothing, while data that ends too early throws a FormatError.
 */
#include "levconv/huffchunk.h"

#include <gtest/gtest.h>

#include "shared/files.h"
#include "tests/levconv/moxfixture.h"
#include "tests/support/testsupport.h"

namespace zunder3 {
namespace {

using test::HuffmanCode;

kit::Bytes AllByteValues() {
  kit::Bytes b;
  for (int v = 0; v < 256; ++v) b.push_back(static_cast<std::uint8_t>(v));
  return b;
}

TEST(IdentityDictionary, HasTheReversedBytesThenTheNodeNumbers) {
  kit::Bytes d = kit::IdentityDictionaryBytes();
  // 255 nodes of two 16-bit words each. The first 128 nodes hold the 256 byte values, the other
  // 127 only lead to further nodes.
  ASSERT_EQ(d.size(), 1020u);
  kit::ByteReader in(d, "identity");
  const std::uint16_t first[6] = {0, 128, 64, 192, 32, 160};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(in.u16At(2 * i), first[i]);
  EXPECT_EQ(in.u16At(2 * 1), 128);  // 1 = 00000001 reversed
  EXPECT_EQ(in.u16At(2 * 0x0F), 0xF0);
  EXPECT_EQ(in.u16At(2 * 255), 255);
  // The last pass, k = 126, reads node 254 at bytes 1016 to 1019, the end of the 1020.
  for (std::size_t k = 0; k < 127; ++k) {  // node 128 + k has the nodes 2k and 2k + 1
    EXPECT_EQ(in.u16At(4 * (128 + k)), 256 + 2 * k);
    EXPECT_EQ(in.u16At(4 * (128 + k) + 2), 256 + 2 * k + 1);
  }
}

TEST(HuffChunk, IdentityDictionaryPassesEveryByteValueThrough) {
  kit::CaptureConsole console;
  kit::Bytes plain = AllByteValues();
  auto out = ExpandHuffChunk(kit::HuffmanDictionary::Identity(), MakeHuffChunk(256, plain), console, "T");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, plain);
  EXPECT_EQ(console.output(), "");
}

// Under a frequency-built code the codes have many lengths, walks run over byte boundaries,
// and the 1 bits that fill the last byte would decode to more bytes.
TEST(HuffChunk, RealCodeGivesExactlyTheExpandedLength) {
  kit::Bytes plain;
  // The bytes 0, 1 and 2 fill most places and 72 other picks are spread thinly, so the fitted code
  // gets both short and long codes.
  for (int i = 0; i < 500; ++i) plain.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? i : i % 3));
  auto code = HuffmanCode::FittedTo(plain);
  auto dict = kit::HuffmanDictionary::Load(code.dictionary, "dict");
  ASSERT_FALSE(dict.IsIdentity());
  kit::Bytes packed = code.Pack(plain);
  kit::CaptureConsole console;
  struct Case {
    std::size_t length;
  } cases[] = {{500}, {499}, {1}, {0}};
  // The packed bytes stay the same and only the stated length changes, so the length alone must
  // stop the decoding. Length 0 still gives a result, an empty one.
  for (const auto& c : cases) {
    auto out = ExpandHuffChunk(dict, MakeHuffChunk(static_cast<std::int32_t>(c.length), packed), console, "T");
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, kit::Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(c.length))) << c.length;
  }
  // More than the data holds: the padding decodes to a few extra bytes at most, then the data ends.
  EXPECT_THROW(ExpandHuffChunk(dict, MakeHuffChunk(600, packed), console, "T"), kit::FormatError);
  try {
    // Three bytes are 24 bits, of which at most 7 are filling, so code bits are lost and byte 500
    // can't be reached.
    ExpandHuffChunk(dict, MakeHuffChunk(500, std::span(packed).first(packed.size() - 3)), console, "GAMEMAPS.MOX",
                    "plane 1 of level 4");
    FAIL() << "short data accepted";
  } catch (const kit::FormatError& e) {
    EXPECT_EQ(e.fileName(), "GAMEMAPS.MOX");
    EXPECT_NE(std::string(e.what()).find("plane 1 of level 4 ends after"), std::string::npos) << e.what();
  }
}

TEST(HuffChunk, WithoutTheMarkPrintsInvalidFileAndGivesNothing) {
  kit::CaptureConsole console;
  kit::Bytes chunk = MakeHuffChunk(3, kit::ToBytes("abc"));
  // One letter in the wrong case is enough to lose the mark.
  chunk[0] = 'h';
  EXPECT_FALSE(ExpandHuffChunk(kit::HuffmanDictionary::Identity(), chunk, console, "T"));
  EXPECT_FALSE(ExpandHuffChunk(kit::HuffmanDictionary::Identity(), kit::ToBytes("HUF"), console, "T"));
  EXPECT_EQ(console.output(), "INVALID FILE!\nINVALID FILE!\n");
}

TEST(HuffChunk, FileFormWritesTheExpandedBytesOrNothing) {
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  kit::Bytes plain = kit::ToBytes("a plane of bytes, packed for real");
  auto code = HuffmanCode::FittedTo(plain);
  auto dict = kit::HuffmanDictionary::Load(code.dictionary, "dict");
  kit::WriteFile("TEMP.000", MakeHuffChunk(static_cast<std::int32_t>(plain.size()), code.Pack(plain)));
  kit::CaptureConsole console;
  // The file was written as TEMP.000, so the lookup must ignore case.
  EXPECT_TRUE(HuffExpandFile(dict, "temp.000", "TEMP.BEH", console));
  EXPECT_EQ(kit::test::ReadBytes(dir / "TEMP.BEH"), plain);

  kit::WriteFile("BAD.000", kit::ToBytes("NOPE...."));
  EXPECT_FALSE(HuffExpandFile(dict, "BAD.000", "BAD.BEH", console));
  EXPECT_FALSE(kit::FileExists("BAD.BEH"));
  EXPECT_EQ(console.output(), "INVALID FILE!\n");
}

}  // namespace
}  // namespace zunder3
