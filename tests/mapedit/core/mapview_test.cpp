// The view's size in every video mode and tile size, the cell under the mouse, and scrolling.
#include "mapedit/core/mapview.h"

#include <gtest/gtest.h>

#include "tests/mapedit/core/edit_rig.h"

namespace qor5 {
namespace {

TEST(ViewGeometryTest, EveryModeAndTileSize) {
  struct Case {
    int mode, tileSize;
    bool statusBar;
    int columns, rows, statusRow, textColumns;
  } cases[] = {
      // 320-pixel modes: CGA, EGA, VGA.
      {0, 1, true, 40, 22, 23, 40}, {1, 1, true, 40, 22, 23, 40}, {3, 1, true, 40, 22, 23, 40},
      {0, 2, true, 20, 11, 23, 40}, {1, 2, true, 20, 11, 23, 40}, {3, 2, true, 20, 11, 23, 40},
      {0, 3, true, 10, 5, 21, 40},  {1, 3, true, 10, 5, 21, 40},  {3, 3, true, 10, 5, 21, 40},
      // 640 x 480.
      {2, 1, true, 80, 57, 58, 80}, {2, 2, true, 40, 28, 57, 80}, {2, 3, true, 20, 14, 56, 80},
      // The status bar switched off: off the screen, and the room goes to the view.
      {1, 1, false, 40, 24, 100, 40}, {0, 2, false, 20, 12, 100, 40}, {3, 3, false, 10, 5, 100, 40},
      {2, 1, false, 80, 59, 100, 80}, {2, 2, false, 40, 29, 100, 80}, {2, 3, false, 20, 14, 100, 80},
  };
  for (const auto& c : cases) {
    ViewGeometry g = ComputeViewGeometry(c.mode, c.tileSize, c.statusBar);
    std::string what = "mode " + std::to_string(c.mode) + " tiles " + std::to_string(c.tileSize) +
                       (c.statusBar ? " bar" : " no bar");
    EXPECT_EQ(g.columns, c.columns) << what;
    EXPECT_EQ(g.rows, c.rows) << what;
    EXPECT_EQ(g.statusRow, c.statusRow) << what;
    EXPECT_EQ(g.textColumns, c.textColumns) << what;
    EXPECT_EQ(g.cellPixels, 4 << c.tileSize) << what;
    // The view fits on the screen.
    EXPECT_LE(g.columns * g.cellPixels, c.mode == 2 ? 640 : 320) << what;
    EXPECT_LE(8 + g.rows * g.cellPixels, c.mode == 2 ? 480 : 200) << what;
  }
}

TEST(ViewGeometryTest, CellUnderTheMouse) {
  MapView v;
  v.geometry = ComputeViewGeometry(1, 2, true);  // 16x16: 20 x 11, status at row 23
  v.scrollX = 3;
  v.scrollY = 2;
  struct Case {
    int x, y;
    MousePlace place;
    CellPoint cell;
  } cases[] = {
      {0, 0, MousePlace::kMenuBar, {}},
      {0, 7, MousePlace::kMenuBar, {}},
      {0, 8, MousePlace::kMapCell, {3, 2}},
      {15, 23, MousePlace::kMapCell, {3, 2}},
      {16, 24, MousePlace::kMapCell, {4, 3}},
      {319, 183, MousePlace::kMapCell, {22, 12}},
      {100, 184, MousePlace::kStatusBar, {}},
      {100, 199, MousePlace::kStatusBar, {}},
  };
  for (const auto& c : cases) {
    MouseCell m = CellUnderMouse(v, c.x, c.y, 50, 50);
    EXPECT_EQ(m.place, c.place) << c.x << "," << c.y;
    if (c.place == MousePlace::kMapCell) {
      EXPECT_EQ(m.cell, c.cell) << c.x << "," << c.y;
    }
  }
  // Past the map's edge.
  MouseCell m = CellUnderMouse(v, 319, 183, 22, 50);
  EXPECT_EQ(m.place, MousePlace::kOutsideMap);
  EXPECT_EQ(m.cell, (CellPoint{22, 12}));
  EXPECT_EQ(CellUnderMouse(v, 0, 183, 50, 12).place, MousePlace::kOutsideMap);

  // Without the status bar the screen below the drawn view (32x32: five rows to y 167) is
  // not a map position.
  v.geometry = ComputeViewGeometry(1, 3, false);
  v.scrollX = v.scrollY = 0;
  EXPECT_EQ(CellUnderMouse(v, 0, 167, 50, 50).place, MousePlace::kMapCell);
  EXPECT_EQ(CellUnderMouse(v, 0, 168, 50, 50).place, MousePlace::kElsewhere);
}

TEST(ViewGeometryTest, StatusBarTabs) {
  struct Case {
    int x;
    bool masked;
    int tab;
  } cases[] = {{0, true, 1},    {55, true, 1},   {56, true, 2},  {111, true, 2}, {112, true, 3},
               {159, true, 3},  {160, true, 0},  {55, false, 1}, {56, false, 0}, {140, false, 0}};
  for (const auto& c : cases) EXPECT_EQ(StatusBarTab(c.x, c.masked), c.tab) << c.x << " " << c.masked;
}

TEST(ScrollTest, ArrowsCtrlAndCtrlAlt) {
  MapView v;
  v.geometry = ComputeViewGeometry(1, 2, true);  // 20 x 11
  v.scrollX = 5;
  v.scrollY = 5;
  const int w = 100, h = 40;  // last position: 80, 29
  struct Case {
    const char* what;
    ScrollDirection direction;
    ScrollKeys keys;
    int x, y;
  } cases[] = {
      {"right one cell", ScrollDirection::kRight, {}, 6, 5},
      {"up one cell", ScrollDirection::kUp, {}, 5, 4},
      {"Ctrl right: a view", ScrollDirection::kRight, {true, false}, 25, 5},
      {"Ctrl down: a view", ScrollDirection::kDown, {true, false}, 5, 16},
      {"Ctrl left: stops at the edge", ScrollDirection::kLeft, {true, false}, 0, 5},
      {"Ctrl+Alt right: the rightmost position", ScrollDirection::kRight, {true, true}, 80, 5},
      {"Ctrl+Alt down: the bottom", ScrollDirection::kDown, {true, true}, 5, 29},
      {"Ctrl+Alt up: the top", ScrollDirection::kUp, {true, true}, 5, 0},
      {"Alt alone is a plain step", ScrollDirection::kLeft, {false, true}, 4, 5},
  };
  for (const auto& c : cases) {
    ScrollStep s = Scroll(v, c.direction, c.keys, w, h);
    EXPECT_EQ(s.scrollX, c.x) << c.what;
    EXPECT_EQ(s.scrollY, c.y) << c.what;
    EXPECT_EQ(s.dx, c.x - 5) << c.what;
    EXPECT_EQ(s.dy, c.y - 5) << c.what;
  }
  // At the edge nothing moves; a map smaller than the view never scrolls.
  v.scrollX = 80;
  EXPECT_FALSE(Scroll(v, ScrollDirection::kRight, {}, w, h).moved);
  v.scrollX = 0;
  EXPECT_FALSE(Scroll(v, ScrollDirection::kRight, {true, true}, 15, h).moved);
}

// PgUp, PgDn, Home, End, Ctrl+Home, Ctrl+End and the wheel: where each takes the view, never
// past the map, and what it leaves to be drawn.
TEST(ScrollTest, PageKeysEdgesCornersAndTheWheel) {
  MapView v;
  v.geometry = ComputeViewGeometry(1, 2, true);  // 20 x 11, the wheel two cells a notch
  v.scrollX = 30;
  v.scrollY = 12;
  const int w = 100, h = 40;  // last position: 80, 29
  struct Case {
    const char* what;
    ScrollStep step;
    int x, y;
    bool redrawAll;
  } cases[] = {
      {"PgUp: a view up", Jump(v, ViewJump::kPageUp, w, h), 30, 1, true},
      {"PgDn: a view down", Jump(v, ViewJump::kPageDown, w, h), 30, 23, true},
      {"Home: the left edge", Jump(v, ViewJump::kLeftEdge, w, h), 0, 12, true},
      {"End: the right edge", Jump(v, ViewJump::kRightEdge, w, h), 80, 12, true},
      {"Ctrl+Home: the top-left corner", Jump(v, ViewJump::kTopLeft, w, h), 0, 0, true},
      {"Ctrl+End: the bottom-right corner", Jump(v, ViewJump::kBottomRight, w, h), 80, 29, true},
      {"wheel down a notch", WheelScroll(v, 0, 1, false, w, h), 30, 14, false},
      {"wheel up three notches", WheelScroll(v, 0, -3, false, w, h), 30, 6, false},
      {"Shift+wheel down: sideways", WheelScroll(v, 0, 2, true, w, h), 34, 12, false},
      {"a tilted wheel: sideways", WheelScroll(v, -1, 0, false, w, h), 28, 12, false},
      {"the wheel far up: the top", WheelScroll(v, 0, -100, false, w, h), 30, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.step.scrollX, c.x) << c.what;
    EXPECT_EQ(c.step.scrollY, c.y) << c.what;
    EXPECT_EQ(c.step.dx, c.x - 30) << c.what;
    EXPECT_EQ(c.step.dy, c.y - 12) << c.what;
    EXPECT_EQ(c.step.redrawAll, c.redrawAll) << c.what;
    if (!c.step.redrawAll) {
      // A strip as wide as the step, at the side the view moved towards.
      const CellRect& u = c.step.uncovered;
      const CellRect strip = c.step.dy != 0
                                 ? CellRect{0, c.step.dy > 0 ? 11 - c.step.dy : 0, 20, std::abs(c.step.dy)}
                                 : CellRect{c.step.dx > 0 ? 20 - c.step.dx : 0, 0, std::abs(c.step.dx), 11};
      EXPECT_EQ(u, strip) << c.what;
    }
  }
  EXPECT_EQ(WheelCells(ComputeViewGeometry(kMode640, 2, true)), 4);
  // A map smaller than the view goes nowhere; moving both ways at once draws everything.
  MapView small = v;
  small.scrollX = small.scrollY = 0;
  EXPECT_FALSE(Jump(small, ViewJump::kBottomRight, 15, 8).moved);
  EXPECT_FALSE(WheelScroll(small, 3, 3, false, 15, 8).moved);
  const ScrollStep both = ScrollTo(v, 31, 13, w, h);
  EXPECT_TRUE(both.redrawAll);
  EXPECT_EQ(both.uncovered, (CellRect{0, 0, 20, 11}));
}

TEST(ScrollTest, OnlyTheUncoveredColumnOrRowIsRedrawn) {
  MapView v;
  v.geometry = ComputeViewGeometry(kMode640, 2, true);  // 40 x 28, two cells a step
  v.scrollX = 10;
  v.scrollY = 10;
  ScrollStep s = Scroll(v, ScrollDirection::kRight, {}, 200, 100);
  EXPECT_EQ(s.dx, 2);
  EXPECT_FALSE(s.redrawAll);
  EXPECT_EQ(s.uncovered, (CellRect{38, 0, 2, 28}));
  s = Scroll(v, ScrollDirection::kLeft, {}, 200, 100);
  EXPECT_EQ(s.uncovered, (CellRect{0, 0, 2, 28}));
  s = Scroll(v, ScrollDirection::kDown, {}, 200, 100);
  EXPECT_EQ(s.uncovered, (CellRect{0, 26, 40, 2}));
  s = Scroll(v, ScrollDirection::kUp, {}, 200, 100);
  EXPECT_EQ(s.uncovered, (CellRect{0, 0, 40, 2}));
  // One cell left before the edge: the step is one cell.
  v.scrollX = 159;
  s = Scroll(v, ScrollDirection::kRight, {}, 200, 100);
  EXPECT_EQ(s.dx, 1);
  EXPECT_EQ(s.uncovered, (CellRect{39, 0, 1, 28}));
  // A whole view or more: everything is new.
  s = Scroll(v, ScrollDirection::kLeft, {true, false}, 200, 100);
  EXPECT_TRUE(s.redrawAll);
  EXPECT_EQ(s.uncovered, (CellRect{0, 0, 40, 28}));
}

TEST(ScrollTest, EditorScrollsAndKeepsTheViewInsideTheMap) {
  test::EditRig rig(100, 30);
  MapEditor& e = *rig.editor;
  e.ConfigureView(1, true);  // 20 x 11
  ScrollStep s = e.ScrollView(ScrollDirection::kRight, {true, true});
  EXPECT_EQ(s.scrollX, 80);
  EXPECT_EQ(e.view.scrollX, 80);
  e.view.scrollY = 19;  // the bottom with the status bar
  e.ConfigureView(1, false);  // 12 rows now: one row up keeps the view inside
  EXPECT_EQ(e.view.scrollY, 18);
  e.ConfigureView(kMode640, true);  // 40 x 28
  EXPECT_EQ(e.view.scrollX, 60);
  EXPECT_EQ(e.view.scrollY, 2);
}

}  // namespace
}  // namespace qor5
