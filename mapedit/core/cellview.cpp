/*
 * Works out what a map cell and the status bar show, as plain values and texts. DecideCell is the
 * centre: it turns a cell's three plane values into tile numbers and uses TileSearchMatch and
 * MarkerText for the text on top. Foreground and info values are moved up by the tile count N to
 * share one numbering with the selection, while background values are used as they are. The
 * functions keep no state between calls.
 */
#include "mapedit/core/cellview.h"

#include <cstdio>

namespace qor5 {

CellPicture DecideCell(const CellValues& values, const CellViewState& state) {
  CellPicture picture;
  const int n = state.tiles.tiles;
  // A plane must be both switched visible and present in the map: with mapPlanes 5 (binary 101),
  // plane 1 stays hidden whatever its switch says.
  auto shown = [&](int plane) {
    return state.planes.visible[static_cast<std::size_t>(plane)] && ((state.mapPlanes >> plane) & 1);
  };
  if (shown(kBackground)) {
    picture.background = values[kBackground];
  } else {
    picture.background = -state.backgroundColour;
    picture.backgroundHidden = true;
  }
  if (shown(kForeground) && values[kForeground] != 0) picture.foreground = n + values[kForeground];
  const int limit = state.tiles.IconLimit();
  const std::uint16_t info = values[kInfo];
  // With N = 1000 and a limit of 1018, info value 18 becomes icon 1018, while 19 gets no icon and
  // is left to the marker below.
  if (shown(kInfo) && info != 0 && n + info <= limit) picture.info = n + info;

  // A cell has one marker, and in search mode it belongs to the search: info values above the
  // limit then go without their number. The range test on the plane guards the array accesses
  // after it, so a search plane of -1 marks nothing.
  if (state.tileSearch) {
    int plane = state.searchPlane;
    if (plane >= 0 && plane < kPlaneCount && shown(plane) &&
        TileSearchMatch(plane, values[static_cast<std::size_t>(plane)], state.selection, state.tiles))
      picture.marker = MarkerText(values[static_cast<std::size_t>(plane)], state.tiles.tileSize);
  } else if (shown(kInfo) && info != 0 && n + info > limit) {
    picture.marker = MarkerText(info, state.tiles.tileSize);
  }
  return picture;
}

bool TileSearchMatch(int plane, std::uint16_t value, const EditSelection& selection, const TileNumbering& tiles) {
  switch (plane) {
    case kBackground:
      return value == selection.b;
    case kForeground:
      return value + tiles.tiles == selection.f;
    case kInfo:
      return value + tiles.tiles == selection.i;
    default:
      return false;
  }
}

std::string MarkerText(std::uint16_t value, int tileSize) {
  // The longest texts, "12\n34" and "$1234", take six bytes with the ending zero.
  char text[8];
  if (tileSize == 1) return "#";
  if (tileSize == 2)
    std::snprintf(text, sizeof text, "%02X\n%02X", static_cast<unsigned>(value >> 8), static_cast<unsigned>(value & 0xFF));
  else
    std::snprintf(text, sizeof text, "$%04X", static_cast<unsigned>(value));
  return text;
}

IconBounds IconBoundsOf(const TileNumbering& tiles) { return IconBounds{tiles.tiles, tiles.IconLimit()}; }

std::string_view ModeText(EditMode mode) {
  switch (mode) {
    case EditMode::kCopy:
      return "Copy Mode\nESC to exit";
    case EditMode::kTileSearch:
      return "Tile Search Mode\nESC to exit";
    case EditMode::kBlockFill:
      return "Block Fill Mode\nESC to exit";
    case EditMode::kPaste:
      return "Paste Mode\nESC to exit";
    case EditMode::kFloodFill:
      return "Flood Fill Mode\nESC to exit";
    case EditMode::kNone:
      break;
  }
  return "";
}

// Letters are blanked, not removed, so each keeps its column: with the foreground inactive the
// result is "B I".
std::string ActivePlaneLetters(const PlaneSwitches& planes) {
  std::string s = "BFI";
  for (std::size_t p = 0; p < kPlaneCount; ++p)
    if (!planes.active[p]) s[p] = ' ';
  return s;
}

std::string VisiblePlaneLetters(const PlaneSwitches& planes) {
  std::string s = "bfi";
  for (std::size_t p = 0; p < kPlaneCount; ++p)
    if (!planes.visible[p]) s[p] = ' ';
  return s;
}

int StatusInfoTile(const EditSelection& selection, const TileNumbering& tiles) {
  return selection.i > tiles.IconLimit() ? tiles.tiles : selection.i;
}

}  // namespace qor5
