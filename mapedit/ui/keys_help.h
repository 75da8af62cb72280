#pragma once
// The help screen of F1: every key and mouse action of the map view and every hot key of the
// menus, as the editor's own tables have them (the idle handler's keys, the mouse's actions,
// the keys of their own and the items of the installed menu bar), so it can never tell of a
// key the editor does not have. A page over the whole screen: Up, Down, PgUp, PgDn, Home, End
// and the wheel scroll it, Escape (or F1 again) closes it and the editor's screen comes back.

#include <string>
#include <vector>

#include "mapedit/ui/editor.h"

namespace qor5 {

// The lines of the help text for a page `width` characters wide: headings, and "KEYS" with
// what they do beside them (wrapped under the text when long).
std::vector<std::string> KeysHelpLines(const MenuBar& bar, int width);

void ShowKeysHelp(Editor& editor);

}  // namespace qor5
