// Screenshots survive the trip through PNG, libpng's own reader sees the pixels the program
// drew, and a damaged PNG is an error, not a crash.

#include "mapedit/platform/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>

#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

// A PNG file read by libpng's simplified reader, which shares no code with the program's own
// PNG functions: its pixels as 0xRRGGBB.
RgbImage ReadWithLibpng(const std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw std::runtime_error(std::string("libpng: ") + image.message);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    throw std::runtime_error(std::string("libpng: ") + image.message);
  RgbImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    out.pixels.push_back(static_cast<std::uint32_t>(rgb[i]) << 16 | static_cast<std::uint32_t>(rgb[i + 1]) << 8 |
                         rgb[i + 2]);
  return out;
}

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
  // libpng itself reads the same colours from the encoded file.
  std::vector<std::uint32_t> expected(21, 0);
  expected[8] = 0x123456;
  expected[20] = 0xFEDCBA;
  const RgbImage read = ReadWithLibpng(EncodePng(f));
  EXPECT_EQ(read.width, 7);
  EXPECT_EQ(read.height, 3);
  EXPECT_EQ(read.pixels, expected);
}

// The screenshots of `qor5 --platform-test`, read by libpng itself, show the colours the
// adapters give the pictures it draws, and the program's own reader sees the same pixels.
TEST(Png, LibpngReadsTheProgramsScreenshotsAsDrawn) {
  kit::test::TempDir dir;
  setenv("QOR5_XMS", "private", 1);
  unsetenv("QOR5_BACKEND");
  auto r = kit::test::RunProgram("qor5", {"--platform-test", "--headless", "--shots", "SHOTS"}, dir.path(), "", 120);
  ASSERT_EQ(r.status, 0) << r.output;
  const int widths[] = {320, 320, 640, 320, 640}, heights[] = {200, 200, 480, 200, 200};
  // The first cell of the cell sheet (pixel row 112) is tile 0, striped diagonally every
  // four pixels: CGA colours 1, 2; EGA colours 1, 2; VGA colours 16, 17 (blue at 16/16 and
  // 15/16: DAC levels 42 and 39). The text screen's title bar is white on blue.
  struct Probe {
    int mode, x, y;
    std::uint32_t rgb;
  } probes[] = {
      {0, 0, 112, 0x55FFFF}, {0, 4, 112, 0xFF55FF}, {1, 0, 112, 0x0000AA}, {1, 4, 112, 0x00AA00},
      {2, 0, 112, 0x0000AA}, {2, 4, 112, 0x00AA00}, {3, 0, 112, 0x0000AA}, {3, 4, 112, 0x00009E},
      {4, 630, 4, 0x0000AA},
  };
  for (int mode = 0; mode < 5; ++mode) {
    SCOPED_TRACE(mode);
    const auto bytes = kit::test::ReadBytes(dir / "SHOTS" / ("MODE" + std::to_string(mode) + ".PNG"));
    const RgbImage read = ReadWithLibpng(bytes);
    ASSERT_EQ(read.width, widths[mode]);
    ASSERT_EQ(read.height, heights[mode]);
    for (const Probe& p : probes) {
      if (p.mode != mode) continue;
      EXPECT_EQ(read.At(p.x, p.y), p.rgb) << p.x << "," << p.y;
    }
    EXPECT_TRUE(DecodePng(bytes).pixels == read.pixels) << "the program's reader sees other pixels";
  }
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
