#pragma once
// The editor's commands and the registry the menu table finds them in.
//
// Every command of the editor's menu bar is one `EditorCommand`; a command reached from two
// menus ("Edit New Map" in " ? " and in File) is one value. The menu table (editor_menus.h)
// never names a function: each item asks the registry to run its command when chosen, so the
// code that implements a command attaches it from its own files without touching the table:
//
//   CommandRegistry commands(ui);
//   commands.Register(EditorCommand::SaveMap, [&] { SaveMap(editor); });
//   ui.menuBar.MenuBarInit(EditorMenus(commands), true);
//   ui.menuBar.EventLoop(mapClick, idleHandler);
//
// A handler takes no arguments (capture what it needs) and may end the program through Quit.
// Registering a command again replaces its handler, also after the menus were built. A
// command without a handler shows the message box of NotAvailableText() with " OK ", so a
// menu choice always answers.

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace qor5 {

struct Ui;

enum class EditorCommand {
  // " ? "
  About,
  VideoModeSwitch,
  LastVideoMode,
  MemoryAvailable,
  LaunchProject,
  ProjectReselect,
  VisitDos,
  // File (EditNewMap is also the ninth entry of " ? ")
  EditNewMap,
  SaveMap,
  CreateMap,
  DeleteMap,
  SwitchMap,
  AmputateMaps,
  ImportMaps,
  ChangeIconRows,
  TorvicizeMaps,
  QuitQor5,
  // Edit
  SwitchToLastMap,
  EditTileinfoValues,
  ChangeLaunchName,
  ChangeParmString,
  EditTileinfoNames,
  AddDelTileinfoPlanes,
  EditMapNames,
  ChangeMapEdges,
  // Modes
  CopyMode,
  PasteMode,
  BlockFill,
  FloodFill,
  UndoLastAction,
  TileSearch,
  GridModeToggle,
  SnapPasteToggle,
  PasteOverlayToggle,
  // Misc
  SelectTile,
  MapStats,
  ToggleInfobar,
  NewInfoplaneValue,
  ViewMapAndGoto,
  ReviewMapAndGoto,
  ChangeLaunchIcon,
  ChangeBkgndColor,
  TileinfomCopy,
  GraphicMapDump,
  // Keys of their own, without a menu item (EditorExtraKeys)
  UndoStep,
  RedoStep,
  NextTile,
  PreviousTile,
  KeysHelp,
};
constexpr std::size_t kEditorCommandCount = static_cast<std::size_t>(EditorCommand::KeysHelp) + 1;

// The command's item text in the menus ("Save Map"), or what a key of its own does.
std::string_view CommandMenuText(EditorCommand command);

// The message a command without a handler shows: its item text on the first line, then
// "Sorry, this command is\nnot available yet."
std::string NotAvailableText(EditorCommand command);

class CommandRegistry {
 public:
  using Handler = std::function<void()>;

  explicit CommandRegistry(Ui& ui) : ui_(ui) {}

  void Register(EditorCommand command, Handler handler);
  bool Registered(EditorCommand command) const;
  // Runs the command's handler, or shows that it is not available yet.
  void Run(EditorCommand command);

 private:
  Ui& ui_;
  std::array<Handler, kEditorCommandCount> handlers_;
};

}  // namespace qor5
