/*
 * Keeps the map view's picture in step with scrolling and pasting while redrawing as few cells as
 * possible. ScrollMapView shifts pixels and hands the uncovered strip to DrawMapRect, which the
 * paste previewer also uses to bring map cells back. The previewer remembers its area and the
 * editor's view drawing count, and a changed count means that its picture has been overwritten.
 */
#include "mapedit/ui/map_view.h"

#include <cstdlib>

namespace qor5 {

void ScrollMapView(Editor& editor, const ScrollStep& step) {
  if (!step.moved) return;
  if (step.redrawAll) {
    editor.DrawMapView();
    return;
  }
  MapEditor& e = editor.edit();
  const ViewGeometry& g = e.view.geometry;
  // Horizontal measures are in units of 8 pixels, vertical ones in pixels. With 16-pixel cells, 20
  // columns and dx = 1, a width of 19 * 2 = 38 units moves from column 2 to column 0.
  const int cell8 = g.cellPixels / 8;
  const int dx = std::abs(step.dx), dy = std::abs(step.dy);
  // The part of the view that stays visible moves by the step: left when the view moved
  // right, up when it moved down, and the other way round.
  const int width = (g.columns - dx) * cell8, height = (g.rows - dy) * g.cellPixels;
  const int fromColumn = step.dx > 0 ? dx * cell8 : 0, toColumn = step.dx < 0 ? dx * cell8 : 0;
  const int fromRow = kMenuBarPixels + (step.dy > 0 ? dy * g.cellPixels : 0);
  const int toRow = kMenuBarPixels + (step.dy < 0 ? dy * g.cellPixels : 0);
  editor.ui.screen.ScrollArea(fromColumn, fromRow, width, height, toColumn, toRow);
  const CellRect& u = step.uncovered;
  // The uncovered rectangle is relative to the view, so the scroll position turns it into map
  // cells. It is drawn after the move, which would otherwise shift the fresh cells as well.
  DrawMapRect(editor, CellRect{e.view.scrollX + u.x, e.view.scrollY + u.y, u.width, u.height});
}

void DrawMapRect(Editor& editor, const CellRect& rect) {
  MapEditor& e = editor.edit();
  const CellRect shown = rect.Intersect(e.view.Window().Rect());
  if (shown.Empty()) return;
  const CellViewState state = e.ViewState();
  for (int y = shown.y; y < shown.Bottom(); ++y)
    for (int x = shown.x; x < shown.Right(); ++x) {
      if (InsideMap(e.map(), x, y))
        editor.DrawCellPicture(x, y, DecideCell(ValuesAt(e.map(), x, y), state));
      else
        editor.DrawMapCell(x, y);
    }
}

bool PastePreviewer::StillOnScreen(const Editor& editor) const {
  return shown_ && drawnWithView_ == editor.mapViewDrawn();
}

void PastePreviewer::Draw(Editor& editor, const PastePreview& preview) {
  MapEditor& e = editor.edit();
  const CellViewState state = e.ViewState();
  for (const PreviewCell& c : preview.cells) editor.DrawCellPicture(c.x, c.y, DecideCell(c.values, state));
  area_ = preview.area;
  shown_ = true;
  drawnWithView_ = editor.mapViewDrawn();
}

void PastePreviewer::ShowAt(Editor& editor, CellPoint mouseCell) {
  // A map change under an unmoved mouse does not get past this test; Refresh handles that case.
  if (StillOnScreen(editor) && mouseCell == mouseCell_) return;
  MapEditor& e = editor.edit();
  const PastePreview preview = e.PreviewFor(mouseCell);
  if (StillOnScreen(editor)) {
    // Only the cells the preview leaves show the map again; the others are drawn over.
    const CellRect keep = area_.Intersect(preview.area);
    for (int y = area_.y; y < area_.Bottom(); ++y)
      for (int x = area_.x; x < area_.Right(); ++x)
        if (!keep.Contains(x, y)) editor.DrawMapCell(x, y);
  }
  mouseCell_ = mouseCell;
  Draw(editor, preview);
}

void PastePreviewer::Refresh(Editor& editor) {
  if (!shown_) return;
  // The old area goes back to the map first, since the new preview may cover fewer cells.
  if (StillOnScreen(editor)) DrawMapRect(editor, area_);
  Draw(editor, editor.edit().PreviewFor(mouseCell_));
}

void PastePreviewer::Remove(Editor& editor) {
  if (StillOnScreen(editor)) DrawMapRect(editor, area_);
  shown_ = false;
  area_ = CellRect{};
}

}  // namespace qor5
