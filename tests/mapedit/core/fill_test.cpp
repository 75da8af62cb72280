// Block fill and flood fill, through the editor (undo steps, modes) and directly.
#include "mapedit/core/fill.h"

#include <gtest/gtest.h>

#include "tests/mapedit/core/edit_rig.h"

namespace qor5 {
namespace {

using test::EditRig;
using test::RigOptions;

// A stop check that never stops but fails the fill once it has polled far more often than
// a fill of `cells` cells needs (four neighbour tests a cell): a fill that loops ends there.
struct LoopGuard {
  explicit LoopGuard(std::size_t cells) : limit(4 * cells + 4) {}
  std::function<bool()> Check() {
    return [this] { return ++polls > limit; };
  }
  std::size_t limit;
  std::size_t polls = 0;
};

TEST(FloodFillTest, SameAsTargetDoesNothingAndLeavesNoUndoStep) {
  EditRig rig(10, 10);
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  e.selection.b = 5;
  e.ClickCell(MouseButton::kLeft, {7, 7}, false);  // a stroke: the undo step on record
  e.ButtonsReleased();
  const MapData afterStroke = rig.map();

  e.selection.b = 0;  // the target at 1,1
  e.EnterFloodFill();
  FloodResult r = e.FloodFill({1, 1}, false);
  EXPECT_EQ(r.outcome, FloodOutcome::kNothingToDo);
  EXPECT_EQ(r.cellsFilled, 0u);
  EXPECT_EQ(e.mode, EditMode::kNone);
  EXPECT_EQ(rig.map().planes, afterStroke.planes);
  EXPECT_EQ(e.undo.rect(), (CellRect{7, 7, 1, 1}));  // still the stroke's step
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(rig.At(kBackground, 7, 7), 0);
}

TEST(FloodFillTest, MoreThanOneActivePlaneIsRefused) {
  EditRig rig(6, 6);
  MapEditor& e = *rig.editor;
  e.planes.active = {true, true, false};
  e.selection.b = 3;
  e.EnterFloodFill();
  EXPECT_EQ(e.FloodFill({0, 0}, false).outcome, FloodOutcome::kMoreThanOnePlane);
  EXPECT_EQ(e.mode, EditMode::kFloodFill);
  EXPECT_EQ(rig.At(kBackground, 0, 0), 0);
  EXPECT_FALSE(e.undo.HasRect());
}

TEST(FloodFillTest, NeverWrapsFromTheLastColumnIntoTheNextRow) {
  EditRig rig(10, 4);
  MapEditor& e = *rig.editor;
  rig.Paint(kBackground, [](int x, int y) { return (x == 9 && y == 0) || (x == 0 && y == 1) ? 1 : 0; });
  rig.ActivateOnly(kBackground);
  e.selection.b = 2;
  EXPECT_EQ(e.FloodFill({9, 0}, false).cellsFilled, 1u);
  EXPECT_EQ(rig.At(kBackground, 9, 0), 2);
  EXPECT_EQ(rig.At(kBackground, 0, 1), 1);  // next in memory, not a neighbour
  // And from the first column back into the previous row.
  EXPECT_EQ(e.FloodFill({0, 1}, false).cellsFilled, 1u);
  EXPECT_EQ(rig.At(kBackground, 9, 0), 2);
  EXPECT_EQ(rig.At(kBackground, 0, 1), 2);
}

TEST(FloodFillTest, FillsAWholeSerpentineRegionFarLargerThanFiveHundredCells) {
  // Walls in every other column, open at the bottom and the top by turns: one path that
  // winds through the whole map.
  const int w = 121, h = 60;
  EditRig rig(w, h);
  auto wall = [](int x, int y) {
    if (x % 2 == 0) return false;
    bool openAtBottom = (x / 2) % 2 == 0;
    return openAtBottom ? y != h - 1 : y != 0;
  };
  rig.Paint(kBackground, [&](int x, int y) { return wall(x, y) ? 9 : 0; });
  std::size_t open = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) open += !wall(x, y);
  ASSERT_GT(open, 3000u);
  const MapData before = rig.map();

  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  e.selection.b = 4;
  FloodResult r = e.FloodFill({0, 0}, false);
  EXPECT_EQ(r.outcome, FloodOutcome::kFilled);
  EXPECT_EQ(r.cellsFilled, open);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(rig.At(kBackground, x, y), wall(x, y) ? 9 : 4) << x << "," << y;
  EXPECT_TRUE(rig.project().mapModified);
  EXPECT_EQ(e.undo.rect(), (CellRect{0, 0, w, h}));
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(rig.map().planes, before.planes);
}

TEST(FloodFillTest, PatternWritingTheTargetValueEnds) {
  EditRig rig(40, 30);
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  // A 1 x 1 copy of a 0 cell: the pattern writes the target itself.
  ASSERT_EQ(rig.CopyMap({3, 3}, {3, 3}, {true, false, false}), FinishResult::kCopied);
  ASSERT_EQ(e.copy.rect, (CellRect{3, 3, 1, 1}));

  LoopGuard guard(40 * 30);
  FloodResult r = e.FloodFill({0, 0}, true, FloodCallbacks{.stop = guard.Check()});
  EXPECT_EQ(r.outcome, FloodOutcome::kFilled);
  EXPECT_EQ(r.cellsFilled, 40u * 30u);
}

TEST(FloodFillTest, PatternSkippingATileWithoutGraphicsEnds) {
  EditRig rig(25, 25, RigOptions{.tiles = 40});
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  e.tilePresent = [](int index) { return index != 7; };
  Corners selector;
  selector.SetFirst(7, 0);  // tile 7 alone, which has no graphics
  ASSERT_TRUE(e.CopyFromTiles(CopySource::kTiles, selector));
  LoopGuard guard(25 * 25);
  FloodResult r = e.FloodFill({12, 12}, true, FloodCallbacks{.stop = guard.Check()});
  EXPECT_EQ(r.outcome, FloodOutcome::kFilled);
  EXPECT_EQ(r.cellsFilled, 25u * 25u);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 25; ++x) ASSERT_EQ(rig.At(kBackground, x, y), 0);
}

