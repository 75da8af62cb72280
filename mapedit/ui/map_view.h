#pragma once
// What the map view draws besides whole views and single cells: the move of the screen
// contents for a scroll step (only the uncovered column or row is drawn afresh), cell
// rectangles, and the paste preview that follows the mouse in paste mode.

#include "mapedit/core/editor.h"
#include "mapedit/ui/editor.h"

namespace qor5 {

// Moves what the view shows by the step (the step's scroll position is already the view's)
// and draws the cells it uncovered; a step of a whole view or more draws the view.
void ScrollMapView(Editor& editor, const ScrollStep& step);

// Draws the cells of a rectangle of the map that lie in the view.
void DrawMapRect(Editor& editor, const CellRect& rect);

// The paste preview: the cells a paste at the cell under the mouse would give, drawn over the
// view. Moving it redraws the cells it leaves from the map and draws those it covers.
class PastePreviewer {
 public:
  // Shows the preview for a paste at the mouse's map cell (moved there from where it was).
  void ShowAt(Editor& editor, CellPoint mouseCell);
  // Draws the preview again where it is (the map, the grid or the paste options changed).
  void Refresh(Editor& editor);
  // Takes the preview away: its cells show the map again.
  void Remove(Editor& editor);
  bool shown() const { return shown_; }
  const CellRect& area() const { return area_; }

 private:
  // False when the view was drawn whole since the preview was drawn: it is gone already.
  bool StillOnScreen(const Editor& editor) const;
  void Draw(Editor& editor, const PastePreview& preview);

  bool shown_ = false;
  CellPoint mouseCell_;
  CellRect area_;  // the map cells the preview covers
  std::uint64_t drawnWithView_ = 0;
};

}  // namespace qor5
