#pragma once
// `qor5 --ui-test`: the editor's menu bar over an empty EGA screen and the event loop, so
// every menu and dialog can be tried by hand or driven by a script without a project. Every
// menu command says it is not available yet, except "Quit QOR5"
// (Alt-X), which asks "Quit - Are you sure?" and ends on Yes. What reaches the map handler
// is shown on the bottom row: a key that is no hot key ("Key $1E A") or the mouse below the
// bar ("Mouse  40, 96 L-"). The keys F1, F2, F4 and F5 try the entries there: a number, a
// text, a file of the current folder and a signed number, each answer shown on the bottom
// row ("InputNumber: 31 $001F", "InputString: \"abc\"", "PickFile: NAME", "Signed: -12").

#include "mapedit/ui/ui.h"

namespace qor5 {

[[noreturn]] void RunUiTest(Ui& ui);

}  // namespace qor5
