/*
 * Checks how a table of chunk offsets becomes 32-bit numbers, from entries of three bytes or,
 * judged by the header's fourth byte, of four. An entry with all bits set becomes
 * kEmptyChunkOffset, and bytes too few for an entry at the end are dropped.
 */
#include "shared/chunk_header.h"

#include <gtest/gtest.h>

#include "shared/bytes.h"

namespace kit {
namespace {

TEST(ChunkHeader, ThreeByteEntriesAreWidened) {
  const Bytes header = {0, 0, 0, 0x10, 0, 0, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x05, 0xFE, 0xFF, 0xFF, 0x01};
  const std::vector<std::uint32_t> expected = {0, 0x10, kEmptyChunkOffset, 0x051234, 0xFFFFFE};
  EXPECT_EQ(ReadChunkOffsets3(header, "EGAHEAD.VN4"), expected) << "the incomplete last entry is ignored";
  EXPECT_TRUE(ReadChunkOffsets3(Bytes{1, 2}, "EGAHEAD.VN4").empty());
}

// A fourth byte of 0 means four-byte entries. In the last case 01 00 20 01 therefore gives
// 0x01200001, where three-byte entries would give 0x100 and 0x120.
TEST(ChunkHeader, TheFourthByteTellsTheWidth) {
  struct Case {
    const char* what;
    Bytes header;
    std::vector<std::uint32_t> entries;
  } cases[] = {
      {"3-byte entries", {0, 0, 0, 0x10, 0, 0, 0xFF, 0xFF, 0xFF}, {0, 0x10, kEmptyChunkOffset}},
      {"4-byte entries", {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7}, {0, 0x20, kEmptyChunkOffset}},
      {"3-byte entries read as 4 when chunk 1 has a low byte of 0", {0, 0, 0, 0, 1, 0, 0x20, 1, 0}, {0, 0x01200001}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadChunkOffsets(c.header, "H"), c.entries) << c.what;
  try {
    ReadChunkOffsets(Bytes{0, 0, 0}, "GAME\\EGAHEAD.VN4");
    FAIL() << "no error";
  } catch (const FormatError& e) {
    EXPECT_EQ(e.fileName(), "GAME\\EGAHEAD.VN4");
  }
}

}  // namespace
}  // namespace kit
