// Copies from the map and the tile screen, pastes, the paste preview and snap, and the copy
// carried across a map switch.
#include "mapedit/core/copybuffer.h"

#include <gtest/gtest.h>

#include "tests/mapedit/core/edit_rig.h"

namespace qor5 {
namespace {

using test::EditRig;
using test::RigOptions;

// Pastes the same piece with zero pasting off, then on. Background is written either way, but a
// copied 0 in the foreground or info plane leaves the target's value unless zeros are on: at 5,2
// the foreground ends as 21, then as 0.
TEST(PasteTest, PasteZerosDecidesWhetherEmptyForegroundAndInfoOverwrite) {
  for (bool zeros : {false, true}) {
    // A new rig for each pass starts with zero pasting off, so a single toggle turns it on, and
    // the target holds nothing from the pass before.
    EditRig rig(12, 6);
    MapEditor& e = *rig.editor;
    // The copied 2 x 1 piece at 0,0: background 7 8, foreground 0 3, info 4 0.
    rig.At(kBackground, 0, 0) = 7;
    rig.At(kBackground, 1, 0) = 8;
    rig.At(kForeground, 1, 0) = 3;
    rig.At(kInfo, 0, 0) = 4;
    ASSERT_EQ(rig.CopyMap({0, 0}, {1, 0}, {true, true, true}), FinishResult::kCopied);
    // The target at 5,2 has something in every plane.
    for (int x = 5; x <= 6; ++x) {
      rig.At(kBackground, x, 2) = 20;
      rig.At(kForeground, x, 2) = 21;
      rig.At(kInfo, x, 2) = 22;
    }
    ASSERT_TRUE(e.EnterPasteMode());
    if (zeros) e.TogglePasteZeros();
    ClickResult r = e.ClickCell(MouseButton::kLeft, {5, 2}, false);
    EXPECT_EQ(r.action, ClickAction::kPasted);
    EXPECT_EQ(e.mode, EditMode::kPaste);  // the mode stays until escape
    EXPECT_EQ(e.undo.rect(), (CellRect{5, 2, 2, 1}));
    EXPECT_EQ(ValuesAt(rig.map(), 5, 2), (CellValues{7, zeros ? std::uint16_t{0} : std::uint16_t{21}, 4})) << zeros;
    EXPECT_EQ(ValuesAt(rig.map(), 6, 2), (CellValues{8, 3, zeros ? std::uint16_t{0} : std::uint16_t{22}})) << zeros;
  }
}

// A paste goes in whole or not at all: the click sets its upper left cell, and the copy must end
// within the map in both directions. Comparing the full planes would show a partly written paste.
TEST(PasteTest, MapCopyThatDoesNotFitChangesNothing) {
  EditRig rig(10, 10);
  MapEditor& e = *rig.editor;
  rig.Paint(kBackground, [](int x, int y) { return x + y; });
  ASSERT_EQ(rig.CopyMap({0, 0}, {3, 2}, {true, false, false}), FinishResult::kCopied);
  const MapData before = rig.map();
  e.EnterPasteMode();
  EXPECT_EQ(e.ClickCell(MouseButton::kLeft, {7, 2}, false).action, ClickAction::kPasteRefused);  // 7 + 4 > 10
  EXPECT_EQ(e.ClickCell(MouseButton::kLeft, {2, 8}, false).action, ClickAction::kPasteRefused);  // 8 + 3 > 10
  EXPECT_EQ(rig.map().planes, before.planes);
  EXPECT_FALSE(e.undo.HasRect());
  EXPECT_EQ(e.ClickCell(MouseButton::kLeft, {6, 7}, false).action, ClickAction::kPasted);  // exactly fits
  EXPECT_EQ(rig.At(kBackground, 9, 9), 3 + 2);  // copy cell 3,2
}

TEST(PasteTest, TilePasteOneCellTooWideIsRefused) {
  EditRig rig(10, 5, RigOptions{.tiles = 40});
  MapEditor& e = *rig.editor;
  Corners selector;
  selector.SetFirst(0, 0);
  selector.SetSecond(3, 0);  // four tiles
  ASSERT_TRUE(e.CopyFromTiles(CopySource::kTiles, selector));
  ASSERT_TRUE(e.EnterPasteMode());
  EXPECT_EQ(e.ClickCell(MouseButton::kLeft, {7, 0}, false).action, ClickAction::kPasteRefused);
  EXPECT_EQ(rig.map().planes, test::BlankMap(10, 5, kBackgroundPlane | kForegroundPlane | kInfoPlane).planes);
  EXPECT_FALSE(e.undo.HasRect());
  EXPECT_EQ(e.ClickCell(MouseButton::kLeft, {6, 0}, false).action, ClickAction::kPasted);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(rig.At(kBackground, 6 + c, 0), c);
}

TEST(PasteTest, TilePastesSkipTilesOutOfRangeAndWithoutGraphics) {
  // 16x16 tiles: 18 a selector row; 20 unmasked tiles, 30 masked, one icon row.
  EditRig rig(8, 4, RigOptions{.tileSize = 2, .tiles = 20, .maskedTiles = 30, .iconRows = 1});
  MapEditor& e = *rig.editor;
  rig.Paint(kBackground, [](int, int) { return 99; });
  rig.Paint(kForeground, [](int, int) { return 98; });
  // The index runs through both kinds of tile: 0 to 19 are unmasked and 20 to 49 masked, so 19 is
  // the last unmasked tile and 45 is masked tile 25.
  e.tilePresent = [](int index) { return index != 19 && index != 45; };

  // Unmasked tiles 18..21 (row 1, columns 0..3): 19 has no graphics, 20 and 21 do not exist.
  Corners selector;
  selector.SetFirst(0, 1);
  selector.SetSecond(3, 1);
  ASSERT_TRUE(e.CopyFromTiles(CopySource::kTiles, selector));
  // Paste mode outlasts the later calls to CopyFromTiles, so the clicks below paste each new copy
  // without entering the mode again.
  e.EnterPasteMode();
  ASSERT_EQ(e.ClickCell(MouseButton::kLeft, {0, 0}, false).action, ClickAction::kPasted);
  EXPECT_EQ(rig.At(kBackground, 0, 0), 18);
  for (int x = 1; x <= 3; ++x) EXPECT_EQ(rig.At(kBackground, x, 0), 99) << x;

  // Masked tab, row 0 after the icons: tile N + column + 18 x (0 + 1); columns 10..13 give
  // 48, 49 and two past the last masked tile (N + M - 1 = 49). Row 0 column 7 is 45.
  selector.Unset();
  selector.SetFirst(10, 0);
  selector.SetSecond(13, 0);
  ASSERT_TRUE(e.CopyFromTiles(CopySource::kMaskedTiles, selector));
  ASSERT_EQ(e.ClickCell(MouseButton::kLeft, {0, 1}, false).action, ClickAction::kPasted);
  // The foreground holds masked tiles counted from the first masked one, so tile 48 is stored as
  // 28.
  EXPECT_EQ(rig.At(kForeground, 0, 1), 48 - 20);
  EXPECT_EQ(rig.At(kForeground, 1, 1), 49 - 20);
  EXPECT_EQ(rig.At(kForeground, 2, 1), 98);
  EXPECT_EQ(rig.At(kForeground, 3, 1), 98);
  EXPECT_EQ(rig.At(kBackground, 0, 1), 99);  // masked tiles go to the foreground only
  // Without this the old second corner at 13,0 would stay, since it lies right of the new first
  // corner, and the copy would be 7 tiles wide instead of one.
  selector.Unset();
  selector.SetFirst(7, 0);
  ASSERT_TRUE(e.CopyFromTiles(CopySource::kMaskedTiles, selector));
  e.ClickCell(MouseButton::kLeft, {5, 3}, false);
  EXPECT_EQ(rig.At(kForeground, 5, 3), 98);  // 45 has no graphics
}

TEST(PasteTest, PreviewShowsWhatThePasteWritesClippedToMapAndView) {
  EditRig rig(30, 20);
  MapEditor& e = *rig.editor;
  e.ConfigureView(1, true);  // 20 x 11 cells
  // Each background value occurs once, so a preview cell taken from the wrong source cell shows
  // up. The other two planes mix zeros with values to exercise both zero settings.
  rig.Paint(kBackground, [](int x, int y) { return 100 + x + 30 * y; });
  rig.Paint(kForeground, [](int x, int y) { return (x + y) % 3; });
  rig.Paint(kInfo, [](int x, int) { return x % 4 == 0 ? 5 : 0; });
  ASSERT_EQ(rig.CopyMap({2, 2}, {7, 5}, {true, true, true}), FinishResult::kCopied);
  e.EnterPasteMode();

  // Scroll 5,3 shows columns 5 to 24 and rows 3 to 13. The 6 x 4 piece is cut to 3 x 2 at 22,12
  // and to 2 x 2 at 1,1, and is whole at 10,6. At 27,18 the map's edges leave 3 x 2.
  struct Case {
    CellPoint scroll, at;
  } cases[] = {
      {{5, 3}, {22, 12}}, {{5, 3}, {1, 1}}, {{5, 3}, {10, 6}},
      {{10, 9}, {27, 18}},  // does not fit: still previewed, clipped to the map
  };
  for (bool zeros : {false, true}) {
    e.pasteZeros = zeros;
    for (const auto& c : cases) {
      e.view.scrollX = c.scroll.x;
      e.view.scrollY = c.scroll.y;
      CellPoint at = c.at;
      PastePreview preview = e.PreviewFor(at);
      // The preview's cells against a paste made on a copy of the map.
      MapData pasted = rig.map();
      // Pasting into a copy leaves the rig's map as painted, which the source and old values below
      // and the later cases rely on.
      ApplyPaste(pasted, e.copy, at, e.Context());
      CellRect pasteRect{at.x, at.y, 6, 4};
      CellRect expectedArea = pasteRect.Intersect({0, 0, 30, 20}).Intersect({c.scroll.x, c.scroll.y, 20, 11});
      EXPECT_EQ(preview.area, expectedArea);
      EXPECT_FALSE(expectedArea.Empty());
      EXPECT_EQ(preview.fits, at.x + 6 <= 30 && at.y + 4 <= 20);
      ASSERT_EQ(preview.cells.size(), static_cast<std::size_t>(expectedArea.width * expectedArea.height));
      for (const PreviewCell& cell : preview.cells) {
        ASSERT_TRUE(expectedArea.Contains(cell.x, cell.y));
        // A paste that does not fit is refused, so there is no pasted map to compare with; the
        // checks against source and old values still cover that case.
        if (preview.fits) {
          EXPECT_EQ(cell.values, ValuesAt(pasted, cell.x, cell.y)) << cell.x << "," << cell.y;
        }
        CellValues source = ValuesAt(rig.map(), 2 + cell.x - at.x, 2 + cell.y - at.y);
        EXPECT_EQ(cell.values[kBackground], source[kBackground]);
        CellValues old = ValuesAt(rig.map(), cell.x, cell.y);
        // The whole "source not 0, or zeros on" is the condition: the copied value if it holds,
        // the map's old value if not.
        EXPECT_EQ(cell.values[kForeground], source[kForeground] != 0 || zeros ? source[kForeground] : old[kForeground]);
      }
    }
  }
}

TEST(PasteTest, SnapPositions) {
  const ViewWindow view{10, 4, 20, 11};
  struct Case {
    const char* what;
    CellPoint mouse;
    SnapGrid snap;
    CellPoint at;
  } cases[] = {
      {"snap off keeps the mouse cell", {13, 7}, {}, {13, 7}},
      {"onto the grid through the origin", {13, 7}, {true, 4, 3, 1, 2}, {13, 8}},
      {"up and left onto the grid", {15, 10}, {true, 4, 3, 1, 0}, {13, 9}},
      {"left of and above the view: one step right and down", {10, 4}, {true, 4, 3, 1, 0}, {13, 6}},
      {"past the right edge: one step back", {29, 14}, {true, 4, 3, 3, 2}, {27, 14}},
      {"a grid wider than the view: the step right is taken back", {10, 4}, {true, 25, 3, 5, 0}, {5, 6}},
  };
  // Each axis takes the whole grid steps up to the mouse and adds the origin, so the result may
  // lie past the mouse: row 7 with step 3 and origin 2 gives 6 + 2 = 8. A result before the view
  // moves one step on, and one past its end then moves one step back. With step 25 and origin 5,
  // column 10 gives 5, then 30, then 5 again, left of the view.
  for (const auto& c : cases) EXPECT_EQ(PastePosition(c.mouse, c.snap, view), c.at) << c.what;

  CopyBuffer copy;
  copy.rect = {0, 0, 4, 3};
  // The copy's size becomes the grid step and the cell's remainder the origin: 13 mod 4 = 1 and 7
  // mod 3 = 1.
  SnapGrid g = SnapGrid::At({13, 7}, copy);
  EXPECT_TRUE(g.on);
  EXPECT_EQ(g.width, 4);
  EXPECT_EQ(g.height, 3);
  EXPECT_EQ(g.originX, 1);
  EXPECT_EQ(g.originY, 1);
}

TEST(PasteTest, SnappedClickPastesAtThePreviewPosition) {
  EditRig rig(20, 20);
  MapEditor& e = *rig.editor;
  e.ConfigureView(1, true);
  rig.At(kBackground, 0, 0) = 5;
  ASSERT_EQ(rig.CopyMap({0, 0}, {2, 1}, {true, false, false}), FinishResult::kCopied);  // 3 x 2
  e.EnterPasteMode();
  e.ToggleSnap({4, 3});  // origin 1, 1
  // Column 9 is three steps of 3, plus origin 1 gives 10; row 6 is three steps of 2, plus 1 gives
  // 7. The result reports this snapped cell, not the clicked one.
  ClickResult r = e.ClickCell(MouseButton::kLeft, {9, 6}, false);
  EXPECT_EQ(r.action, ClickAction::kPasted);
  EXPECT_EQ(r.cell, (CellPoint{10, 7}));
  EXPECT_EQ(rig.At(kBackground, 10, 7), 5);
}

TEST(CopyBufferTest, MapCopySurvivesASwitchToASmallerMapCutToIt) {
  EditRig rig(20, 10);
  MapEditor& e = *rig.editor;
  rig.Paint(kBackground, [](int x, int y) { return 1000 + x + 100 * y; });
  rig.Paint(kInfo, [](int x, int y) { return x * y; });
  ASSERT_EQ(rig.CopyMap({5, 3}, {10, 6}, {true, false, true}), FinishResult::kCopied);  // 6 x 4
  ASSERT_EQ(e.copy.rect, (CellRect{5, 3, 6, 4}));

  rig.SwitchTo(test::BlankMap(4, 3, kBackgroundPlane | kForegroundPlane | kInfoPlane));
  EXPECT_EQ(e.copy.rect, (CellRect{0, 0, 4, 3}));
  EXPECT_EQ(e.copy.planeWidth, 4);
  EXPECT_EQ(e.copy.planeMask, kBackgroundPlane | kInfoPlane);
  EXPECT_TRUE(e.copy.copyMade);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      // The cells moved with the rectangle: copy cell 0,0 now holds what was at 5,3, which is 1000
      // + 5 + 300 = 1305.
      EXPECT_EQ(e.copy.At(kBackground, x, y), 1000 + (5 + x) + 100 * (3 + y));
      EXPECT_EQ(e.copy.At(kInfo, x, y), (5 + x) * (3 + y));
    }

