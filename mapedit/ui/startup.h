#pragma once
// The editor from its command line to the first drawn map, the orderly quit and the switch
// to another project.
//
// StartEditor: keyboard, EGA mode, the mouse (none: a message and the end), "Initializing.
// One moment.", extended memory (none: a message and the end), then OpenProject: the project
// (the hand-over of a launch, the only archive, or a list that must be answered), its
// settings (QORINFO, GFXINFO), its map files (the questions of a new project, or the last
// edited map at its scroll position), the graphics kept across a launch, the tiles installed
// into extended memory, and the map and status bar drawn. Then the about box, unless LAUNCH
// or NOABOUT was given. Every failure ends the program through Quit after its message.

#include <optional>

#include "mapedit/core/project_info.h"
#include "mapedit/core/project_select.h"
#include "mapedit/core/tile_install.h"
#include "mapedit/ui/editor.h"

namespace qor5 {

inline constexpr std::string_view kNoMouseText = "Sorry, but QOR5 will NOT\noperate without a mouse!\n";
inline constexpr std::string_view kNoExtendedMemoryText =
    "You poor bastard! I refuse\nto work without Extended\nMemory! Goodbye!";
inline constexpr std::string_view kInitializingText = "Initializing. One moment.";
inline constexpr std::string_view kQuitQuestion = "Quit - Are you sure?";
inline constexpr std::string_view kSaveBeforeQuitQuestion =
    "The map has been modified.\nDo you want to SAVE it\nbefore exiting QOR5?";
inline constexpr std::string_view kReselectQuestion =
    "Are you sure you want to\nswitch projects? Abort now\nor forever hold your peace!";

void StartEditor(Editor& editor);

// The project to open: after a launch the one its hand-over names (when the hand-over is
// missing or damaged, its one-line message is printed and the search runs as without
// LAUNCH), else the only archive found or the one picked from the list.
struct SelectedProject {
  ProjectChoice choice;
  std::optional<HandOver> launch;
};
SelectedProject SelectProject(Editor& editor, bool atStartup);
// The settings of the selected project into `editor.settings`; a missing GFXINFO ends the
// program with "Error loading file " and its name.
void LoadProjectInfo(Editor& editor, const SelectedProject& project);
// Opens the project's map files (or creates them through the new-project questions) and
// leaves the current map in the editing model.
void OpenMapFiles(Editor& editor);
// Installs the tiles for `videoMode` (switching to the mode of the letter whose header was
// found). From the menu a failure shows its message and leaves the previous mode in force;
// at start-up it ends the program.
InstallStatus InstallGraphics(Editor& editor, bool fromMenu, int videoMode);
// SelectProject, LoadProjectInfo, OpenMapFiles, the kept graphics after a launch,
// InstallGraphics and the redraw. `atStartup` closes the start-up message before the
// installation.
void OpenProject(Editor& editor, bool atStartup);

// "About...": the program's name and version with " OK ".
void ShowAbout(Editor& editor);
// "Quit QOR5" (Alt-X): asks, saves the settings (no graphics survive), offers to save a
// modified map (escaping that keeps the editor running), writes the game header and ends.
void QuitEditor(Editor& editor);
// "Project Re-Select": asks, saves the settings and the game header, offers to save a
// modified map (escaping that cancels), frees the project and opens the one chosen next.
void ReselectProject(Editor& editor);

// Registers "About...", "Quit QOR5" and "Project Re-Select".
void RegisterProjectCommands(Editor& editor);

}  // namespace qor5
