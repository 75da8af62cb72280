/*
 * Places entry fields by adding each field's cell offsets to the left and top of the dialog's text
 * area, so drawing, hit testing and typing all work on the same line of cells.
 */
#include "mapedit/ui/fields.h"

#include <algorithm>

#include "mapedit/ui/dialog.h"
#include "mapedit/ui/entry.h"

namespace qor5 {

void DrawFieldFrame(Ui& ui, int left, int top, const EntryField& field) {
  DrawBox(ui, left + field.col - 1, top + field.row - 1, field.width + 1, 2, button_style::kFrame);
}

void DrawFieldText(Ui& ui, int left, int top, const EntryField& field, std::string_view text) {
  std::string shown(text.substr(0, static_cast<std::size_t>(field.width)));
  // Padding to the full width wipes what a longer earlier value left on the line.
  shown.resize(static_cast<std::size_t>(field.width), ' ');
  ui.screen.PrintAt(left + field.col, top + field.row, shown);
}

bool PointerOnField(Ui& ui, int left, int top, const EntryField& field) {
  int x = 0, y = 0;
  ui.mouse.MousePosition(x, y);
  // The mouse position is in pixels and a cell is 8 pixels wide and high, so x = 17 is column 2.
  const int col = x / 8, row = y / 8;
  return row == top + field.row && col >= left + field.col && col < left + field.col + field.width;
}

bool EditField(Ui& ui, int left, int top, const EntryField& field, int maxLength, std::string& typed) {
  DrawFieldText(ui, left, top, field, "");
  Screen& s = ui.screen;
  s.TextCol = s.TextLeftMargin = left + field.col;
  s.TextRow = top + field.row;
  return InputString(ui, typed, std::min(maxLength, field.width - 1));
}

}  // namespace qor5
