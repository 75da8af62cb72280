#pragma once
// The editor of one run: the UI context, the open project (its map files in MapProject, its
// settings in ProjectSettings), the editing model over the current map (MapEditor), the tile
// graphics installed in extended memory, the command registry of the menus, and the video
// mode with the display switches. Start-up (startup.h) fills it; every command works on it.
//
// How the parts of the editor use it:
//   - commands: each part registers its menu commands from its own file, in a function
//     called by RegisterEditorCommands (editor_commands.cpp):
//         editor.commands.Register(EditorCommand::SaveMap, [&editor] { ... });
//   - the event loop's handlers: `mapHandler` (a button on the map, a key that is no hot key)
//     and `idleHandler` (every pass with no menu open) are set by the editing code;
//   - the project: `project()` (map files, current map, TILEINFO planes, the flags
//     mapModified and headerChanged), `settings` (QORINFO and GFXINFO as in use), and
//     `edit()` (selection, planes, modes, copy buffer, undo, the view and its scroll
//     position, the background colour in use). After loading, creating or resizing the
//     current map call `MapLoaded()`, which hands it to the editing model. `SaveSettings()`
//     stores the view, plane switches, background colour, video mode and current slot into
//     `settings.info` before it writes QORINFO; other settings fields are set directly;
//   - drawing: `DrawMapView()`, `DrawMapCell(x, y)`, `DrawStatusBar()` and `RedrawAll()`
//     (menu bar, map and status bar); `SetVideoMode(mode)` switches the screen, redraws the
//     menu bar and recomputes the view; the map view's scrolling and the paste preview are
//     in map_view.h, the event loop's handlers in main_loop.h;
//   - messages: `Message(text, button)` for a box with one button, `Busy(text)` and
//     `EndBusy()` for a box without one, `Fail(message)` for a start-up failure that ends the
//     program, AskYesNo / AskChoice (dialog.h) for questions.
// Nothing here is global: a test can build an editor on a headless machine, run the
// start-up and look at every field.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "mapedit/core/command_line.h"
#include "mapedit/core/editor.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/project_open.h"
#include "mapedit/core/startup_message.h"
#include "mapedit/core/tile_install.h"
#include "mapedit/ui/commands.h"
#include "mapedit/ui/ui.h"
#include "shared/console.h"

namespace qor5 {

// Where the parts of the status bar are, in text columns and rows of the current screen.
struct StatusBarLayout {
  int row = 0;     // the first status row (off the screen when the bar is hidden)
  int rows = 2;    // text rows it covers (a 32x32 tile needs four)
  bool shown = false;
  int background = 0, foreground = 7, icon = 14;  // the three selection areas
  int activePlanes = 21, visiblePlanes = 24;      // "BFI" over "123", "bfi" over "456"
  int flags = 27;                                 // "S" snap, "G" grid
  int coordinates = 28;                           // "X=" and "Y=" (the read-out follows)
  int coordinateRow = 0;  // the row of "X=" ("Y=" below it); below the planes when the
                          // read-out has no room on the first rows
};
StatusBarLayout StatusLayout(const ViewGeometry& geometry, int screenColumns, int screenRows);

// The window's title: "QOR5 - MOX - map 0: Green Hills", with " *" while the map has unsaved
// edits; without a current map only the project. In UTF-8: the name is shown in the characters
// of the DOS code page.
std::string WindowTitle(std::string_view ext, int slot, std::string_view mapName, bool modified);

class Editor {
 public:
  Editor(Ui& ui, CommandLine commandLine, kit::Console& console, std::string folder = {});
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  Ui& ui;
  kit::Console& console;  // lines printed while the editor starts (the hand-over's message)
  CommandRegistry commands;
  CommandLine commandLine;
  std::string folder;  // where the project's files are: "" = the current folder

  // --- The project ---
  bool HasProject() const { return static_cast<bool>(project_); }
  MapProject& project() { return *project_; }
  MapEditor& edit() { return *edit_; }
  ProjectSettings settings;
  InstalledGraphics graphics;
  MapFileSystem files;  // the writes of QORINFO (map files go through the project)

  // A project object for `ext` and an editing model over it (the previous ones are gone).
  void NewProject(const std::string& ext);
  // Frees the project, its map cache, the undo copies and every installed graphics set.
  void CloseProject();
  // The current map changed (loaded, created, resized): the editing model starts on it.
  void MapLoaded();

