#pragma once
// The map management commands of the File, Edit and Misc menus: opening, saving, creating,
// deleting, swapping and amputating maps, the previous map, renaming maps, changing a map's
// edges, the map statistics, the icon rows, the TILEINFOM copy and adding or deleting
// TILEINFO planes. Each asks through dialogs and leaves the work to the map model
// (MapProject, mapmanage.h, mapcommands.h). No command loses an unsaved edit when it is
// cancelled or refused: the question that offers the save cancels the command when escaped.

#include <string_view>

#include "mapedit/ui/editor.h"

namespace qor5 {

// The texts of the commands' questions and refusals.
inline constexpr std::string_view kMapChangedQuestion = "Your map has changed!\n       Save it?";
inline constexpr std::string_view kSaveBeforeCreateQuestion =
    "The map has been modified.\nDo you want to SAVE it\nbefore CREATING a new one?";
inline constexpr std::string_view kDeleteCurrentRefusal =
    "I'm just not gonna stand for\nyou deleting the map you're\ncurrently editing. I'm not\ngonna doit. Nope.";
inline constexpr std::string_view kDeleteCurrentButton = " Gee... ";
inline constexpr std::string_view kDeleteQuestion = "Are you sure you\nyou want to delete";
inline constexpr std::string_view kAmputateCurrentRefusal =
    "The currently loaded map\nis within that range!\nNON-AMPUTATENESS!!";
inline constexpr std::string_view kAmputateCurrentButton = "Wah!";
inline constexpr std::string_view kNoIconPlane = "You don't have an icon plane!";
inline constexpr std::string_view kIconAmountQuestion = "Enter amount of icons\nto add/delete.\nUse + or -.";
inline constexpr std::string_view kRegrabMessage =
    "If your map looks messed up,\nyou need to change the amount\nof icons in your ZORGA script\nand re-grab "
    "your tiles!";
inline constexpr std::string_view kTenTileInfoPlanes = "You already have 10 TILEINFO\nplanes defined!";
inline constexpr std::string_view kTenTileInfoMPlanes = "You already have 10 TILEINFOM\nplanes defined!";
inline constexpr std::string_view kNoMaskedTiles = "You crazy shit! You don't\nhave any masked tiles!";
inline constexpr std::string_view kNoMaskedTilesButton = " Duh! ";

// "Edit New Map" (Alt-O): offers to save a modified map ("No!" discards it, Escape cancels),
// then the map chosen "TO EDIT" becomes the current one; a cancelled choice keeps the map
// and its modified flag as they were.
void EditNewMap(Editor& editor);
// "Save Map" (Alt-S).
void SaveMapCommand(Editor& editor);
// "Create Map" (Alt-C): offers to save a modified map, then CreateMap (cancellable).
void CreateMapCommand(Editor& editor);
// "Delete Map" (Alt-D): any map but the current one, after a question.
void DeleteMapCommand(Editor& editor);
// "Switch Map" (Alt-W): pairs of slots exchange their maps until a choice is cancelled.
void SwitchMaps(Editor& editor);
// "Amputate Maps": every map in a range of slots is removed, unless the current one is in it.
void AmputateMapsCommand(Editor& editor);
// "Switch to Last Map" (Alt-M): back to the map edited before (or one chosen "TO EDIT").
void SwitchToLastMap(Editor& editor);
// "Edit MAP Names": names maps chosen "TO RENAME"; each new name is written at once.
void EditMapNames(Editor& editor);
// "Change MAP Edges": rows or columns added (the selection fills them) or dropped at any edge.
void ChangeMapEdges(Editor& editor);
// "Map Stats" (I).
void ShowMapStats(Editor& editor);
// "Change ICON Rows": icons added or removed in whole rows of 18 over every map.
void ChangeIconRowsCommand(Editor& editor);
// "TILEINFOM Copy": rows of 18 TILEINFOM entries copied to other masked tiles.
void TileInfoMCopy(Editor& editor);
// "Add/Del TILEINFO/M Planes".
void AddDelTileInfoPlanes(Editor& editor);

// After the current map was read again (or changed in place by a command over all maps):
// the editing model starts on it at the scroll position it had, kept inside the map.
void MapReloaded(Editor& editor, int scrollX, int scrollY);

// Registers every map management command (with Import Maps, Edit TILEINFO/M Values and
// Torvicize Maps of their own files) and Edit TILEINFO/M Names.
void RegisterMapCommands(Editor& editor);

}  // namespace qor5
