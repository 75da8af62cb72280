#include "mapedit/ui/editor_commands.h"

#include "mapedit/ui/launch_commands.h"
#include "mapedit/ui/main_loop.h"
#include "mapedit/ui/map_commands.h"
#include "mapedit/ui/map_dump.h"
#include "mapedit/ui/map_overview.h"
#include "mapedit/ui/startup.h"

namespace qor5 {

void RegisterEditorCommands(Editor& editor) {
  RegisterProjectCommands(editor);  // About, Quit QOR5, Project Re-Select
  RegisterLaunchCommands(editor);   // Launch Project, Visit DOS
  RegisterMapDumpCommand(editor);   // Graphic Map Dump
  RegisterOverviewCommands(editor); // View Map & Goto, ReView Map & Goto
  RegisterMapCommands(editor);      // the File, Edit and Misc commands on maps and TILEINFO
  RegisterMapEditing(editor);       // the main loop's handlers, editing and settings commands
}

}  // namespace qor5
