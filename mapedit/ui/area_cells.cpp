/*
 * Composes single cell images from plane values or from the copy buffer. ComposeCopyCell chooses
 * by the copy's source and hands pieces of map to ComposeAreaCell, which decides the cell's
 * picture under its own view settings. Both results lie in the screen's shared cell image, so a
 * caller uses one before asking for the next.
 */
#include "mapedit/ui/area_cells.h"

#include "mapedit/core/cellview.h"

namespace qor5 {

std::span<const std::uint8_t> ComposeAreaCell(Editor& editor, const CellValues& values, std::uint8_t shownPlanes) {
  MapEditor& edit = editor.edit();
  CellViewState state = edit.ViewState();
  state.tileSearch = false;
  // The state is a local copy, so the editor's own plane visibility stays as it was. A mask of 5
  // shows background and info and hides the foreground.
  for (int p = 0; p < kPlaneCount; ++p) state.planes.visible[static_cast<std::size_t>(p)] = (shownPlanes >> p) & 1;
  CellPicture picture = DecideCell(values, state);
  // The dump and the overview show the cells as composed, without numbers printed over them.
  picture.marker.clear();
  const int t = state.tiles.tileSize;
  CellComposer& cells = editor.ui.screen.cells();
  cells.Compose(picture, t);
  return cells.Image(t);
}

std::span<const std::uint8_t> ComposeCopyCell(Editor& editor, const CopyBuffer& copy, int column, int row) {
  MapEditor& edit = editor.edit();
  const TileNumbering tiles = edit.Tiles();
  Screen& screen = editor.ui.screen;
  switch (copy.source) {
    case CopySource::kMap: {
      const int x = copy.rect.x + column, y = copy.rect.y + row;
      return ComposeAreaCell(editor, {copy.At(kBackground, x, y), copy.At(kForeground, x, y), copy.At(kInfo, x, y)},
                             copy.planeMask);
    }
    case CopySource::kTiles: {
      const int tile = copy.TileAt(column, row, tiles);
      if (tile < 0)
        screen.ComposeFill(0, 0, 0, tiles.tileSize);  // past the last tile: black
      else
        screen.ComposeCell(tile, 0, 0, tiles.tileSize);
      break;
    }
    case CopySource::kMaskedTiles:
      // A negative tile number becomes masked tile 0 here.
      screen.ComposeFill(edit.backgroundColour, std::max(copy.TileAt(column, row, tiles), 0), 0, tiles.tileSize);
      break;
  }
  return screen.cellImage(tiles.tileSize);
}

}  // namespace qor5
