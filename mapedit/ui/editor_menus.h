#pragma once
// The editor's menu bar: the menus " ? ", File, Edit, Modes and Misc with every item, its hot
// key and its command. Each item runs its command through the registry (commands.h), so
// handlers can be registered before or after the menus are built.

#include <vector>

#include "mapedit/ui/commands.h"
#include "mapedit/ui/menu.h"

namespace qor5 {

// The registry must outlive the menus.
std::vector<Menu> EditorMenus(CommandRegistry& commands);

}  // namespace qor5
