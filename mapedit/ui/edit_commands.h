#pragma once
// The map editing commands of the Modes and Misc menus: Copy, Paste, Block Fill and Flood
// Fill modes, Undo, Tile Search, the tile screen and a new info value; and a provisional
// "Save Map".

#include <memory>

#include "mapedit/ui/editor.h"
#include "mapedit/ui/main_loop.h"

namespace qor5 {

inline constexpr std::string_view kInfoValuePrompt = "Enter a value for\nthe INFO plane:";

// "Undo last action" (U): the cells of the last action back, or kNothingToUndo.
void UndoLastAction(Editor& editor, MainLoop& loop);
// "New INFOPLANE value" (Enter): asks for a number; a value v makes the info selection v + N.
// In copy or block fill mode the Enter key finishes the rectangle instead.
void NewInfoplaneValue(Editor& editor, MainLoop& loop);

void RegisterEditCommands(Editor& editor, const std::shared_ptr<MainLoop>& loop);

// "Save Map" (Alt-S) until the map management commands bring theirs: the current map is
// saved (its undo copies made anew) and counts as unmodified. Registers nothing when the
// command has a handler already, and a later registration replaces it.
void SaveCurrentMap(Editor& editor);
void RegisterProvisionalSaveMap(Editor& editor);

}  // namespace qor5