  // Pastes and patterns stay inside the small map's planes.
  ASSERT_TRUE(e.EnterPasteMode());
  EXPECT_EQ(e.ClickCell(MouseButton::kLeft, {0, 0}, false).action, ClickAction::kPasted);
  EXPECT_EQ(rig.At(kBackground, 3, 2), 1000 + 8 + 500);
  EXPECT_EQ(e.ClickCell(MouseButton::kLeft, {1, 0}, false).action, ClickAction::kPasteRefused);
  // CopyMap left background and info active, and a flood fill wants a single active plane.
  rig.ActivateOnly(kBackground);
  EXPECT_EQ(e.FloodFill({0, 0}, true).outcome, FloodOutcome::kFilled);

  // Back to a larger map: the piece is kept, not regrown.
  rig.SwitchTo(test::BlankMap(30, 30, kBackgroundPlane | kForegroundPlane | kInfoPlane));
  EXPECT_EQ(e.copy.rect, (CellRect{0, 0, 4, 3}));
  EXPECT_EQ(e.copy.At(kBackground, 3, 2), 1000 + 8 + 500);
  // The first 6 x 4 copy held 1509 at this offset; the cut to 4 x 3 dropped it, and a wider map
  // does not bring it back.
  EXPECT_EQ(e.copy.At(kBackground, 4, 2), 0);
}

// A tile copy's rectangle is in selector columns and rows, so a map smaller than its 10 x 3 does
// not cut it. The plane width still follows the new map.
TEST(CopyBufferTest, TileCopyKeepsItsRectangleAcrossAMapSwitch) {
  EditRig rig(20, 10);
  MapEditor& e = *rig.editor;
  Corners selector;
  selector.SetFirst(3, 5);
  selector.SetSecond(12, 7);
  ASSERT_TRUE(e.CopyFromTiles(CopySource::kMaskedTiles, selector));
  rig.SwitchTo(test::BlankMap(4, 3, kBackgroundPlane | kForegroundPlane | kInfoPlane));
  EXPECT_EQ(e.copy.source, CopySource::kMaskedTiles);
  EXPECT_EQ(e.copy.rect, (CellRect{3, 5, 10, 3}));
  EXPECT_EQ(e.copy.planeWidth, 4);
}

}  // namespace
}  // namespace qor5
