#pragma once
// Entry fields inside dialogs: a line of cells in a button-style frame, relative to the
// dialog's text area, that shows a value and takes a new one at the text cursor.

#include <string>
#include <string_view>

#include "mapedit/ui/ui.h"

namespace qor5 {

struct EntryField {
  int col = 0, row = 0;  // the first cell of the line, relative to the text area
  int width = 0;         // cells inside the frame (an entry takes one less, for the cursor)
};

// Draws the frame around the field (once is enough) and its text, padded with blanks.
void DrawFieldFrame(Ui& ui, int left, int top, const EntryField& field);
void DrawFieldText(Ui& ui, int left, int top, const EntryField& field, std::string_view text);
// Whether the mouse pointer is on the field's line.
bool PointerOnField(Ui& ui, int left, int top, const EntryField& field);
// Blanks the field and reads up to `maxLength` characters into `typed` there: true on Enter,
// false on Escape. The caller shows the field's value again afterwards.
bool EditField(Ui& ui, int left, int top, const EntryField& field, int maxLength, std::string& typed);

}  // namespace qor5
