// Map cells composed from tiles in every mode family's format, and scrolling copies, checked
// against pixels the test works out from its own model of the tiles.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "mapedit/ui/sound.h"
#include "tests/mapedit/ui/rig.h"

namespace qor5 {
namespace {

using test::Rig;

// Plain tiles take table entries 0..3 and masked tiles 4..7, so masked tile j is addressed as
// kTiles + j; the cells, the icon bounds and the check below rely on that order.
constexpr int kTiles = 4, kMasked = 4;
// Table entries 2 and 6 get the offset -1 and no bytes.
constexpr int kMissingTile = 2, kMissingMasked = 2;

// Patterns are reduced modulo this count so that a colour fits the encoder: two bits per pixel in
// CGA, four planes in the EGA modes, one byte in VGA.
int Colours(int mode) { return mode == video_mode::kCga ? 4 : mode == video_mode::kVga ? 256 : 16; }

// Different factors for tile, column and row make a shifted or transposed tile show up: in EGA,
// tile 1 at (2, 3) is (37 + 10 + 21) % 16 = 4.
int TileColour(int mode, int k, int x, int y) { return (k * 37 + x * 5 + y * 7) % Colours(mode); }
// About a third of the pixels are clear, on diagonals that move with the tile number: tile 0 is
// clear at (1, 2), tile 1 at (1, 1).
bool MaskedClear(int k, int x, int y) { return (x + y + k) % 3 == 0; }
int MaskedColour(int mode, int k, int x, int y) { return (k + x * 3 + y + 1) % Colours(mode); }

// The test's own encoder of the display formats.
std::vector<std::uint8_t> Encode(int mode, int t, const std::function<int(int, int)>& colour,
                                 const std::function<bool(int, int)>* clear) {
  // The mask is built apart from the image because a masked tile stores it whole in front. Set
  // mask bits mark a clear pixel, whose image bits stay 0.
  std::vector<std::uint8_t> mask, image;
  if (mode == video_mode::kCga) {
    image.assign(static_cast<std::size_t>(t * t / 4), 0);
    mask.assign(image.size(), 0);
    for (int y = 0; y < t; ++y)
      for (int x = 0; x < t; ++x) {
        // Four pixels share a byte, the leftmost in the top bits: with t = 8, pixel (5, 1) is
        // number 13, so byte 3 and shift 2 * (3 - 1) = 4.
        std::size_t byte = static_cast<std::size_t>((y * t + x) / 4);
        int shift = 2 * (3 - x % 4);
        if (clear && (*clear)(x, y))
          mask[byte] = static_cast<std::uint8_t>(mask[byte] | 3 << shift);
        else
          image[byte] = static_cast<std::uint8_t>(image[byte] | colour(x, y) << shift);
      }
  } else if (mode == video_mode::kVga) {
    for (int y = 0; y < t; ++y)
      for (int x = 0; x < t; ++x) {
        bool c = clear && (*clear)(x, y);
        mask.push_back(c ? 0xFF : 0x00);
        image.push_back(c ? 0 : static_cast<std::uint8_t>(colour(x, y)));
      }
  } else {
    // A plane holds one bit per pixel, so an 8x8 tile has 8 bytes per plane, 32 for the image and
    // 40 with its mask, which the four planes share.
    std::size_t plane = static_cast<std::size_t>(t * t / 8);
    image.assign(4 * plane, 0);
    mask.assign(plane, 0);
    for (int y = 0; y < t; ++y)
      for (int x = 0; x < t; ++x) {
        std::size_t byte = static_cast<std::size_t>(y * (t / 8) + x / 8);
        auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
        if (clear && (*clear)(x, y)) {
          mask[byte] |= bit;
          continue;
        }
        for (int p = 0; p < 4; ++p)
          if (colour(x, y) >> p & 1) image[static_cast<std::size_t>(p) * plane + byte] |= bit;
      }
  }
  if (!clear) return image;
  mask.insert(mask.end(), image.begin(), image.end());
  return mask;
}

// The arguments of one ComposeCell call: a negative bg is a colour fill, otherwise a table index,
// and 0 in fg or info means no layer.
struct Cell {
  int bg, fg, info;
  bool grid;
};

TEST(ScreenCells, ComposedCellsShowTilesOverlaysFillsGridsAndIconsInEveryFamily) {
  const Cell cells[] = {
      {0, 0, 0, false},                   // a tile
      {kMissingTile, 0, 0, false},        // a missing tile shows the grid image
      {1, kTiles + 0, 0, false},          // a masked tile over it
      {3, kTiles + kMissingMasked, 0, false},  // a missing masked tile leaves the cell
      {-5, 0, 0, false},                  // a colour fill
      {-2, kTiles + 0, kTiles + 1, false},  // fill, masked tile and an icon within the bounds
      {0, 0, kTiles + 3, false},          // an icon above the upper bound is not drawn
      {1, 0, 0, true},                    // grid laid over a tile
      {99, 0, 0, false},                  // an index past the table is missing too
      {-3, 0, kTiles, false},             // info = the lower bound: no icon
  };
  for (int mode : {video_mode::kCga, video_mode::kEga, video_mode::kEga640, video_mode::kVga}) {
    for (int size = 1; size <= 3; ++size) {
      Rig rig;
      Screen& s = rig.ui.screen;
      s.SetVideoMode(mode);
      int t = 8 << (size - 1);
      std::vector<std::uint8_t> block;
      TileGraphics graphics;
      for (int k = 0; k < kTiles + kMasked; ++k) {
        bool masked = k >= kTiles;
        int j = masked ? k - kTiles : k;
        if (j == (masked ? kMissingMasked : kMissingTile)) {
          graphics.offsets.push_back(-1);
          continue;
        }
        std::function<bool(int, int)> clear = [j](int x, int y) { return MaskedClear(j, x, y); };
        auto bytes = masked ? Encode(mode, t, [&](int x, int y) { return MaskedColour(mode, j, x, y); }, &clear)
                            : Encode(mode, t, [&](int x, int y) { return TileColour(mode, j, x, y); }, nullptr);
        ASSERT_EQ(static_cast<int>(bytes.size()), TileBytes(mode, size, masked));
        // The block's size before the tile is appended is the tile's start.
        graphics.offsets.push_back(static_cast<std::int32_t>(block.size()));
        block.insert(block.end(), bytes.begin(), bytes.end());
      }
      graphics.block = rig.ui.xms.Allocate(static_cast<std::uint32_t>(block.size()));
      rig.ui.xms.Store(graphics.block, 0, block);
      s.SetTileGraphics(&graphics);
      s.SetIconBounds(kTiles, kTiles + 1);
      int i = 0;
      for (const Cell& c : cells) {
        s.ComposeCell(c.bg, c.fg, c.info, size);
        if (c.grid) s.OverlayGrid(size);
        // Columns count in steps of 8 pixels, so cell i starts at pixel i * t; ten cells of 32
        // pixels fill exactly 320.
        s.BlitCell(i * t / 8, 8, size);
        ++i;
      }
      RgbImage img = rig.Shot();
      i = 0;
      for (const Cell& c : cells) {
        for (int y = 0; y < t; ++y)
          for (int x = 0; x < t; ++x) {
            int colour;
            bool gridPixel = x == 0 || y == 0;
            bool white = false;
            if (c.bg >= kTiles || c.bg == kMissingTile) {
              white = gridPixel;
              colour = 0;
            } else if (c.bg >= 0) {
              colour = TileColour(mode, c.bg, x, y);
            } else if (mode == video_mode::kCga) {
              // Fill numbers alternate between two colours here: -2 gives colour 1, -3 and -5 give
              // colour 2.
              colour = (-c.bg) % 2 == 0 ? 1 : 2;
            } else if (mode == video_mode::kVga) {
              // A fill has eight bands, one colour apart: -5 starts at colour 80 and ends at 87.
              colour = 16 * -c.bg + y / (t / 8);
            } else {
              colour = -c.bg;
            }
            for (int layer : {c.fg, c.info}) {
              if (layer == 0) continue;
              // The lower bound is excluded and the upper one included: with bounds 4 and 5, info
              // 5 is drawn, 4 and 7 are not. The test tells the icon from the foreground by value,
              // so a cell must not give both the same nonzero index.
              if (layer == c.info && !(layer > kTiles && layer <= kTiles + 1)) continue;
              int j = layer - kTiles;
              if (j == kMissingMasked || MaskedClear(j, x, y)) continue;
              colour = MaskedColour(mode, j, x, y);
              white = false;
            }
            std::uint32_t expected = white ? 0xFFFFFFu : test::ColourOf(mode, colour);
            if (c.grid && gridPixel) expected = 0xFFFFFF;
            ASSERT_EQ(img.At(i * t + x, 8 + y), expected)
                << "mode " << mode << " size " << size << " cell " << i << " at " << x << "," << y;
          }
        ++i;
      }
      // Nothing outside the row of cells.
      EXPECT_EQ(img.At(0, 7), 0u);
      EXPECT_EQ(img.At(0, 8 + t), 0u);
    }
  }
}

TEST(ScreenCells, CellsPastTheEndOfDisplayMemoryAreCutOff) {
  Rig rig;
  Screen& s = rig.ui.screen;
  s.SetVideoMode(video_mode::kVga);
  s.ComposeCell(-1, 0, 0, 3);
  // Column 39 is pixel 312. At 320 bytes a row the segment ends within row 204, while the cell
  // would reach row 221; its upper rows must still be drawn.
  s.BlitCell(39, 190, 3);  // runs off the bottom of the 64 KB segment
  s.BlitCell(0, 60000, 3);
  RgbImage img = rig.Shot();
  EXPECT_EQ(img.At(312, 199), test::ColourOf(video_mode::kVga, 16 + 9 / 4));  // band of tile row 9
}

TEST(ScreenScroll, OverlappingCopiesComeOutRightInBothDirections) {
  for (int mode : {video_mode::kCga, video_mode::kEga, video_mode::kEga640, video_mode::kVga}) {
    for (bool down : {true, false}) {
      Rig rig;
      Screen& s = rig.ui.screen;
      s.SetVideoMode(mode);
      for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) s.DrawChar(c, r, static_cast<std::uint8_t>(33 + (r * 10 + c) % 90));
      RgbImage before = rig.Shot();
      // Six columns of 8 pixels by 40 rows, moved one column and 4 rows.
      int sc = down ? 1 : 2, sr = down ? 8 : 12, dc = down ? 2 : 1, dr = down ? 12 : 8;
      // Source and destination share five columns and 36 rows, so a copy in the wrong order would
      // read pixels it had already overwritten. Moving down and moving up need opposite orders.
      s.ScrollArea(sc, sr, 6, 40, dc, dr);
      RgbImage after = rig.Shot();
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
          bool inDest = x >= dc * 8 && x < (dc + 6) * 8 && y >= dr && y < dr + 40;
          // Expected pixels come from the shot taken before the copy: moving down, destination
          // pixel (16, 12) must equal the old (8, 8).
          std::uint32_t expected = inDest ? before.At(x - dc * 8 + sc * 8, y - dr + sr) : before.At(x, y);
          ASSERT_EQ(after.At(x, y), expected) << "mode " << mode << (down ? " down" : " up") << " at " << x << "," << y;
        }
    }
  }
}

TEST(ScreenTiming, WaitRetraceWaitsForRetraceStartsAndBeepRisingPlaysTenTones) {
  Rig rig;
  // The first wait ends on a retrace start, so the seven after it span seven whole periods of 1/70
  // second, 100000 microseconds in all.
  rig.ui.screen.WaitRetrace(1);
  std::uint64_t first = rig.backend.Now();
  rig.ui.screen.WaitRetrace(7);
  EXPECT_NEAR(static_cast<double>(rig.backend.Now() - first), 7e6 / 70, 2);
  BeepRising(rig.machine);
  const auto& tones = rig.backend.tones();
  ASSERT_EQ(tones.size(), 11u);
  // The tones rise from 500 to 5000 Hz. The last pass compares with entry 10, the closing silence,
  // so the tenth tone's length is checked too.
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(tones[i].hz, 500u * (i + 1));
    EXPECT_EQ(tones[i + 1].at - tones[i].at, 5000u);
  }
  EXPECT_EQ(tones[10].hz, 0u);
  EXPECT_EQ(rig.machine.sound(), 0u);
}

}  // namespace
}  // namespace qor5
