#pragma once
// The map editing commands of the Modes and Misc menus: Copy, Paste, Block Fill and Flood
// Fill modes, Undo, Tile Search, the tile screen and a new info value.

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

}  // namespace qor5
