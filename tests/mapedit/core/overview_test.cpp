#include "mapedit/core/overview.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/mapedit/core/cell_images.h"

namespace qor5 {
namespace {

TEST(Overview, ReductionFactorFitsTheAreaOntoTheScreen) {
  struct Case {
    std::uint32_t width, height, pixels, factor;
  } cases[] = {
      {64, 64, 16, 6},  // 3 -> 4 by width, too high: 5 -> 6 by height
      {200, 20, 16, 10},
      {20, 5, 16, 1},       // 320 pixels wide
      {21, 5, 16, 2},       // 336 / 1 is above 320: one more
      {5, 35, 8, 2},        // 280 / 1 is above 200: one more
      {10, 100, 16, 8},     // taller than wide: 1600 / 200
      {100, 100, 8, 4},     // width gives 3, 266 lines: by height 4
      {5, 5, 8, 1},         // rounds to 0 by width: at least 1
      {32768, 1, 32, 3277}, // 1048576 / 320 = 3276.8
      {32768, 1, 8, 819},   // 262144 / 819 = 320.07, not above 320
      {1, 32768, 32, 5243}, // 1048576 / 200 = 5242.88
  };
  for (const Case& c : cases)
    EXPECT_EQ(OverviewFactor(c.width, c.height, c.pixels), c.factor) << c.width << " x " << c.height << " of " << c.pixels;
}

TEST(Overview, GeometryGivesLineLengthAndPictureSize) {
  struct Case {
    std::uint32_t width, height, pixels;
    std::uint32_t factor, lineBytes, screenLineBytes;
    std::uint64_t pictureWidth, pictureHeight;
  } cases[] = {
      {64, 64, 16, 6, 22, 22, 171, 171},
      {200, 20, 16, 10, 41, 40, 320, 32},  // 41 bytes would reach into the next line
      {32768, 1, 32, 3277, 40, 40, 320, 1},
  };
  for (const Case& c : cases) {
    const OverviewGeometry g = OverviewGeometry::For(c.width, c.height, c.pixels);
    EXPECT_EQ(g.factor, c.factor);
    EXPECT_EQ(g.lineBytes, c.lineBytes);
    EXPECT_EQ(g.ScreenLineBytes(), c.screenLineBytes);
    EXPECT_EQ(g.pictureWidth, c.pictureWidth);
    EXPECT_EQ(g.pictureHeight, c.pictureHeight);
  }
  EXPECT_EQ(OverviewGeometry::WithFactor(10, 10, 16, 0).factor, 1u) << "a stored factor of 0 cannot divide";
}

TEST(Overview, AreasSmallerThanTheViewAreRefused) {
  EXPECT_TRUE(AreaFitsScreen(15, 10, 20, 11));
  EXPECT_FALSE(AreaFitsScreen(20, 5, 20, 11)) << "exactly as wide as the view is drawn";
  EXPECT_FALSE(AreaFitsScreen(5, 11, 20, 11));
  EXPECT_TRUE(AreaFitsScreen(19, 10, 20, 11));
  EXPECT_FALSE(AreaFitsScreen(32768, 1, 20, 11));
  EXPECT_TRUE(CopyExceedsView(21, 3, 20, 11));
  EXPECT_TRUE(CopyExceedsView(3, 12, 20, 11));
  EXPECT_FALSE(CopyExceedsView(20, 11, 20, 11));
}

TEST(Overview, ClickScrollsTheViewToThePickedPlace) {
  const OverviewGeometry g = OverviewGeometry::For(64, 64, 16);  // f = 6, L = 22
  struct Case {
    std::uint32_t x, y;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> scroll;
  } cases[] = {
      {100, 50, {{27, 13}}},   // cell 37, 18, centred in a 20 x 11 view
      {175, 50, {{44, 13}}},   // cell 65 is past the map: the last 20 columns
      {100, 170, {{27, 53}}},  // the last picture line: the last 11 rows
      {0, 0, {{0, 0}}},        // -10, -5 become 0
      {176, 50, {}},           // x = 8 L: outside
      {100, 171, {}},          // below the picture
  };
  for (const Case& c : cases) {
    const auto s = OverviewGoto(c.x, c.y, g, 64, 64, 20, 11);
    ASSERT_EQ(s.has_value(), c.scroll.has_value()) << c.x << "," << c.y;
    if (s) {
      EXPECT_EQ(s->column, c.scroll->first) << c.x << "," << c.y;
      EXPECT_EQ(s->row, c.scroll->second) << c.x << "," << c.y;
    }
  }
  // A ReView over a smaller map loaded since: the stored factor, the current map's size.
  const auto small = OverviewGoto(100, 20, g, 10, 30, 20, 11);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->column, 0u) << "a map narrower than the view starts at column 0";
  EXPECT_EQ(small->row, 2u);  // 20 x 6 / 16 = 7, minus 5
}

TEST(Overview, ClicksWorkOnAMapOf32768By1Cells) {
  const OverviewGeometry g = OverviewGeometry::For(32768, 1, 32);  // f = 3277, one line
  const auto s = OverviewGoto(319, 0, g, 32768, 1, 20, 11);
  ASSERT_TRUE(s.has_value()) << "the picture's one line can be clicked";
  EXPECT_EQ(s->column, 32657u);  // 319 x 3277 / 32 = 32667, minus 10
  EXPECT_EQ(s->row, 0u);
  EXPECT_EQ(OverviewGoto(319, 1, g, 32768, 1, 20, 11), std::nullopt);
}

// Draws an overview the way the command does: every cell row's lines onto a 320 x 200
// screen of four planes, counting the cells composed.
struct Screen {
  std::vector<kit::Bytes> planes = std::vector<kit::Bytes>(4, kit::Bytes(8000, 0));
  std::set<std::uint32_t> linesWritten;
  std::size_t cellsComposed = 0;

