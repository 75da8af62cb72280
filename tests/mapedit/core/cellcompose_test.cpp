// The one cell composer in every family's format: the numbers printed over a cell are the
// program font's glyphs at the cell's character cells, over the grid when it is on, the rest
// of the cell the tile as installed.
#include "mapedit/core/cellcompose.h"

#include <gtest/gtest.h>

#include "mapedit/core/font.h"
#include "tests/mapedit/core/fixtures.h"

namespace qor5 {
namespace {

// The colour of pixel (x, y) of a composed cell of `pixels` pixels in a family's format.
int CellPixel(std::span<const std::uint8_t> cell, int family, int pixels, int x, int y) {
  switch (family) {
    case kCgaFamily:
      return (cell[static_cast<std::size_t>(y * pixels / 4 + x / 4)] >> (6 - 2 * (x % 4))) & 3;
    case kEgaFamily: {
      int colour = 0;
      const std::size_t plane = static_cast<std::size_t>(pixels * pixels / 8);
      for (std::size_t p = 0; p < 4; ++p)
        if (cell[p * plane + static_cast<std::size_t>(y * pixels / 8 + x / 8)] & (0x80 >> (x % 8))) colour |= 1 << p;
      return colour;
    }
    default:
      return cell[static_cast<std::size_t>(y * pixels + x)];
  }
}

TEST(CellComposer, PrintedNumbersAreTheFontsGlyphsOverTheGridInEveryFamily) {
  struct Case {
    int family, tileSize;
    bool grid;
  } cases[] = {{kCgaFamily, 1, false}, {kCgaFamily, 2, true},  {kEgaFamily, 1, true}, {kEgaFamily, 2, false},
               {kEgaFamily, 3, true},  {kVgaFamily, 2, false}, {kVgaFamily, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.family) + " " + std::to_string(c.tileSize));
    const int pixels = 4 << c.tileSize;
    const std::size_t bytes = CellImageBytes(c.family, c.tileSize);
    test::FakeExtendedMemory xms(64);
    kit::Bytes tile(bytes);
    for (std::size_t i = 0; i < bytes; ++i) tile[i] = static_cast<std::uint8_t>(i * 37 + 11);
    InstalledTiles installed{xms.Allocate(static_cast<std::uint32_t>(bytes)), static_cast<std::uint32_t>(bytes), {0}};
    xms.Store(installed.block, 0, tile);

    CellComposer composer(xms);
    composer.SetFamily(c.family);
    composer.SetTiles(&installed);
    CellPicture picture;
    picture.marker = MarkerText(0x12AB, c.tileSize);
    composer.Compose(picture, c.tileSize, c.grid);
    const auto cell = composer.Image(c.tileSize);
    ASSERT_EQ(cell.size(), bytes);

    // The glyphs at their character cells: "#"; "12" over "AB"; "$" over "12AB".
    const std::vector<std::string> rows = c.tileSize == 1   ? std::vector<std::string>{"#"}
                                          : c.tileSize == 2 ? std::vector<std::string>{"12", "AB"}
                                                            : std::vector<std::string>{"$", "12AB"};
    const int paper = c.family == kCgaFamily ? 3 : c.family == kEgaFamily ? 15 : 255;
    int wrong = 0;
    for (int y = 0; y < pixels; ++y)
      for (int x = 0; x < pixels; ++x) {
        const std::size_t row = static_cast<std::size_t>(y / 8), column = static_cast<std::size_t>(x / 8);
        int expected = CellPixel(tile, c.family, pixels, x, y);
        if (c.grid && (x == 0 || y == 0)) expected = paper;  // the grid is white too
        if (row < rows.size() && column < rows[row].size()) {
          const Glyph& g = ProgramFont()[static_cast<std::size_t>(rows[row][column])];
          expected = (g[static_cast<std::size_t>(y % 8)] & (0x80 >> (x % 8))) ? paper : 0;
        }
        wrong += CellPixel(cell, c.family, pixels, x, y) != expected;
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace qor5
