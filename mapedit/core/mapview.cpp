/*
 * Works out the map view's sizes and turns mouse positions and scroll requests into cells and
 * steps, by arithmetic alone. ComputeViewGeometry supplies the columns and rows that the rest
 * clamps by. Arrow keys, jumps and the wheel compute a target that may lie outside the map and
 * hand it to ScrollTo, which clamps it and finds what must be drawn. The view comes in as const
 * there, so the caller has to store the returned position itself.
 */
#include "mapedit/core/mapview.h"

#include <algorithm>
#include <cstdlib>

namespace qor5 {

// A tile size outside 1..3 is clamped rather than refused. Each size up halves the cell counts,
// rounding down: in mode 2 with tile size 2 the shift is 1, giving 16-pixel cells, 40 columns and
// 28 rows.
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
    g.statusRow = g.tileSize == 3 ? 21 : 23;
    g.textColumns = 40;
  }
  if (!statusBarShown) {
    g.statusRow = 100;
    g.rows += g.tileSize == 1 ? 2 : g.tileSize == 2 ? 1 : 0;
  }
  return g;
}

// The inner max keeps the upper bound at 0 when the map is smaller than the view; std::clamp
// requires that its upper bound is not below its lower one.
void MapView::ClampScroll(int mapWidth, int mapHeight) {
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
  // The shift is the power of two of the cell size: 3, 4 or 5 for 8, 16 or 32 pixels. With tile
  // size 2, y = 40 gives (40 - 8) >> 4 = view row 2.
  int shift = g.tileSize + 2;
  int column = mouseX >> shift, row = (mouseY - kMenuBarPixels) >> shift;
  // Below or right of the drawn view (a hidden status bar leaves such room) is not the map.
  if (mouseX < 0 || column >= g.columns || row >= g.rows) return m;
  // The cell is filled in before the map's edge is tested, so a position past the edge still
  // reports its coordinates.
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

// Alt counts only together with Ctrl; alone it leaves the plain arrow step.
ScrollStep Scroll(const MapView& view, ScrollDirection direction, ScrollKeys keys, int mapWidth, int mapHeight) {
  const ViewGeometry& g = view.geometry;
  bool horizontal = direction == ScrollDirection::kLeft || direction == ScrollDirection::kRight;
  int sign = direction == ScrollDirection::kRight || direction == ScrollDirection::kDown ? 1 : -1;
  int viewSize = horizontal ? g.columns : g.rows;
  int mapSize = horizontal ? mapWidth : mapHeight;
  int from = horizontal ? view.scrollX : view.scrollY;
  int to;
  if (keys.ctrl && keys.alt)
    to = sign > 0 ? std::max(0, mapSize - viewSize) : 0;
  else
    to = from + sign * (keys.ctrl ? viewSize : g.wide ? 2 : 1);
  return horizontal ? ScrollTo(view, to, view.scrollY, mapWidth, mapHeight)
                    : ScrollTo(view, view.scrollX, to, mapWidth, mapHeight);
}

ScrollStep ScrollTo(const MapView& view, int scrollX, int scrollY, int mapWidth, int mapHeight) {
  const ViewGeometry& g = view.geometry;
  ScrollStep step;
  step.scrollX = std::clamp(scrollX, 0, std::max(0, mapWidth - g.columns));
  step.scrollY = std::clamp(scrollY, 0, std::max(0, mapHeight - g.rows));
  step.dx = step.scrollX - view.scrollX;
  step.dy = step.scrollY - view.scrollY;
  step.moved = step.dx != 0 || step.dy != 0;
  if (!step.moved) return step;
  const int across = std::abs(step.dx), down = std::abs(step.dy);
  // A diagonal move uncovers an L-shaped area, which a single rectangle cannot describe, so it
  // redraws the whole view.
  if ((across != 0 && down != 0) || across >= g.columns || down >= g.rows) {
    step.redrawAll = true;
    step.uncovered = CellRect{0, 0, g.columns, g.rows};
  } else if (across != 0) {
    // With 40 columns, dx = 3 uncovers columns 37..39 and dx = -3 uncovers columns 0..2.
    step.uncovered = CellRect{step.dx > 0 ? g.columns - across : 0, 0, across, g.rows};
  } else {
    step.uncovered = CellRect{0, step.dy > 0 ? g.rows - down : 0, g.columns, down};
  }
  return step;
}

ScrollStep Jump(const MapView& view, ViewJump jump, int mapWidth, int mapHeight) {
  const int rows = view.geometry.rows;
  switch (jump) {
    case ViewJump::kPageUp: return ScrollTo(view, view.scrollX, view.scrollY - rows, mapWidth, mapHeight);
    case ViewJump::kPageDown: return ScrollTo(view, view.scrollX, view.scrollY + rows, mapWidth, mapHeight);
    case ViewJump::kLeftEdge: return ScrollTo(view, 0, view.scrollY, mapWidth, mapHeight);
    // The map's width is past the last valid position on purpose: ScrollTo brings it back, so 100
    // cells in a 40-column view give 60.
    case ViewJump::kRightEdge: return ScrollTo(view, mapWidth, view.scrollY, mapWidth, mapHeight);
    case ViewJump::kTopLeft: return ScrollTo(view, 0, 0, mapWidth, mapHeight);
    case ViewJump::kBottomRight: return ScrollTo(view, mapWidth, mapHeight, mapWidth, mapHeight);
  }
  return ScrollTo(view, view.scrollX, view.scrollY, mapWidth, mapHeight);
}

int WheelCells(const ViewGeometry& geometry) { return geometry.wide ? 4 : 2; }

ScrollStep WheelScroll(const MapView& view, int right, int down, bool sideways, int mapWidth, int mapHeight) {
  if (sideways) {
    right += down;
    down = 0;
  }
  const int cells = WheelCells(view.geometry);
  return ScrollTo(view, view.scrollX + right * cells, view.scrollY + down * cells, mapWidth, mapHeight);
}

}  // namespace qor5
