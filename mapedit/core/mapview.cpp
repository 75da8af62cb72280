/*
 * Works out how a tile map is laid out on the screen and how it moves there. ComputeViewGeometry
 * turns the video mode and tile size into a view size in cells, and CellUnderMouse and Scroll read
 * that geometry from the MapView they are given. Scroll leaves the view as it is and returns the
 * new position with the strip to redraw, so the caller has to store the position itself.
 */
#include "mapedit/core/mapview.h"

#include <algorithm>
#include <cstdlib>

namespace qor5 {

ViewGeometry ComputeViewGeometry(int videoMode, int tileSize, bool statusBarShown) {
  ViewGeometry g;
  g.tileSize = std::clamp(tileSize, 1, 3);
  int shift = g.tileSize - 1;
  g.cellPixels = 8 << shift;
  g.wide = videoMode == kMode640;
  if (g.wide) {
    g.columns = 80 >> shift;
    g.rows = 57 >> shift;
    g.statusRow = g.tileSize == 3 ? 56 : g.tileSize == 2 ? 57 : 58;
    g.textColumns = 80;
  } else {
    g.columns = 40 >> shift;
    g.rows = 22 >> shift;
    // In these modes the bar starts exactly where the view ends: 8 + 22 x 8 and 8 + 11 x 16 are
    // both 8 x 23, and 8 + 5 x 32 is 8 x 21.
    g.statusRow = g.tileSize == 3 ? 21 : 23;
    g.textColumns = 40;
  }
  if (!statusBarShown) {
    // Row 100 puts the bar's top at pixel 800, past the 480 lines of mode 2, so CellUnderMouse
    // finds no status bar there.
    g.statusRow = 100;
    g.rows += g.tileSize == 1 ? 2 : g.tileSize == 2 ? 1 : 0;
  }
  return g;
}

void MapView::ClampScroll(int mapWidth, int mapHeight) {
  // The inner max keeps the upper bound from going negative; std::clamp needs its bounds in order.
  scrollX = std::clamp(scrollX, 0, std::max(0, mapWidth - geometry.columns));
  scrollY = std::clamp(scrollY, 0, std::max(0, mapHeight - geometry.rows));
}

MouseCell CellUnderMouse(const MapView& view, int mouseX, int mouseY, int mapWidth, int mapHeight) {
  const ViewGeometry& g = view.geometry;
  MouseCell m;
  int statusTop = 8 * g.statusRow;
  if (mouseY < kMenuBarPixels) {
    m.place = MousePlace::kMenuBar;
    return m;
  }
  if (mouseY >= statusTop) {
    m.place = mouseY < statusTop + 16 ? MousePlace::kStatusBar : MousePlace::kElsewhere;
    return m;
  }
  // tileSize + 2 is the base-2 logarithm of cellPixels. With 16-pixel tiles and scrollX 10, x = 50
  // gives 50 >> 4 = 3, hence map column 13.
  int shift = g.tileSize + 2;
  int column = mouseX >> shift, row = (mouseY - kMenuBarPixels) >> shift;
  // Below or right of the drawn view (a hidden status bar leaves such room) is not the map.
  if (mouseX < 0 || column >= g.columns || row >= g.rows) return m;
  m.cell = CellPoint{column + view.scrollX, row + view.scrollY};
  m.place = m.cell.x < mapWidth && m.cell.y < mapHeight ? MousePlace::kMapCell : MousePlace::kOutsideMap;
  return m;
}

int StatusBarTab(int mouseX, bool maskedTiles) {
  if (mouseX < 0) return 0;
  if (mouseX <= 55) return 1;
  if (!maskedTiles) return 0;
  if (mouseX <= 111) return 2;
  if (mouseX <= 159) return 3;
  return 0;
}

ScrollStep Scroll(const MapView& view, ScrollDirection direction, ScrollKeys keys, int mapWidth, int mapHeight) {
  const ViewGeometry& g = view.geometry;
  bool horizontal = direction == ScrollDirection::kLeft || direction == ScrollDirection::kRight;
  int sign = direction == ScrollDirection::kRight || direction == ScrollDirection::kDown ? 1 : -1;
  int viewSize = horizontal ? g.columns : g.rows;
  int mapSize = horizontal ? mapWidth : mapHeight;
  int from = horizontal ? view.scrollX : view.scrollY;
  int last = std::max(0, mapSize - viewSize);
  int to;
  if (keys.ctrl && keys.alt)
    to = sign > 0 ? last : 0;
  else
    to = from + sign * (keys.ctrl ? viewSize : g.wide ? 2 : 1);
  // The clamp can shorten a step or, if the old position lies past `last`, reverse it. The code
  // below therefore works from `moved`, not from the requested direction.
  to = std::clamp(to, 0, last);

  ScrollStep step;
  step.scrollX = horizontal ? to : view.scrollX;
  step.scrollY = horizontal ? view.scrollY : to;
  int moved = to - from;
  step.dx = horizontal ? moved : 0;
  step.dy = horizontal ? 0 : moved;
  step.moved = moved != 0;
  if (!step.moved) return step;
  int distance = std::abs(moved);
  if (distance >= viewSize) {
    step.redrawAll = true;
    step.uncovered = CellRect{0, 0, g.columns, g.rows};
  } else if (horizontal) {
    // A move of 2 in a 40-column view uncovers columns 38 and 39 going right, 0 and 1 going left.
    step.uncovered = CellRect{moved > 0 ? g.columns - distance : 0, 0, distance, g.rows};
  } else {
    step.uncovered = CellRect{0, moved > 0 ? g.rows - distance : 0, g.columns, distance};
  }
  return step;
}

}  // namespace qor5
