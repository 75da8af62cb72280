#include <gtest/gtest.h>

#include "graphics/base/palette.h"
#include "shared/files.h"

namespace vexilo {
namespace {

void ExpectColour(const Palette& p, int c, int red, int green, int blue) {
  Rgb got = p.Colour(c);
  EXPECT_EQ(got.red, red) << "colour " << c;
  EXPECT_EQ(got.green, green) << "colour " << c;
  EXPECT_EQ(got.blue, blue) << "colour " << c;
}

TEST(Palette, BuiltInColoursFollowThePaletteString) {
  Palette p = BuildPalette(std::nullopt, false);
  struct Case {
    int colour, red, green, blue;
  } cases[] = {
      {0, 0, 0, 0},   {1, 0, 0, 168},   {2, 0, 168, 0},    {4, 168, 0, 0},       {6, 168, 84, 0},
      {7, 168, 168, 168}, {8, 84, 84, 84}, {9, 84, 84, 252}, {14, 252, 252, 84}, {15, 252, 252, 252},
  };
  for (const auto& c : cases) ExpectColour(p, c.colour, c.red, c.green, c.blue);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(p.base[c * 4 + 3], 0) << "fourth byte of colour " << c;
}

TEST(Palette, ExtensionShowsTheTransparencyColourOrABlend) {
  Palette plain = BuildPalette(std::nullopt, false);
  Palette blended = BuildPalette(std::nullopt, true);
  for (int c : {16, 17, 25, 31, 32, 200, 255}) ExpectColour(plain, c, 204, 255, 204);
  // Colour 16 (mask bit, colour bits 0) and 32.. stay the transparency colour when blending.
  for (int c : {16, 32, 255}) ExpectColour(blended, c, 204, 255, 204);
  // Colour 25 is colour 9 (red 84, green 84, blue 252) under the mask: halfway, rounded down.
  ExpectColour(blended, 25, (84 + 204) / 2, (84 + 255) / 2, (252 + 204) / 2);
  ExpectColour(blended, 31, (252 + 204) / 2, (252 + 255) / 2, (252 + 204) / 2);
  ExpectColour(blended, 17, 204 / 2, 255 / 2, (168 + 204) / 2);
}

TEST(Palette, PatchGivesRedGreenBlueLevelsTimesFour) {
  PalettePatch patch{};
  for (std::size_t i = 0; i < patch.size(); ++i) patch[i] = static_cast<std::uint32_t>(i + 1);
  patch[45] = 64;           // colour 15 red: only the low six bits count, as on the VGA
  patch[46] = 0xFFFFFFFFu;  // colour 15 green, a -1 in the patch
  Palette p = BuildPalette(patch, true);
  ExpectColour(p, 0, 4, 8, 12);
  ExpectColour(p, 5, 16 * 4, 17 * 4, 18 * 4);
  ExpectColour(p, 15, 0, 252, 48 * 4);
  // The blend uses the patched colour.
  ExpectColour(p, 21, (64 + 204) / 2, (68 + 255) / 2, (72 + 204) / 2);
}

TEST(Palette, PaletteBmpGivesBothPartsAndAShortFileKeepsTheRest) {
  kit::Bytes full(1078 + 10, 0);
  for (std::size_t i = 54; i < 1078; ++i) full[i] = static_cast<std::uint8_t>(i * 7);
  Palette fallback = BuildPalette(std::nullopt, false);
  Palette p = PaletteFromBmp(full, "PAL.BMP", fallback);
  EXPECT_TRUE(std::equal(p.base.begin(), p.base.end(), full.begin() + 54));
  EXPECT_TRUE(std::equal(p.extension.begin(), p.extension.end(), full.begin() + 118));

  // A 16-colour BMP 8 x 1 pixels: 122 bytes, only 4 bytes past offset 118.
  kit::Bytes small(122, 0x11);
  Palette q = PaletteFromBmp(small, "PAL16.BMP", fallback);
  EXPECT_EQ(q.base[0], 0x11);
  EXPECT_EQ(q.extension[3], 0x11);
  EXPECT_TRUE(std::equal(q.extension.begin() + 4, q.extension.end(), fallback.extension.begin() + 4));

  try {
    PaletteFromBmp(kit::Bytes(117, 0), "TINY.BMP", fallback);
    FAIL() << "no error";
  } catch (const kit::FormatError& e) {
    EXPECT_EQ(e.fileName(), "TINY.BMP");
  }
}

}  // namespace
}  // namespace vexilo
