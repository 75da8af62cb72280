#pragma once
// The full-screen editor on a machine the program's composition root has built (backend,
// extended memory): runs the chosen entry until it ends and maps every ending to an exit
// status and the last console line.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "mapedit/core/command_line.h"
#include "mapedit/platform/machine.h"
#include "mapedit/platform/quit.h"
#include "mapedit/ui/handoff.h"
#include "shared/console.h"

namespace qor5 {

enum class EditorEntry {
  Editor,        // the editor itself
  PlatformTest,  // the platform's picture in each video mode
  UiTest,        // the menu bar and the event loop over an empty screen
};

struct EditorRun {
  EditorEntry entry = EditorEntry::Editor;
  std::string shotsFolder;        // where the platform test writes its pictures ("" for none)
  std::vector<std::string> args;  // the editor's own command line
  CommandLine commandLine;        // the editor's command line as parsed (the Editor entry)
  std::string folder;             // the project folder ("" = the current one)
};

// Returns the exit status; `lastLine` gets the line to print once the display is closed.
// Lines the editor prints while it runs (a launch's hand-over that could not be used) go to
// `console` at once. A launch or a visit to the shell ends the run with `handOff` set (and no
// last line): the caller carries it out once the display is closed (handoff.h).
int RunEditor(Machine& machine, const EditorRun& run, std::string& lastLine, kit::Console& console,
              std::optional<HandOff>& handOff);

// The ending an error gives the program: a file, format or picture error ends it with its
// message, any other one as an internal error.
QuitRequest EndingFor(const std::exception& error);

}  // namespace qor5
