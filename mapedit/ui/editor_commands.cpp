#include "mapedit/ui/editor_commands.h"

#include "mapedit/ui/map_commands.h"
#include "mapedit/ui/startup.h"

namespace qor5 {

void RegisterEditorCommands(Editor& editor) {
  RegisterProjectCommands(editor);  // About, Quit QOR5, Project Re-Select
  RegisterMapCommands(editor);      // the File, Edit and Misc commands on maps and TILEINFO
}

}  // namespace qor5
