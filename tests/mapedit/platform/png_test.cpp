// Screenshots survive the trip through PNG, and a damaged PNG is an error, not a crash.

#include "mapedit/platform/png.h"

#include <gtest/gtest.h>

namespace qor5 {
namespace {

TEST(Png, FramesRoundTrip) {
  Frame f;
  f.width = 7;
  f.height = 3;
  f.palette.fill(0);
  f.palette[1] = 0x123456;
  f.palette[2] = 0xFEDCBA;
  f.index.assign(21, 0);
  f.index[8] = 1;
  f.index[20] = 2;
  RgbImage back = DecodePng(EncodePng(f));
  ASSERT_EQ(back.width, 7);
  ASSERT_EQ(back.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(back.At(x, y), f.Rgb(x, y));
}

TEST(Png, DamagedDataIsAnError) {
  Frame f;
  f.width = 16;
  f.height = 16;
  f.palette.fill(0x808080);
  f.index.assign(256, 0);
  auto bytes = EncodePng(f);
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
  EXPECT_THROW(DecodePng(cut), PngError);
  std::vector<std::uint8_t> garbage(100, 0x41);
  EXPECT_THROW(DecodePng(garbage), PngError);
  auto flipped = bytes;
  flipped[20] ^= 0xFF;  // inside the header chunk: its checksum fails
  EXPECT_THROW(DecodePng(flipped), PngError);
}

}  // namespace
}  // namespace qor5
