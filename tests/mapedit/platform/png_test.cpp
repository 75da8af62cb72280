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

// A picture written row by row with a palette is an 8-bit indexed PNG of those colours, which
// libpng's own reader turns into the colours of the indices written.
TEST(Png, RowsWithAPaletteBecomeAnIndexedPictureOfThoseColours) {
  const std::vector<std::uint32_t> palette = {0x000000, 0x0000AA, 0xFFFF55, 0xFFFFFF};
  std::vector<std::uint8_t> bytes;
  std::size_t pieces = 0;
  PngWriter png(5, 3, palette, [&](std::span<const std::uint8_t> piece) {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    ++pieces;
  });
  const std::uint8_t rows[3][5] = {{0, 1, 2, 3, 0}, {3, 3, 3, 3, 3}, {2, 1, 0, 1, 2}};
  for (const auto& row : rows) png.WriteRow(row);
  png.Finish();
  EXPECT_GT(pieces, 1u);
  const PngLayout layout = ReadPngLayout(bytes);
  EXPECT_EQ(layout.width, 5u);
  EXPECT_EQ(layout.height, 3u);
  EXPECT_EQ(layout.bitDepth, 8);
  EXPECT_EQ(layout.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(layout.palette, palette);
  const RgbImage read = ReadWithLibpng(bytes);
  std::vector<std::uint32_t> expected;
  for (const auto& row : rows)
    for (std::uint8_t index : row) expected.push_back(palette[index]);
  EXPECT_EQ(read.pixels, expected);
}

TEST(Png, AWriterMisusedOrFailingToWriteStopsWithItsError) {
  const std::vector<std::uint32_t> palette = {0, 0xFFFFFF};
  auto nowhere = [](std::span<const std::uint8_t>) {};
  {
    PngWriter png(4, 2, palette, nowhere);
    EXPECT_THROW(png.WriteRow(std::vector<std::uint8_t>(5, 0)), PngError);  // not the width
    png.WriteRow(std::vector<std::uint8_t>(4, 1));
    EXPECT_THROW(png.Finish(), PngError);  // a row is missing
    png.WriteRow(std::vector<std::uint8_t>(4, 0));
    EXPECT_THROW(png.WriteRow(std::vector<std::uint8_t>(4, 0)), PngError);  // one too many
    EXPECT_NO_THROW(png.Finish());
  }
  // What the sink throws comes out as it was thrown, the first time the writer hands it bytes.
  struct Full : std::runtime_error {
    Full() : std::runtime_error("disk full") {}
  };
  EXPECT_THROW(PngWriter(4, 2, palette, [](std::span<const std::uint8_t>) { throw Full(); }), Full);
  std::size_t given = 0;
  PngWriter later(2000, 64, {}, [&](std::span<const std::uint8_t> piece) {
    given += piece.size();
    if (given > 1000) throw Full();
  });
  // Rows of noise, which the compressor cannot shrink: its pieces reach the sink early.
  std::vector<std::uint8_t> noise(6000);
  std::uint32_t state = 1;
  bool thrown = false;
  for (int y = 0; y < 64 && !thrown; ++y) {
    for (auto& b : noise) b = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    try {
      later.WriteRow(noise);
    } catch (const Full&) {
      thrown = true;
    }
  }
  EXPECT_TRUE(thrown);
  EXPECT_THROW(later.WriteRow(noise), PngError);  // nothing more after a failure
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