TEST(FloodFillTest, MapPatternRepeatsByCellCoordinatesAndComparesItsPlanes) {
  EditRig rig(6, 3);
  MapEditor& e = *rig.editor;
  // The copy: two cells at 4,2 and 5,2 with background 3, 4 and foreground 0, 8.
  rig.At(kBackground, 4, 2) = 3;
  rig.At(kBackground, 5, 2) = 4;
  rig.At(kForeground, 5, 2) = 8;
  ASSERT_EQ(rig.CopyMap({4, 2}, {5, 2}, {true, true, false}), FinishResult::kCopied);
  // Row 2 is cut off from the rest by the copied cells' own values; the region is rows 0, 1.
  rig.At(kBackground, 0, 2) = rig.At(kBackground, 1, 2) = rig.At(kBackground, 2, 2) = rig.At(kBackground, 3, 2) = 1;
  rig.ActivateOnly(kBackground);

  FloodResult r = e.FloodFill({2, 1}, true);
  EXPECT_EQ(r.cellsFilled, 12u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) {
      // Cell x takes copy column 4 + x mod 2, zeros included, in both planes of the copy.
      EXPECT_EQ(rig.At(kBackground, x, y), x % 2 == 0 ? 3 : 4) << x << "," << y;
      EXPECT_EQ(rig.At(kForeground, x, y), x % 2 == 0 ? 0 : 8) << x << "," << y;
    }
  EXPECT_EQ(rig.At(kBackground, 0, 2), 1);
}

TEST(FloodFillTest, PatternWithNothingCopiedFillsTheSelection) {
  EditRig rig(5, 5);
  MapEditor& e = *rig.editor;
  ASSERT_FALSE(e.copy.HasCopy());
  rig.ActivateOnly(kInfo);
  e.NewInfoValue(6);
  FloodResult r = e.FloodFill({2, 2}, true);
  EXPECT_EQ(r.outcome, FloodOutcome::kFilled);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(rig.At(kInfo, x, y), 6);
}