  // --- Screen state ---
  int videoMode = 1;
  int previousMode = 1;
  bool statusBarShown = true;
  // The first slot the map list shows (0, 10, ... 90), kept between its uses.
  int mapListFirst = 0;
  // The slot edited before the current one (-1 none), for "Switch to Last Map".
  int previousSlot = -1;
  // The tab the tile screen showed last (1 Tiles, 2 Masked, 3 Icons).
  int lastTileTab = 1;
  // Clock ticks of the last user activity (the screen blanker's start).
  std::uint32_t lastActivity = 0;

  // --- The event loop ---
  std::function<void()> mapHandler;
  std::function<void()> idleHandler;
  // Draws the menu bar (with the registry's commands) and runs the loop; never returns.
  [[noreturn]] void RunEventLoop();

  // --- Drawing ---
  // Switches the screen to `mode`, draws the menu bar, points the screen at that family's
  // tiles and recomputes the view (scroll kept inside the map).
  void SetVideoMode(int mode);
  // After an installation (or any change of the installed graphics): the screen draws the
  // current family's tiles, the icon bounds follow the project, the selection starts again.
  void UseInstalledGraphics();
  void RedrawAll();
  void DrawMenuBar();
  void DrawMapView();
  void DrawMapCell(int x, int y);
  // Draws a map cell of the view as `picture` says (the paste preview shows cells as they
  // would become); the corners of a copy or block fill rectangle are marked with the grid.
  void DrawCellPicture(int x, int y, const CellPicture& picture);
  // How many times the whole view was drawn: whatever was drawn over the view (the paste
  // preview) is gone once this changes.
  std::uint64_t mapViewDrawn() const { return mapViewDrawn_; }
  void DrawStatusBar();
  StatusBarLayout statusLayout() const;
  // The window's title as the project and the current map stand (WindowTitle); "QOR5" with
  // no project. The idle handler keeps it up to date.
  void ShowTitle();
  // The read-out of the cell under the mouse after "X=" and "Y=": its column and row in
  // decimal and as "$" and four hexadecimal digits, or "??? ?????" off the map (printed once
  // until the mouse is back over the map, or again when `force`).
  void ShowCoordinates(bool force = false);
  // The selection areas of the status bar (and of the tile screen) at their text cells: the
  // background tile; with masked tiles also the foreground tile over the background colour
  // and the info icon over kIconBackdrop. Each shows its number in "$" form beside the tile
  // and in decimal below, or " No  " above "Tile" or "Icon" when nothing is selected.
  void DrawSelections(const std::array<CellPoint, 3>& at);
  // The colour the selected icon is drawn over.
  static constexpr int kIconBackdrop = 8;

  // --- Messages ---
  // A message box with one button; returns when it is chosen (or escaped).
  int Message(std::string_view text, std::string_view button = " OK ");
  // A failure: its box (when it has a text), then the end of the program when it is fatal.
  void Show(const StartupMessage& message);
  [[noreturn]] void Fail(const StartupMessage& message);
  // A box without a button, left on the screen until EndBusy.
  void Busy(std::string_view text);
  void EndBusy();

  // --- Settings and the end ---
  // The view, plane switches, video mode and current map into the settings, then QORINFO
  // written after its backup.
  void SaveSettings();
  // Frees the installed graphics of all families, the undo copies and the map cache.
  void ReleaseExtendedMemory();

 private:
  // The project's file work shows its messages in boxes and releases the undo copies first.
  class FileHooks : public MapFileHooks {
   public:
    explicit FileHooks(Editor& editor) : editor_(editor) {}
    void ShowMessage(std::string_view text) override { editor_.Busy(text); }
    void CloseMessage() override { editor_.EndBusy(); }
    void ReleaseUndo() override {
      if (editor_.edit_) editor_.edit_->ReleaseUndo();
    }
    void RecreateUndo(bool mapSaved) override {
      if (editor_.edit_) editor_.edit_->RecreateUndo(mapSaved);
    }

   private:
    Editor& editor_;
  };

  void DrawSelection(int column, int row, int tile, bool overColour, int colour, std::uint16_t value, bool none,
                     std::string_view noneText);

  FileHooks fileHooks_{*this};
  std::unique_ptr<MapProject> project_;
  std::unique_ptr<MapEditor> edit_;
  int busy_ = 0;
  std::uint64_t mapViewDrawn_ = 0;
  bool coordinatesUnknown_ = false;  // "??? ?????" is on the screen
};

}  // namespace qor5
