/*
 * Lets the user choose a name from a scrolling list with the mouse. PickFile gathers file names
 * and PickFromList takes given ones; both hand them to PickName, which draws the dialog and polls
 * until a name or Cancel is chosen. PickName uses TrackList for the names and again for the Cancel
 * button, treated as a list of one row. TrackList blocks only while the left button is down on its
 * rows.
 */
#include "mapedit/ui/picker.h"

#include <algorithm>

#include "mapedit/ui/dialog.h"
#include "shared/files.h"

namespace qor5 {
namespace {

constexpr int kShownNames = 10;
constexpr int kNameWidth = 12;

// The list dialog over `names` (at most 40): the chosen index or kPickCancelled. The box is
// 22 cells wide, wider when the title needs it, so a long title stays inside the frame.
int PickName(Ui& ui, std::string_view title, const std::vector<std::string>& names) {
  int width = 22;
  // Measures each line of the title. The clamp turns "not found" into the title's end, and the
  // step past it then ends the loop.
  for (std::size_t at = 0; at <= title.size();) {
    std::size_t end = std::min(title.find('\n', at), title.size());
    width = std::max(width, static_cast<int>(end - at));
    at = end + 1;
  }
  DialogTemplate dialog{std::string(title), width, 14, {{"Cancel", 15, 3, button_style::kFrame}}, {}};
  DrawDialog(ui, dialog, true);
  const int left = DialogLeft(ui, dialog), top = DialogTop(ui, dialog);
  DrawBox(ui, left, top + 2, 13, 11, button_style::kFrame);
  const int count = static_cast<int>(std::min(names.size(), kMaxListNames));
  int first = 0;
  // Worked out on each call because scrolling changes first. An empty list gives 0 rows, so only
  // Cancel or Escape can end the dialog.
  auto shown = [&] { return std::min(kShownNames, count - first); };
  auto drawRow = [&](int r, bool inverse) {
    std::string name = names[static_cast<std::size_t>(first + r)];
    name.resize(kNameWidth, ' ');
    ui.screen.PrintAt(left + 1, top + 3 + r, name, inverse);
  };
  auto drawList = [&] {
    for (int r = 0; r < kShownNames; ++r) {
      if (r < shown())
        drawRow(r, false);
      else
        ui.screen.PrintAt(left + 1, top + 3 + r, std::string(kNameWidth, ' '), false);
    }
  };
  const DialogButton& cancel = dialog.buttons.front();
  auto drawCancel = [&](bool inverse) { ui.screen.PrintAt(left + cancel.col, top + cancel.row, cancel.text, inverse); };
  drawList();
  Keyboard& keys = ui.keyboard;
  for (;;) {
    ui.machine.Idle();
    int row = TrackList(
        ui, left + 1, top + 3, kNameWidth, shown(), [&](int r) { drawRow(r, true); }, [&](int r) { drawRow(r, false); },
        true);
    if (row >= 0) {
      ui.screen.RestoreBackground();
      return first + row;
    }
    int onCancel = TrackList(
        ui, left + cancel.col, top + cancel.row, static_cast<int>(cancel.text.size()), 1,
        [&](int) { drawCancel(true); }, [&](int) { drawCancel(false); }, true);
    if (onCancel == 0 || keys.KeyDown(scan::kEsc)) {
      ui.screen.RestoreBackground();
      // Waits until Escape is up and empties the queue, so the same key press does not reach
      // whatever reads keys next.
      keys.WaitRelease(scan::kEsc);
      keys.ClearKeys();
      return kPickCancelled;
    }
    struct Move {
      std::uint8_t key;
      int to;
    };
    // Each target is clamped to the list: with 25 names, Page Down goes from 0 to 10 and then 15,
    // and Down stops at 15 too. With 10 names or fewer, first stays 0.
    const Move moves[] = {
        {scan::kUp, std::max(0, first - 1)},
        {scan::kDown, count - first > kShownNames ? first + 1 : first},
        {scan::kPageUp, std::max(0, first - kShownNames)},
        {scan::kPageDown, std::max(0, std::min(first + kShownNames, count - kShownNames))},
    };
    for (const Move& m : moves) {
      if (!keys.KeyDown(m.key)) continue;
      first = m.to;
      // One press moves one step, however long the key is held; the list is redrawn after the
      // release.
      keys.WaitRelease(m.key);
      drawList();
      break;
    }
  }
}

}  // namespace

int TrackList(Ui& ui, int col, int row, int width, int rows, const RowDrawer& highlight,
              const RowDrawer& unhighlight, bool flash) {
  Mouse& mouse = ui.mouse;
  auto rowUnder = [&](int& r) {
    int x = 0, y = 0;
    mouse.MousePosition(x, y);
    int c = x / 8;
    r = y / 8 - row;
    return c >= col && c < col + width && r >= 0 && r < rows;
  };
  // Tests whether the button is down, not whether it was just pressed, so a drag that starts
  // elsewhere and enters the rows counts too.
  if (!(mouse.MouseButtons() & 1)) return -1;
  int highlighted = 0;
  if (!rowUnder(highlighted)) return -1;
  highlight(highlighted);
  for (;;) {
    ui.machine.Idle();
    if (!(mouse.MouseButtons() & 1)) {
      // The flash ends with the row unhighlighted; without it the row is left highlighted for the
      // caller.
      if (flash) {
        for (int i = 0; i < 5; ++i) {
          highlight(highlighted);
          ui.screen.WaitRetrace(3);
          unhighlight(highlighted);
          ui.screen.WaitRetrace(3);
        }
      }
      return highlighted;
    }
    int r = 0;
    // Leaving the rows gives up the choice, but coming back with the button still down starts
    // again at the caller's next call.
    if (!rowUnder(r)) {
      unhighlight(highlighted);
      return -1;
    }
    if (r != highlighted) {
      unhighlight(highlighted);
      highlighted = r;
      highlight(highlighted);
    }
  }
}

int PickFile(Ui& ui, std::string_view title, std::string_view pattern, std::string& result) {
  std::size_t split = pattern.find_last_of("\\/");
  std::string folder = split == std::string_view::npos ? std::string() : std::string(pattern.substr(0, split + 1));
  std::string mask(split == std::string_view::npos ? pattern : pattern.substr(split + 1));
  std::vector<std::string> names = kit::FindFiles(folder, mask);
  if (names.empty()) return kPickNoFiles;
  if (names.size() > kMaxListNames) names.resize(kMaxListNames);
  int chosen = PickName(ui, title, names);
  if (chosen < 0) return kPickCancelled;
  result = folder + names[static_cast<std::size_t>(chosen)];
  return 0;
}

int PickFromList(Ui& ui, std::string_view title, const std::vector<std::string>& names) {
  return PickName(ui, title, names);
}

}  // namespace qor5
