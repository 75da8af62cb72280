#pragma once
// The full-screen editor on a machine the program's composition root has built (backend,
// extended memory): runs the chosen entry until it ends and maps every ending to an exit
// status and the last console line.

#include <string>
#include <vector>

#include "mapedit/platform/machine.h"

namespace qor5 {

enum class EditorEntry {
  Editor,        // the editor itself (its start-up is not built yet)
  PlatformTest,  // the platform's picture in each video mode
  UiTest,        // the menu bar and the event loop over an empty screen
};

// What RunEditor says while the editor's start-up does not exist.
inline constexpr const char* kStartUpNotBuilt =
    "QOR5 ERROR: the editor start-up is not built yet (only --ui-test and --platform-test run so far)";

struct EditorRun {
  EditorEntry entry = EditorEntry::Editor;
  std::string shotsFolder;        // where the platform test writes its pictures ("" for none)
  std::vector<std::string> args;  // the editor's own command line
};

// Returns the exit status; `lastLine` gets the line to print once the display is closed.
int RunEditor(Machine& machine, const EditorRun& run, std::string& lastLine);

}  // namespace qor5
