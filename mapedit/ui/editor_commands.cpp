#include "mapedit/ui/editor_commands.h"

#include "mapedit/ui/main_loop.h"
#include "mapedit/ui/startup.h"

namespace qor5 {

void RegisterEditorCommands(Editor& editor) {
  RegisterProjectCommands(editor);  // About, Quit QOR5, Project Re-Select
  RegisterMapEditing(editor);       // the main loop's handlers, editing and settings commands
}

}  // namespace qor5
