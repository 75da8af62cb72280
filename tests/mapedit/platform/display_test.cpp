// The adapter shows what display memory holds, in each mode's own layout and colours.

#include "mapedit/platform/display.h"

#include <gtest/gtest.h>

#include "mapedit/platform/romfont.h"

namespace qor5 {
namespace {

// The colours a real EGA shows, written out here rather than taken from the code under test.
constexpr std::uint32_t kEga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

TEST(Display, ModesHaveTheirSizesAndStartCleared) {
  struct Case {
    std::uint8_t mode;
    int width, height;
  } cases[] = {{0x04, 320, 200}, {0x0D, 320, 200}, {0x12, 640, 480}, {0x13, 320, 200}, {0x03, 640, 200}};
  Display d;
  for (const auto& c : cases) {
    d.plane(2)[5] = 0xFF;
    d.linear()[7] = 9;
    ASSERT_TRUE(d.SetMode(c.mode));
    Frame f;
    d.Render(f);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(d.plane(2)[5], 0);
    EXPECT_EQ(d.linear()[7], 0);
    for (std::size_t i = 0; i < f.index.size(); i += 997) EXPECT_EQ(f.Rgb(static_cast<int>(i) % f.width, static_cast<int>(i) / f.width), 0u);
  }
  EXPECT_FALSE(d.SetMode(0x10));
  EXPECT_EQ(d.mode(), 0x03);
}

TEST(Display, CgaRowsAreInterleavedWithTwoBitPixels) {
  Display d;
  d.SetMode(0x04);
  d.b800()[0] = 0b00011011;          // row 0: colours 0, 1, 2, 3
  d.b800()[8192 + 80 + 1] = 0xC0;    // row 3, pixel 4: colour 3
  Frame f;
  d.Render(f);
  EXPECT_EQ(f.Rgb(0, 0), 0x000000u);
  EXPECT_EQ(f.Rgb(1, 0), 0x55FFFFu);
  EXPECT_EQ(f.Rgb(2, 0), 0xFF55FFu);
  EXPECT_EQ(f.Rgb(3, 0), 0xFFFFFFu);
  EXPECT_EQ(f.Rgb(4, 3), 0xFFFFFFu);
  EXPECT_EQ(f.Rgb(4, 2), 0x000000u);
}

TEST(Display, PlanarModesCombineFourPlanesIntoSixteenColours) {
  for (std::uint8_t mode : {std::uint8_t{0x0D}, std::uint8_t{0x12}}) {
    Display d;
    d.SetMode(mode);
    int stride = mode == 0x0D ? 40 : 80;
    // Pixel x of row 1 gets colour x (x = 0..15): plane p holds bit p.
    for (int x = 0; x < 16; ++x)
      for (int p = 0; p < 4; ++p)
        if (x & (1 << p)) d.plane(p)[static_cast<std::size_t>(stride + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    // Off-screen memory does not show.
    d.plane(0)[60000] = 0xFF;
    Frame f;
    d.Render(f);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(f.Rgb(x, 1), kEga[x]) << "mode " << int(mode) << " x " << x;
    EXPECT_EQ(f.Rgb(0, 0), 0u);
  }
}

TEST(Display, VgaShowsItsPaletteWidenedFromSixBits) {
  Display d;
  d.SetMode(0x13);
  std::uint8_t rgb[6] = {63, 0, 32, 1, 2, 3};
  d.SetDac(rgb);
  d.linear()[321] = 1;
  Frame f;
  d.Render(f);
  EXPECT_EQ(f.Rgb(0, 0), 0xFF0082u);  // 63 -> 255, 32 -> 130
  EXPECT_EQ(f.Rgb(1, 1), 0x04080Cu);
}

// The window's texture: every pixel its colour, opaque, in rows of the frame's width.
TEST(Display, FramesBecomeOpaqueArgbPixelsForTheWindow) {
  Frame f;
  f.width = 3;
  f.height = 2;
  f.palette.fill(0);
  f.palette[1] = 0x123456;
  f.palette[7] = 0xAAAAAA;
  f.palette[255] = 0xFFFFFF;
  f.index = {1, 0, 7, 255, 1, 1};
  std::vector<std::uint32_t> pixels(9, 0x12345678u);  // a buffer of another size is resized
  FrameToArgb(f, pixels);
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFF123456u, 0xFF000000u, 0xFFAAAAAAu, 0xFFFFFFFFu, 0xFF123456u,
                                                0xFF123456u}));
}

TEST(Display, TextModeDrawsTheCharacterRomWithAttributes) {
  Display d;
  d.SetMode(0x03);
  std::size_t at = (2 * 80 + 3) * 2;
  d.b800()[at] = 'A';
  d.b800()[at + 1] = 0x1E;  // yellow on blue
  Frame f;
  d.Render(f);
  int ink = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool set = kRomFont['A'][static_cast<std::size_t>(y)] & (0x80 >> x);
      ink += set;
      EXPECT_EQ(f.Rgb(24 + x, 16 + y), set ? 0xFFFF55u : 0x0000AAu);
    }
  EXPECT_GT(ink, 10);  // the ROM really has a letter there
  EXPECT_EQ(f.Rgb(0, 0), 0u);
}

TEST(RomFont, HasTheCodePageBoxCharacters) {
  // CP437 0xC4 is a horizontal line, 0xB3 a vertical one, 0xDB a full block.
  EXPECT_NE(kRomFont[0xC4][3] | kRomFont[0xC4][4], 0);
  for (int r = 0; r < 8; ++r) {
    EXPECT_NE(kRomFont[0xB3][static_cast<std::size_t>(r)], 0);
    EXPECT_EQ(kRomFont[0xDB][static_cast<std::size_t>(r)], 0xFF);
  }
  for (int r = 0; r < 8; ++r) EXPECT_EQ(kRomFont[' '][static_cast<std::size_t>(r)], 0);
}

}  // namespace
}  // namespace qor5
