// The editing model driven as the editor's loop drives it: clicks on cells, keys, Enter,
// escape and undo, on a project held in memory.
#include "mapedit/core/editor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/mapedit/core/edit_rig.h"

namespace qor5 {
namespace {

using test::EditRig;
using test::Pattern;
using test::RigOptions;

// Clicks without a release between them add up to one undo step, whose rectangle is the bounding
// box of the cells clicked. The background alone is active, so the other planes must come through
// untouched as well.
TEST(EditorStrokeTest, TenCellStrokeIsOneUndoStep) {
  EditRig rig(30, 20);
  rig.Paint(kBackground, Pattern);
  const MapData before = rig.map();
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  e.selection.b = 39;
  // Cleared after the setup, so that the check further down can be met only by the stroke itself.
  rig.project().mapModified = false;

  std::vector<CellPoint> stroke;
  // The integer division makes a staircase: x runs from 3 to 12 while y is 4, 4, 4, 5, 5, 5, 6, 6,
  // 6, 7. Pattern gives none of these cells 39, so every click changes its cell.
  for (int k = 0; k < 10; ++k) stroke.push_back({3 + k, 4 + k / 3});  // across ten cells
  for (CellPoint c : stroke) EXPECT_EQ(e.ClickCell(MouseButton::kLeft, c, false).action, ClickAction::kDrew);
  e.ButtonsReleased();
  for (CellPoint c : stroke) EXPECT_EQ(rig.At(kBackground, c.x, c.y), 39);
  EXPECT_TRUE(rig.project().mapModified);
  // Left, top, width, height. The box holds 40 cells though only 10 were drawn, so the undo must
  // also put the other 30 back as they were.
  EXPECT_EQ(e.undo.rect(), (CellRect{3, 4, 10, 4}));

  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(rig.map().planes, before.planes);
}

TEST(EditorStrokeTest, SecondUndoRestoresTheSameCellsAgain) {
  EditRig rig(12, 8);
  rig.Paint(kBackground, Pattern);
  const MapData original = rig.map();
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  e.selection.b = 1;
  e.ClickCell(MouseButton::kLeft, {2, 2}, false);
  e.ClickCell(MouseButton::kLeft, {3, 2}, false);
  e.ButtonsReleased();

  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(rig.map().planes, original.planes);
  ASSERT_TRUE(e.Undo());  // the rectangle stays set: the same cells once more, no change
  EXPECT_EQ(rig.map().planes, original.planes);

  // A second stroke is its own step: undoing it leaves the first one undone too, and cells of
  // the old rectangle the new stroke changed come back from the new step.
  e.selection.b = 2;
  e.ClickCell(MouseButton::kLeft, {3, 2}, false);
  e.ClickCell(MouseButton::kLeft, {3, 3}, false);
  // The release closes the stroke; its box is column 3, rows 2 and 3, which shares only cell (3,
  // 2) with the first stroke's box.
  e.ButtonsReleased();
  EXPECT_EQ(rig.At(kBackground, 3, 2), 2);
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(rig.map().planes, original.planes);
}

TEST(EditorStrokeTest, StrokesWriteTheSelectionIntoActivePlanesOnly) {
  EditRig rig(6, 6, RigOptions{.tiles = 40});
  MapEditor& e = *rig.editor;
  // The selection counts foreground and info values from the end of the 40 background tiles, while
  // the map holds them from 0: 43 is written as 3 and 49 as 9. The background value 5 is written
  // as it is.
  e.selection = EditSelection{5, 40 + 3, 40 + 9};
  e.planes.active = {true, false, true};
  e.ClickCell(MouseButton::kLeft, {1, 1}, false);
  // The foreground stays 0 because its plane is inactive for this click.
  EXPECT_EQ(ValuesAt(rig.map(), 1, 1), (CellValues{5, 0, 9}));
  e.planes.active = {false, true, false};
  e.ClickCell(MouseButton::kLeft, {1, 1}, false);
  EXPECT_EQ(ValuesAt(rig.map(), 1, 1), (CellValues{5, 3, 9}));
}

TEST(EditorStrokeTest, RightButtonPicksUpActivePlanes) {
  EditRig rig(6, 6, RigOptions{.tiles = 40});
  MapEditor& e = *rig.editor;
  rig.At(kBackground, 2, 3) = 17;
  rig.At(kForeground, 2, 3) = 4;
  rig.At(kInfo, 2, 3) = 6;
  e.selection = EditSelection{0, 40, 40};
  e.planes.active = {true, false, true};
  EXPECT_EQ(e.ClickCell(MouseButton::kRight, {2, 3}, false).action, ClickAction::kPickedUp);
  // Picking up adds the 40 back: info 6 becomes 46. The foreground keeps its old 40, which stands
  // for map value 0, because its plane was not active.
  EXPECT_EQ(e.selection, (EditSelection{17, 40, 46}));
  e.planes.active = {false, true, false};
  e.ClickCell(MouseButton::kRight, {2, 3}, false);
  EXPECT_EQ(e.selection, (EditSelection{17, 44, 46}));
}

TEST(EditorUndoTest, NothingToUndoAfterLoadAndBlocksPerPlane) {
  EditRig rig(256, 128);  // 65536 bytes a plane
  MapEditor& e = *rig.editor;
  EXPECT_FALSE(e.Undo());
  // One block of width x height x 2 bytes for each of the three planes.
  EXPECT_EQ(rig.xms.liveBlocks(), 3u);
  EXPECT_EQ(rig.xms.FreeKB(), 8192u - 3 * 64);

  // The bottom right cell is number 32767, so its value lies in the last two bytes of a 65536-byte
  // plane.
  e.ClickCell(MouseButton::kLeft, {255, 127}, false);
  e.ButtonsReleased();
  EXPECT_TRUE(e.undo.HasRect());
  rig.SwitchTo(test::BlankMap(10, 10, kBackgroundPlane | kForegroundPlane | kInfoPlane));
  EXPECT_FALSE(e.undo.HasRect());
  EXPECT_FALSE(e.Undo());
  EXPECT_EQ(rig.xms.liveBlocks(), 3u);
  // A 10 x 10 plane needs 200 bytes, but each block takes up a whole kilobyte. The count of three
  // also shows that the old map's blocks were given back.
  EXPECT_EQ(rig.xms.FreeKB(), 8192u - 3 * 1);

  e.ReleaseUndo();  // a save gives them back first
  EXPECT_EQ(rig.xms.liveBlocks(), 0u);
  e.RecreateUndo();
  EXPECT_EQ(rig.xms.liveBlocks(), 3u);
}

TEST(EditorUndoTest, BlocksHoldThePlanesAfterRecreate) {
  // With no foreground flag that plane stays empty and gets no block.
  EditRig rig(9, 7, RigOptions{.planeFlags = kBackgroundPlane | kInfoPlane});
  rig.Paint(kBackground, Pattern);
  // Values from 1000 to 1048 do not fit in one byte, so both bytes of every cell have to survive
  // the round trip.
  rig.Paint(kInfo, [](int x, int y) { return 1000 + x * y; });
  const MapData painted = rig.map();
  MapEditor& e = *rig.editor;
  EXPECT_EQ(rig.xms.liveBlocks(), 2u);
  // Overwrite the whole map as one step (a flood fill's rectangle) and undo it: every cell
  // comes back from the blocks.
  e.undo.CommitUndo(rig.map());
  // Set by hand because the fill below writes the planes directly and not through clicks; with no
  // rectangle Undo would return false.
  e.undo.SetRect(CellRect{0, 0, 9, 7});
  for (int p : {kBackground, kInfo}) std::fill(rig.map().planes[p].begin(), rig.map().planes[p].end(), 0);
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(rig.map().planes, painted.planes);
}

TEST(EditorModesTest, CollapsingCornerCopiesTheClickedCell) {
  EditRig rig(10, 10);
  rig.Paint(kBackground, Pattern);
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  e.EnterCopyMode();
  EXPECT_EQ(e.ClickCell(MouseButton::kLeft, {5, 5}, false).action, ClickAction::kCornerSet);
  // The second corner lies above and to the left of the first, so the rectangle shrinks to the
  // clicked cell instead of spanning (2, 3) to (5, 5).
  EXPECT_EQ(e.ClickCell(MouseButton::kRight, {2, 3}, false).action, ClickAction::kCornerSet);
  EXPECT_EQ(e.corners.Ordered(), (CellRect{2, 3, 1, 1}));
  EXPECT_EQ(e.FinishRectangle(false), FinishResult::kCopied);
  EXPECT_EQ(e.mode, EditMode::kNone);
  EXPECT_FALSE(e.corners.IsSet());
  EXPECT_EQ(e.copy.rect, (CellRect{2, 3, 1, 1}));
  EXPECT_EQ(e.copy.source, CopySource::kMap);
  EXPECT_EQ(e.copy.planeMask, kBackgroundPlane);
  EXPECT_TRUE(e.copy.copyMade);
  // The copy is read by map position, not by an offset from its rectangle's corner; the value here
  // is (14 + 9) % 40 = 23.
  EXPECT_EQ(e.copy.At(kBackground, 2, 3), Pattern(2, 3));
}

TEST(EditorModesTest, EnterWithoutCornersKeepsTheMode) {
  EditRig rig(10, 10);
  MapEditor& e = *rig.editor;
  EXPECT_EQ(e.FinishRectangle(false), FinishResult::kNotInMode);
  e.EnterBlockFill();
  EXPECT_EQ(e.FinishRectangle(false), FinishResult::kNoRectangle);
  EXPECT_EQ(e.mode, EditMode::kBlockFill);
  EXPECT_FALSE(e.undo.HasRect());
}

TEST(EditorModesTest, BlockFillIsOneUndoStep) {
  EditRig rig(10, 10);
  rig.Paint(kBackground, Pattern);
  const MapData before = rig.map();
  MapEditor& e = *rig.editor;
  rig.ActivateOnly(kBackground);
  e.selection.b = 33;
  // Both corners belong to the rectangle: columns 1 to 4 and rows 2 to 3, eight cells in all.
  EXPECT_EQ(rig.BlockFill({1, 2}, {4, 3}, false), FinishResult::kFilled);
  EXPECT_EQ(e.mode, EditMode::kNone);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 1 && x <= 4 && y >= 2 && y <= 3;
      EXPECT_EQ(rig.At(kBackground, x, y), inside ? 33 : Pattern(x, y)) << x << "," << y;
    }
  EXPECT_EQ(e.undo.rect(), (CellRect{1, 2, 4, 2}));
  ASSERT_TRUE(e.Undo());
  EXPECT_EQ(rig.map().planes, before.planes);
}

TEST(EditorModesTest, ModeSwitchesAndEscape) {
  EditRig rig(10, 10);
  MapEditor& e = *rig.editor;
  EXPECT_FALSE(e.EnterPasteMode());  // nothing copied
  EXPECT_EQ(e.mode, EditMode::kNone);

  ASSERT_EQ(rig.CopyMap({1, 1}, {2, 2}, {true, false, false}), FinishResult::kCopied);
  ASSERT_TRUE(e.EnterPasteMode());
  EXPECT_TRUE(e.ToggleSnap({5, 3}));
  // The origin is not the cell passed in, but steps of the 2 x 2 copy from (1, 1) do reach (5, 3).
  EXPECT_EQ(e.snap.originX, 1);
  EXPECT_EQ(e.snap.originY, 1);
  EscapeResult esc = e.Escape();
  EXPECT_TRUE(esc.modeEnded);
  EXPECT_TRUE(esc.pasteEnded);
  EXPECT_FALSE(e.snap.on);
  EXPECT_EQ(e.mode, EditMode::kNone);
  EXPECT_FALSE(e.Escape().modeEnded);
  EXPECT_FALSE(e.ToggleSnap({0, 0}));  // only in paste mode

  // Tile search wants a single active plane.
  e.planes.active = {true, true, false};
  EXPECT_FALSE(e.EnterTileSearch());
  EXPECT_EQ(e.mode, EditMode::kNone);
  rig.ActivateOnly(kForeground);
  EXPECT_TRUE(e.EnterTileSearch());
  // Entered straight from tile search, with no escape between.
  e.EnterBlockFill();
  e.ClickCell(MouseButton::kLeft, {1, 1}, false);
  // Returns whether there was a mode to leave, and drops the corner already set.
  EXPECT_TRUE(e.ExitModes());
  EXPECT_FALSE(e.corners.IsSet());
  EXPECT_FALSE(e.ExitModes());
}

TEST(EditorMouseTest, ClicksThroughTheViewGeometry) {
  EditRig rig(30, 12);  // 16x16 tiles: 20 x 11 cells in EGA 320 x 200
  MapEditor& e = *rig.editor;
  e.ConfigureView(1, true);
  rig.ActivateOnly(kBackground);
  e.selection.b = 9;

  // The menu bar takes the top 8 pixels, so the click is at (40, 33) in the map area; divided by
  // 16 that is cell (2, 2).
  ClickResult r = e.MapClick(MouseButton::kLeft, 40, 8 + 33, false);
  EXPECT_EQ(r.action, ClickAction::kDrew);
  EXPECT_EQ(r.cell, (CellPoint{2, 2}));
  EXPECT_EQ(rig.At(kBackground, 2, 2), 9);

  EXPECT_EQ(e.MapClick(MouseButton::kLeft, 40, 7, false).action, ClickAction::kNone);  // menu bar
  // The 11 rows of cells end at 8 + 11 * 16 = 184, which is 23 * 8, where the status bar begins.
  r = e.MapClick(MouseButton::kLeft, 60, 23 * 8 + 3, false);  // the status bar's Masked tab
  EXPECT_EQ(r.action, ClickAction::kSelectTile);
  EXPECT_EQ(r.tab, 2);

  e.view.scrollX = 10;  // the last scroll position of a 30 x 12 map in a 20 x 11 view
  e.view.scrollY = 1;
  // The last pixel of the map area: 319 / 16 = 19 plus scroll 10 is column 29, and 175 / 16 = 10
  // plus scroll 1 is row 11.
  r = e.MapClick(MouseButton::kLeft, 319, 8 + 11 * 16 - 1, false);
  EXPECT_EQ(r.action, ClickAction::kDrew);
  EXPECT_EQ(r.cell, (CellPoint{29, 11}));

  rig.SwitchTo(test::BlankMap(5, 5, kBackgroundPlane | kForegroundPlane | kInfoPlane));
  r = e.MapClick(MouseButton::kLeft, 6 * 16 + 3, 8, false);
  EXPECT_EQ(r.action, ClickAction::kOutsideMap);  // column 6 of a map 5 wide: only a beep
  // Column 99 / 16 = 6 with nothing added, so the old map's scroll position no longer counts after
  // the load.
  EXPECT_EQ(r.cell, (CellPoint{6, 0}));
  EXPECT_FALSE(e.undo.HasRect());
}

TEST(EditorMouseTest, FloodFillModeWaitsForTheRelease) {
  EditRig rig(8, 8);
  MapEditor& e = *rig.editor;
  e.EnterFloodFill();
  ClickResult r = e.ClickCell(MouseButton::kLeft, {1, 1}, false);
  EXPECT_EQ(r.action, ClickAction::kFloodOnRelease);
  EXPECT_FALSE(r.pattern);
  EXPECT_TRUE(e.ClickCell(MouseButton::kLeft, {1, 1}, true).pattern);   // Ctrl: pattern
  EXPECT_TRUE(e.ClickCell(MouseButton::kRight, {1, 1}, false).pattern);  // right: pattern
  // All three clicks only report what the release should do; none of them writes a cell.
  EXPECT_EQ(rig.map().planes, test::BlankMap(8, 8, kBackgroundPlane | kForegroundPlane | kInfoPlane).planes);
}

}  // namespace
}  // namespace qor5
