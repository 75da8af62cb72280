/*
 * Turns two fixed tables into the menus and extra hot keys that the menu bar works with. Each row
 * names a command by its enum value, and the item built from it asks the registry to run that
 * command when it is chosen. The tables therefore hold no behaviour of their own, and a command
 * may stand in several rows. The same rows also supply the text by which a command is known
 * elsewhere.
 */
#include "mapedit/ui/editor_menus.h"

#include <optional>

namespace qor5 {
namespace {

using C = EditorCommand;
constexpr std::uint8_t kAlt = key_modifier::kAlt;

// The position of a title is the number the rows below use in their menu field, so inserting or
// moving a title means renumbering those rows.
constexpr const char* kTitles[] = {" ? ", "File", "Edit", "Modes", "Misc"};

// One row per item, in menu order: the menu's index in kTitles, the item text, its command
// (none for a separator line), the hot key's modifier and scan code.
struct Entry {
  // Used as an index without a range check, so it must stay from 0 to 4 with the five titles
  // above.
  int menu;
  const char* text;
  // An empty value leaves the item without an action, which is how separator lines are made.
  std::optional<EditorCommand> command;
  // Zero here and in key marks an item that has no hot key and is reached through the menu.
  std::uint8_t modifier;
  std::uint8_t key;
};

// Rows of one menu appear in the order they have here. A scan code may repeat as long as the
// modifier differs: 46 alone is Copy Mode, with Alt it is Create Map. Edit New Map stands in two
// menus with the same key, and both rows run the same command.
constexpr Entry kEntries[] = {
    {0, "About...", C::About, 0, 0},
    {0, "Video Mode Switch", C::VideoModeSwitch, 0, 67},  // F9
    {0, "Last Video Mode", C::LastVideoMode, kAlt, 44},   // Z
    {0, "Memory Available", C::MemoryAvailable, 0, 68},   // F10
    {0, "Launch Project", C::LaunchProject, kAlt, 38},    // L
    {0, "--------------------", std::nullopt, 0, 0},
    {0, "Project Re-Select", C::ProjectReselect, 0, 0},
    {0, "Visit DOS", C::VisitDos, 0, 0},
    {0, "Edit New Map", C::EditNewMap, kAlt, 24},  // O
    {1, "Edit New Map", C::EditNewMap, kAlt, 24},  // O
    {1, "Save Map", C::SaveMap, kAlt, 31},         // S
    {1, "Create Map", C::CreateMap, kAlt, 46},     // C
    {1, "Delete Map", C::DeleteMap, kAlt, 32},     // D
    {1, "Switch Map", C::SwitchMap, kAlt, 17},     // W
    {1, "Amputate Maps", C::AmputateMaps, 0, 0},
    {1, "---------------", std::nullopt, 0, 0},
    {1, "Import Maps", C::ImportMaps, 0, 0},
    {1, "Change ICON Rows", C::ChangeIconRows, 0, 0},
    {1, "Torvicize Maps", C::TorvicizeMaps, 0, 0},
    {1, "Quit QOR5", C::QuitQor5, kAlt, 45},  // X
    {2, "Switch to Last Map", C::SwitchToLastMap, kAlt, 50},         // M
    {2, "Edit TILEINFO/M Values", C::EditTileinfoValues, kAlt, 20},  // T
    {2, "Change LAUNCH name", C::ChangeLaunchName, 0, 0},
    {2, "Change PARM string", C::ChangeParmString, 0, 0},
    {2, "Edit TILEINFO/M Names", C::EditTileinfoNames, 0, 0},
    {2, "Add/Del TILEINFO/M Planes", C::AddDelTileinfoPlanes, 0, 0},
    {2, "Edit MAP Names", C::EditMapNames, 0, 0},
    {2, "Change MAP Edges", C::ChangeMapEdges, 0, 0},
    {3, "Copy Mode", C::CopyMode, 0, 46},                     // C
    {3, "Paste Mode", C::PasteMode, 0, 25},                   // P
    {3, "Block Fill", C::BlockFill, 0, 48},                   // B
    {3, "Flood Fill", C::FloodFill, 0, 33},                   // F
    {3, "Undo last action", C::UndoLastAction, 0, 22},        // U
    {3, "Tile Search", C::TileSearch, 0, 20},                 // T
    {3, "GridMode toggle", C::GridModeToggle, 0, 34},         // G
    {3, "Snap-Paste toggle", C::SnapPasteToggle, 0, 31},      // S
    {3, "Paste Overlay toggle", C::PasteOverlayToggle, 0, 61},  // F3
    {4, "Select Tile", C::SelectTile, 0, 57},               // SPACE
    {4, "Map Stats", C::MapStats, 0, 23},                   // I
    {4, "Toggle INFOBAR", C::ToggleInfobar, 0, 66},         // F8
    {4, "New INFOPLANE value", C::NewInfoplaneValue, 0, 28},  // ENTER
    {4, "View Map & Goto", C::ViewMapAndGoto, kAlt, 47},    // V
    {4, "ReView Map & Goto", C::ReviewMapAndGoto, 0, 14},   // BKSP
    {4, "Change LAUNCH icon", C::ChangeLaunchIcon, 0, 0},
    {4, "Change bkgnd color", C::ChangeBkgndColor, 0, 0},
    {4, "TILEINFOM Copy", C::TileinfomCopy, 0, 0},
    {4, "Graphic Map Dump", C::GraphicMapDump, 0, 0},
};

constexpr std::uint8_t kCtrl = key_modifier::kCtrl;

// The keys of their own: what each does (as the help screen says it), its command, its
// modifier and scan code.
struct ExtraKey {
  const char* text;
  EditorCommand command;
  std::uint8_t modifier;
  std::uint8_t key;
};

// A command can have several rows here, one for each key, as with the main keyboard and the
// keypad. Save Map also has a menu row, so Ctrl+S and Alt+S both reach it.
constexpr ExtraKey kExtraKeys[] = {
    {"Save Map", C::SaveMap, kCtrl, 31},                             // S
    {"Undo a step (back through the map's edits)", C::UndoStep, kCtrl, 44},  // Z
    {"Redo the step undone last", C::RedoStep, kCtrl, 21},           // Y
    {"Every key and mouse action", C::KeysHelp, 0, 59},              // F1
    {"Next tile of the active planes", C::NextTile, 0, 13},          // + (the = key)
    {"Next tile of the active planes", C::NextTile, 0, 78},          // + of the keypad
    {"Previous tile of the active planes", C::PreviousTile, 0, 12},  // -
    {"Previous tile of the active planes", C::PreviousTile, 0, 74},  // - of the keypad
};

// The registry is held by reference and must outlive the menus. The command is looked up when the
// item is chosen, so it may be registered after the menus are built.
MenuCommand Runs(CommandRegistry& commands, EditorCommand command) {
  return [&commands, command] { commands.Run(command); };
}

}  // namespace

std::vector<MenuItem> EditorExtraKeys(CommandRegistry& commands) {
  std::vector<MenuItem> keys;
  for (const ExtraKey& k : kExtraKeys) keys.push_back({k.text, Runs(commands, k.command), k.modifier, k.key});
  return keys;
}

std::vector<Menu> EditorMenus(CommandRegistry& commands) {
  std::vector<Menu> menus;
  // All menus are created before any item is added, so the rows can index them directly.
  for (const char* title : kTitles) menus.push_back({title, {}});
  for (const Entry& e : kEntries) {
    // Stays empty for a separator.
    MenuCommand run;
    if (e.command) run = Runs(commands, *e.command);
    menus[static_cast<std::size_t>(e.menu)].items.push_back({e.text, std::move(run), e.modifier, e.key});
  }
  return menus;
}

// The first match wins and menu rows come before extra keys, so Save Map gives its menu text and
// Undo a step the text of its key. A command in neither table gives an empty view. The result
// points into string literals and stays valid for the whole run.
std::string_view CommandMenuText(EditorCommand command) {
  for (const Entry& e : kEntries)
    if (e.command == command) return e.text;
  for (const ExtraKey& k : kExtraKeys)
    if (k.command == command) return k.text;
  return {};
}

}  // namespace qor5