  std::uint8_t Pixel(std::uint32_t x, std::uint32_t y) const {
    std::uint8_t c = 0;
    for (std::uint32_t p = 0; p < 4; ++p) c |= static_cast<std::uint8_t>(((planes[p][y * 40 + x / 8] >> (7 - x % 8)) & 1) << p);
    return c;
  }
};

Screen Draw(const OverviewGeometry& g) {
  Screen screen;
  kit::Bytes image;
  for (std::uint32_t r = 0; r < g.cellsHigh; ++r) {
    const auto lines = SampleOverviewRow(g, r, [&](std::uint32_t c, std::uint32_t row) {
      EXPECT_LT(c, g.cellsWide);
      ++screen.cellsComposed;
      image = test::CellImage(g.tilePixels, c, row, test::MixedColour);
      return std::span<const std::uint8_t>(image);
    });
    EXPECT_TRUE(lines.has_value());
    for (const OverviewLine& line : *lines) {
      EXPECT_LT(line.line, 200u);
      EXPECT_TRUE(screen.linesWritten.insert(line.line).second) << "line " << line.line << " written twice";
      for (std::uint32_t p = 0; p < 4; ++p) {
        EXPECT_EQ(line.planes[p].size(), g.ScreenLineBytes());
        std::copy(line.planes[p].begin(), line.planes[p].end(), screen.planes[p].begin() + line.line * 40);
      }
    }
  }
  return screen;
}

// Every screen pixel is the map pixel f times further on, or 0 outside the picture.
void ExpectSampledPicture(const OverviewGeometry& g, const Screen& screen) {
  const std::uint64_t shownWidth = std::min<std::uint64_t>(g.pictureWidth, std::uint64_t{g.ScreenLineBytes()} * 8);
  for (std::uint32_t y = 0; y < 200; ++y)
    for (std::uint32_t x = 0; x < 320; ++x) {
      std::uint8_t expected = 0;
      if (x < shownWidth && y < g.pictureHeight) {
        const std::uint64_t mx = std::uint64_t{x} * g.factor, my = std::uint64_t{y} * g.factor;
        expected = test::MixedColour(static_cast<std::uint32_t>(mx / g.tilePixels),
                                     static_cast<std::uint32_t>(my / g.tilePixels),
                                     static_cast<std::uint32_t>(mx % g.tilePixels),
                                     static_cast<std::uint32_t>(my % g.tilePixels));
      }
      ASSERT_EQ(screen.Pixel(x, y), expected) << "screen pixel " << x << "," << y;
    }
}

TEST(Overview, CellRowsReduceToEveryFthPixel) {
  const OverviewGeometry g = OverviewGeometry::For(64, 64, 16);
  const Screen screen = Draw(g);
  EXPECT_EQ(screen.linesWritten.size(), 171u);
  ExpectSampledPicture(g, screen);
  // Every 16-pixel row holds a line that is a multiple of 6, every cell a sampled column.
  EXPECT_EQ(screen.cellsComposed, 64u * 64u);
}

TEST(Overview, AWideMapComposesOnlyTheCellsItShows) {
  const OverviewGeometry g = OverviewGeometry::For(32768, 1, 32);
  const Screen screen = Draw(g);
  EXPECT_EQ(screen.linesWritten, (std::set<std::uint32_t>{0}));
  EXPECT_EQ(screen.cellsComposed, 320u) << "one composition per picture column";
  ExpectSampledPicture(g, screen);
}

TEST(Overview, LinesStayInsideTheScreen) {
  // A factor of 1 on a 30 x 30 map of 16-pixel tiles: 480 x 480 pixels, of which 320 x 200
  // reach the screen; rows below line 200 ask for no cell.
  const OverviewGeometry g = OverviewGeometry::WithFactor(30, 30, 16, 1);
  const Screen screen = Draw(g);
  EXPECT_EQ(screen.linesWritten.size(), 200u);
  EXPECT_EQ(screen.cellsComposed, 13u * 20u) << "rows 0..12 (lines 0..207), columns 0..19";
  ExpectSampledPicture(g, screen);

  // With f = 20 and 8-pixel tiles, row 1 (pixel lines 8..15) holds no sampled line.
  const OverviewGeometry sparse = OverviewGeometry::WithFactor(100, 100, 8, 20);
  std::size_t calls = 0;
  const auto none = SampleOverviewRow(sparse, 1, [&](std::uint32_t, std::uint32_t) {
    ++calls;
    return std::span<const std::uint8_t>();
  });
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(calls, 0u);
  ExpectSampledPicture(sparse, Draw(sparse));
}

TEST(Overview, EscapeWhileComposingAbandonsTheRow) {
  const OverviewGeometry g = OverviewGeometry::For(64, 64, 16);
  EXPECT_EQ(SampleOverviewRow(g, 0, [](std::uint32_t, std::uint32_t) { return std::span<const std::uint8_t>(); }),
            std::nullopt);
}

}  // namespace
}  // namespace qor5
