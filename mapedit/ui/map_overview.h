#pragma once
// "View Map & Goto" (Alt-V) and "ReView Map & Goto" (Backspace): the whole map (or, when asked,
// the copied area) shrunk by an integer factor onto the EGA 320 x 200 screen, and a click on
// the picture scrolls the map view to that place (overview.h does the arithmetic). The
// overview runs in the EGA modes, switching to EGA 320 x 200 for its duration and back to the
// editor's mode at its end. The last overview of a whole map is kept in ordinary memory (a
// mode switch clears display memory), so ReView shows it again without drawing it.

#include <array>

#include "mapedit/core/overview.h"
#include "mapedit/ui/editor.h"
#include "shared/bytes.h"

namespace qor5 {

// The last View of a whole map: its geometry and the four planes of the screen page.
struct StoredOverview {
  bool stored = false;
  OverviewGeometry geometry;
  std::array<kit::Bytes, 4> planes;
};

// The overview: drawn anew (`review` false) or the stored one shown again (`review` true).
void MapOverview(Editor& editor, bool review, StoredOverview& store);

// Registers the two commands, sharing one stored overview for the editor's run.
void RegisterOverviewCommands(Editor& editor);

}  // namespace qor5