TEST(FloodFillTest, NeighbourOrderAndEscape) {
  // A plus of open cells around 2,2.
  EditRig rig(5, 5);
  rig.Paint(kBackground, [](int x, int y) { return (x == 2 && y >= 1 && y <= 3) || (y == 2 && x >= 1 && x <= 3) ? 0 : 1; });
  const MapData before = rig.map();
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  e.selection.b = 5;
  std::vector<CellPoint> drawn;
  FloodResult r = e.FloodFill({2, 2}, false, FloodCallbacks{.drawCell = [&](int x, int y) { drawn.push_back({x, y}); }});
  EXPECT_EQ(r.cellsFilled, 5u);
  EXPECT_EQ(drawn, (std::vector<CellPoint>{{2, 2}, {2, 1}, {3, 2}, {2, 3}, {1, 2}}));

  // Escape at the second poll: the fill stops, what it wrote stays and undo takes it back.
  rig.map() = before;
  e.RecreateUndo();
  int polls = 0;
  r = e.FloodFill({2, 2}, false, FloodCallbacks{.stop = [&] { return ++polls == 2; }});
  EXPECT_EQ(r.outcome, FloodOutcome::kStopped);
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(r.cellsFilled, 3u);  // the start, then up and right before the second poll
  EXPECT_EQ(rig.At(kBackground, 2, 1), 5);
  EXPECT_EQ(rig.At(kBackground, 3, 2), 5);
  EXPECT_EQ(rig.At(kBackground, 2, 3), 0);
  EXPECT_TRUE(e.Undo());
  EXPECT_EQ(rig.map().planes, before.planes);
}

TEST(FloodFillTest, DrawsOnlyCellsInTheView) {
  EditRig rig(40, 20);  // 16x16 tiles in EGA: a 20 x 11 view
  MapEditor& e = *rig.editor;
  e.ConfigureView(1, true);
  e.view.scrollX = 15;
  e.view.scrollY = 4;
  rig.ActivateOnly(kBackground);
  e.selection.b = 1;
  std::size_t drawn = 0;
  bool outside = false;
  e.FloodFill({0, 0}, false, FloodCallbacks{.drawCell = [&](int x, int y) {
                 ++drawn;
                 outside = outside || x < 15 || x >= 35 || y < 4 || y >= 15;
               }});
  EXPECT_EQ(drawn, 20u * 11u);
  EXPECT_FALSE(outside);
}

TEST(BlockFillTest, CtrlWithAMapCopyRepeatsFromTheCorner) {
  EditRig rig(10, 10);
  // A 2 x 2 copy at 6,6: background 1 2 / 3 4, foreground 0 5 / 0 0.
  rig.At(kBackground, 6, 6) = 1;
  rig.At(kBackground, 7, 6) = 2;
  rig.At(kBackground, 6, 7) = 3;
  rig.At(kBackground, 7, 7) = 4;
  rig.At(kForeground, 7, 6) = 5;
  ASSERT_EQ(rig.CopyMap({6, 6}, {7, 7}, {true, true, false}), FinishResult::kCopied);
  rig.Paint(kForeground, [](int x, int y) { return x < 5 && y < 5 ? 9 : 0; });  // zeros overwrite these

  ASSERT_EQ(rig.BlockFill({1, 1}, {3, 3}, true), FinishResult::kFilled);
  const int bg[2][2] = {{1, 2}, {3, 4}};
  const int fg[2][2] = {{0, 5}, {0, 0}};
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 3; ++x) {
      EXPECT_EQ(rig.At(kBackground, x, y), bg[(y - 1) % 2][(x - 1) % 2]) << x << "," << y;
      EXPECT_EQ(rig.At(kForeground, x, y), fg[(y - 1) % 2][(x - 1) % 2]) << x << "," << y;
    }
  EXPECT_EQ(rig.At(kForeground, 0, 0), 9);
  EXPECT_EQ(rig.At(kForeground, 4, 4), 9);
}

TEST(BlockFillTest, CtrlWithATileCopyRepeatsByCellCoordinates) {
  EditRig rig(8, 4, RigOptions{.tileSize = 2, .tiles = 40});
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  Corners selector;
  selector.SetFirst(2, 1);  // selector columns 2, 3 of row 1: tiles 20 and 21
  selector.SetSecond(3, 1);
  ASSERT_TRUE(e.CopyFromTiles(CopySource::kTiles, selector));
  EXPECT_EQ(e.copy.tilesPerRow, 18);
  ASSERT_EQ(rig.BlockFill({1, 0}, {4, 1}, true), FinishResult::kFilled);
  for (int y = 0; y <= 1; ++y)
    for (int x = 1; x <= 4; ++x) EXPECT_EQ(rig.At(kBackground, x, y), x % 2 == 0 ? 20 : 21) << x << "," << y;
  EXPECT_EQ(rig.At(kBackground, 0, 0), 0);
}

TEST(BlockFillTest, CtrlWithNothingCopiedFillsTheSelection) {
  EditRig rig(6, 6);
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  e.selection.b = 12;
  ASSERT_EQ(rig.BlockFill({0, 0}, {5, 5}, true), FinishResult::kFilled);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(rig.At(kBackground, x, y), 12);
}

}  // namespace
}  // namespace qor5
