#pragma once
// Opening a project, without the screen: the settings the editor works with (QORINFO and
// GFXINFO read and combined with the command line and a launch's hand-over), the decisions a
// new project's dialogs rest on, and opening an existing project on its current map.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/core/command_line.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/project_info.h"
#include "mapedit/core/project_select.h"
#include "mapedit/core/records.h"
#include "mapedit/core/startup_message.h"

namespace qor5 {

// The project settings in use.
struct ProjectSettings {
  ProjectFileNames names;
  ProjectInfo info;
  GfxInfo gfx;
  std::uint16_t tileCount = 0, maskedTileCount = 0;  // the GFXINFO pair of the tile size
  std::string parms;  // the PARMS string in use
  bool afterLaunch = false;

  // Stores the tile size in the settings and takes its counts from GFXINFO.
  void SetTileSize(std::uint16_t tileSize);
  // The mode start-up installs graphics for: the letter's, or after a launch the one the
  // hand-over gave.
  int StartupVideoMode() const { return afterLaunch ? info.videoMode : LetterVideoMode(names.letter); }
};

// Reads QORINFO.ext (new settings when it is missing) and GFXINFO + letter + ".ext" of
// `folder`, and applies the command line and the hand-over of a launch: a launch name given
// on the command line replaces the stored one, the PARMS string in use is the command line's
// (the stored one after a launch), and after a launch the hand-over's video mode is stored.
// A short or damaged QORINFO or GFXINFO is a kit::FormatError, a missing GFXINFO a
// kit::FileError (the editor quits with LoadErrorText).
ProjectSettings LoadProjectInfo(std::string_view folder, const ProjectChoice& project, const CommandLine& cl,
                                const std::optional<HandOver>& launch);

// Stores the view and the launch name in use and writes QORINFO.ext after its backup.
void SaveProjectInfo(ProjectSettings& settings, std::uint16_t scrollX, std::uint16_t scrollY,
                     MapFileSystem& files);

// --- A new project (no MAPTHEAD) ---

// The end of start-up when GFXINFO lists no tiles at all, or masked tiles only.
std::optional<StartupMessage> CheckGrabbedTiles(const GfxInfo& gfx);
// The tile size when only one size has unmasked tiles (8x8 before 16x16 before 32x32).
std::optional<std::uint16_t> OnlyTileSize(const GfxInfo& gfx);
inline constexpr std::string_view kTileSizeQuestion = " Which tile size to use?";
// The three choices of the tile-size dialog: the size's label, then its tile count and
// " total tiles", or "<-Not available" when it has none (such a choice keeps the dialog open).
std::array<std::string, 3> TileSizeChoices(const GfxInfo& gfx);
bool TileSizeAvailable(const GfxInfo& gfx, std::uint16_t tileSize);
// A TILEINFO or TILEINFOM plane count typed in the dialog is taken when it is 1 to 10.
bool AcceptTileInfoCount(int count);
// Icon rows for `icons` reserved icons with an info plane, 4 without one.
std::uint16_t IconRowsFor(int icons, bool infoPlane);

// --- An existing project ---

// The map to open: the settings' slot unless it is 0, empty or not a slot, else the lowest
// used slot; -1 when the project has no map (the editor then creates one).
int CurrentMapSlot(const ProjectInfo& info, const EditorHeader& header);

// After a launch that moved the launch icon, puts it back: the cell the launch put it at gets
// the value it held before and the home cell the icon (both recorded in `info`, which is
// cleared). When the target no longer holds the icon, or a cell lies outside the map, the map
// stays as it is. A record without the target (written by an earlier version) takes the icon
// from its first cell (row by row) instead. True when the map changed (the caller sets
// map-modified).
bool MoveLaunchIconHome(MapData& map, const EditorHeader& header, ProjectInfo& info);

// The scroll position kept inside the map for a view of `viewColumns` x `viewRows` cells.
struct ScrollPosition {
  std::uint16_t x = 0, y = 0;
};
ScrollPosition ClampScroll(std::uint16_t x, std::uint16_t y, const MapHeaderRecord& map, int viewColumns,
                           int viewRows);

// Fits the TILEINFO and TILEINFOM planes to the project's tile counts and returns the
// messages to show: at most one for each group.
std::vector<StartupMessage> FitTileInfoToTiles(MapProject& project, std::uint16_t tileCount,
                                               std::uint16_t maskedTileCount);

struct OpenedProject {
  int slot = -1;                 // the current map, -1 when there is none
  bool launchIconMoved = false;
  std::vector<StartupMessage> messages;  // the TILEINFO fitting messages, in order
};

// Opens the existing project's map files (MAPTHEAD, the names, the map cache unless
// `cacheMaps` is false), takes the tile size from MAPTHEAD when the settings have none, loads
// the current map, moves the launch icon home when a launch moved it (saving the map and the
// settings at once, whether or not LAUNCH was given) and fits the TILEINFO planes.
// A MAPTHEAD without a usable tile size is a kit::FormatError naming it.
OpenedProject OpenExistingProject(MapProject& project, ProjectSettings& settings, bool cacheMaps);

// A name of the project's files in its folder: one that ends in "." + ext (any case) after at
// least one character: the maps, settings and graphics, and the game's own files beside them.
bool IsProjectFileName(std::string_view name, std::string_view ext);

// How a command that only reads a project works (--dump-map, --render-map): it takes no lock,
// so it never waits for an editor that has the project open, and it reads the project's files
// (IsProjectFileName) as they stood at one moment, never half of a save
// (kit::ReadWithoutLock). `read` may run more than once: it keeps its results to itself until
// it returns. `waiting` hears whom the read waits for in the rare case that it must take the
// lock after all (files that keep changing, a killed run's commit to complete).
void ReadProjectWithoutLock(std::string_view folder, std::string_view ext,
                            const std::function<void(const std::string&)>& waiting, const std::function<void()>& read);

}  // namespace qor5
