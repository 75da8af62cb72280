/*
 * Checks that ByteReader and ByteWriter take values least significant byte first, and that an
 * access which does not fit throws: FormatError from a read, std::out_of_range from a patch.
 */
#include <gtest/gtest.h>

#include "shared/bytes.h"

namespace kit {
namespace {

TEST(Bytes, ReadsLittleEndianAndRefusesReadsPastTheEnd) {
  Bytes data = {0x34, 0x12, 0x78, 0x56, 0xFF};
  ByteReader r(data, "X.DAT");
  EXPECT_EQ(r.u16At(0), 0x1234);
  EXPECT_EQ(r.u24At(0), 0x781234u);
  EXPECT_EQ(r.u32At(0), 0x56781234u);
  // Offset 3 holds 56 FF, so the value is 0xFF56, or -170 as a signed number.
  EXPECT_EQ(r.s16At(3), static_cast<int16_t>(0xFF56));
  EXPECT_THROW(r.u32At(2), FormatError);
  EXPECT_THROW(r.u8At(5), FormatError);
  EXPECT_THROW(r.bytesAt(static_cast<std::size_t>(-1), 2), FormatError);  // no wrap-around
  // The error names the file and says what was missing where.
  try {
    r.u16At(4);
    FAIL() << "a read of two bytes at offset 4 of a five-byte file was not refused";
  } catch (const FormatError& e) {
    EXPECT_EQ(e.fileName(), "X.DAT");
    EXPECT_STREQ(e.what(), "X.DAT: file too short (needs 2 bytes at offset 4, file has 5)");
  }
}

TEST(Bytes, WriterAppendsAndPatches) {
  ByteWriter w;
  w.appendU16(0xABCD);
  w.appendU24(0x010203);
  w.appendU32(0xDEADBEEF);
  w.putU16At(0, 0x1122);
  EXPECT_EQ(w.bytes(), (Bytes{0x22, 0x11, 0x03, 0x02, 0x01, 0xEF, 0xBE, 0xAD, 0xDE}));
  // 2 + 3 + 4 = 9 bytes were appended; four bytes at offset 7 would end at 11.
  EXPECT_THROW(w.putU32At(7, 0), std::out_of_range);
}

}  // namespace
}  // namespace kit
