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

// The keys that run a command without a menu item of their own, for MenuBar::SetExtraKeys
// (each item's text says what it does): Ctrl-S saves as Alt-S does, Ctrl-Z and Ctrl-Y undo and
// redo step by step, F1 shows every key and mouse action, + and - step the selected tiles.
std::vector<MenuItem> EditorExtraKeys(CommandRegistry& commands);

}  // namespace qor5
