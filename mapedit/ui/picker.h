#pragma once
// Scrolling list pickers: a dialog with a box of ten names and a Cancel button. A click on a
// name chooses it (it flashes first); Up and Down scroll by one name, Page Up and Page Down by
// ten; Cancel or Escape cancels. TrackList is the mouse selection in a column of rows both
// use.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/ui/ui.h"

namespace qor5 {

// Draws row `row` (from 0) of a tracked area highlighted or normally.
using RowDrawer = std::function<void(int row)>;

// One look at the left button over an area of `rows` rows of `width` cells from (col, row):
// not pressed, or pressed outside: -1 at once. Pressed inside: the row under the pointer is
// highlighted and followed while the button is held; leaving the area removes the highlight
// and gives -1; the release gives the highlighted row's number, after flashing it 5 times
// when `flash` is set.
int TrackList(Ui& ui, int col, int row, int width, int rows, const RowDrawer& highlight,
              const RowDrawer& unhighlight, bool flash);

// At most this many names are offered.
constexpr std::size_t kMaxListNames = 40;
constexpr int kPickNoFiles = -1;
constexpr int kPickCancelled = -2;

// Offers the files matching a pattern (a DOS wildcard, with a folder before the last "\" or
// "/" when given), the first 40 in name order. 0 with the folder and the chosen name in
// `result`; kPickNoFiles when nothing matches; kPickCancelled.
int PickFile(Ui& ui, std::string_view title, std::string_view pattern, std::string& result);

// Offers the first 40 names of a list the caller prepared: the chosen one's index, or
// kPickCancelled.
int PickFromList(Ui& ui, std::string_view title, const std::vector<std::string>& names);

}  // namespace qor5
