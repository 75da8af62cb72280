#pragma once
// The map view's geometry: how many cells fit in each video mode and tile size, where the
// status bar sits, which cell lies under the mouse, and how the arrow keys scroll (with the
// column or row each step uncovers, so that only those are drawn).

#include "mapedit/core/copybuffer.h"
#include "mapedit/core/editstate.h"

namespace qor5 {

// Video modes 0, 1, 3 are 320 pixels wide; mode 2 is 640 x 480.
inline constexpr int kMode640 = 2;
inline constexpr int kMenuBarPixels = 8;

struct ViewGeometry {
  int columns = 0, rows = 0;  // view size in cells
  int statusRow = 0;          // text row of the status bar (100 = hidden, off the screen)
  int textColumns = 0;        // 40 or 80
  int cellPixels = 8;         // 8, 16, 32
  int tileSize = 1;
  bool wide = false;  // the 640 x 480 mode
};

// 320-pixel modes: 40 >> (t-1) columns, 22 >> (t-1) rows, status bar at text row 21 for
// 32x32 tiles, else 23. 640 x 480: 80 >> (t-1) columns, 57 >> (t-1) rows, status bar at row
// 56, 57, 58 (32x32, 16x16, 8x8). A hidden status bar goes to row 100 and gives the view 2
// more rows with 8x8 tiles, 1 more with 16x16.
ViewGeometry ComputeViewGeometry(int videoMode, int tileSize, bool statusBarShown);

// The view: its geometry and the scroll position (first visible column and row).
struct MapView {
  ViewGeometry geometry;
  int scrollX = 0, scrollY = 0;

  ViewWindow Window() const { return ViewWindow{scrollX, scrollY, geometry.columns, geometry.rows}; }
  // Keeps the visible area inside the map (0,0 for a map smaller than the view).
  void ClampScroll(int mapWidth, int mapHeight);
  // Pixel position of a map cell on the screen: x in columns of 8 pixels, y in pixels.
  int ScreenColumn8(int cellX) const { return (cellX - scrollX) * geometry.cellPixels / 8; }
  int ScreenY(int cellY) const { return kMenuBarPixels + (cellY - scrollY) * geometry.cellPixels; }
};

enum class MousePlace {
  kMenuBar,     // above the view
  kMapCell,     // a cell of the map
  kOutsideMap,  // over the view but past the map's edge (a short beep)
  kStatusBar,   // the two status rows
  kElsewhere,   // any other part of the screen
};
struct MouseCell {
  MousePlace place = MousePlace::kElsewhere;
  CellPoint cell;  // for kMapCell and kOutsideMap
};
// Positions with y >= 8 and y < 8 x status row, inside the drawn view, are over the view;
// the cell is (x >> (t + 2)) + scroll x, ((y - 8) >> (t + 2)) + scroll y.
MouseCell CellUnderMouse(const MapView& view, int mouseX, int mouseY, int mapWidth, int mapHeight);

// The tab a left click on the status bar opens: 1 Tiles (x <= 55), 2 Masked (56..111),
// 3 Icons (112..159); the last two only with masked tiles; 0 none.
int StatusBarTab(int mouseX, bool maskedTiles);

enum class ScrollDirection { kUp, kRight, kDown, kLeft };
struct ScrollKeys {
  bool ctrl = false, alt = false;
};

// One arrow-key scroll step: one cell (two in 640 x 480), a whole view with Ctrl, straight to
// the map edge with Ctrl and Alt; never past the map.
struct ScrollStep {
  int scrollX = 0, scrollY = 0;  // the new position
  int dx = 0, dy = 0;            // cells moved
  bool moved = false;
  bool redrawAll = false;  // moved by a view or more: nothing on the screen can be kept
  // The view cells (0,0 = top-left of the view) the moved screen does not cover; only these
  // are drawn after the screen contents are moved by (-dx, -dy) cells.
  CellRect uncovered;
};
ScrollStep Scroll(const MapView& view, ScrollDirection direction, ScrollKeys keys, int mapWidth, int mapHeight);

// The step to a scroll position (kept inside the map), with what it uncovers: a strip when the
// view moved less than its size along one axis, else the whole view.
ScrollStep ScrollTo(const MapView& view, int scrollX, int scrollY, int mapWidth, int mapHeight);

// The moves of the view beyond the arrow keys: a view up or down (PgUp, PgDn), to the map's left
// or right edge (Home, End), to its top-left or bottom-right corner (Ctrl+Home, Ctrl+End).
enum class ViewJump { kPageUp, kPageDown, kLeftEdge, kRightEdge, kTopLeft, kBottomRight };
ScrollStep Jump(const MapView& view, ViewJump jump, int mapWidth, int mapHeight);

// Cells a notch of the mouse wheel scrolls: two arrow steps.
int WheelCells(const ViewGeometry& geometry);
// The wheel turned `down` notches (towards the user; negative: away) and `right` notches
// sideways: the view scrolls down and right by so many WheelCells; `sideways` (Shift held)
// turns the up-and-down wheel into a sideways one.
ScrollStep WheelScroll(const MapView& view, int right, int down, bool sideways, int mapWidth, int mapHeight);

}  // namespace qor5
