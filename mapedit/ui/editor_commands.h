#pragma once
// Attaches every command the editor has to its registry. Each part of the editor keeps its
// commands in its own files and adds one call here.

#include "mapedit/ui/editor.h"

namespace qor5 {

void RegisterEditorCommands(Editor& editor);

}  // namespace qor5
