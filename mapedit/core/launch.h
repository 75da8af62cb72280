#pragma once
// The parts of "Launch Project" and "Visit DOS" that are decisions over plain data: the
// game's command line, the check of the launch name, what kind of program the launch name
// is, which tile graphics can stay in extended memory for the next start, and how DOSBox
// is asked to run a DOS program. The commands themselves save, start and restart.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/core/checked.h"
#include "mapedit/core/mapfiles.h"
#include "mapedit/core/project_info.h"

namespace qor5 {

inline constexpr char kLevelSwitch[] = "/QORLEVEL";
inline constexpr char kNoLaunchNameMessage[] =
    "You didn't specify a launching\nname on the command line? What\ndo I launch, Zumbrix? Geez!";
inline constexpr char kLaunchNameNotPlainMessage[] =
    "The launching name must be a\nplain file name in the project\nfolder: no path, no drive!";
// Shift passes the game the map cell under the pointer after the slot; off the map there is no
// cell, and the PARMS parts would stand where the game reads its column and row.
inline constexpr char kShiftOffTheMapMessage[] =
    "Shift passes the map cell\nunder the pointer to the\ngame: point at the map!";

// A map cell in columns and rows.
struct CellPosition {
  std::uint32_t column = 0, row = 0;
};

// The game's arguments, element 0 the launch name: "/QORLEVEL", the slot in decimal, with
// Shift the column and row of `shiftCell`, then the PARMS string cut at every blank (each
// blank ends an argument: two blanks give an empty one, an empty string gives one empty
// argument).
std::vector<std::string> GameCommandLine(std::string_view launchName, int slot,
                                         std::optional<CellPosition> shiftCell, std::string_view parms);

// The PARMS string cut at every blank, as above.
std::vector<std::string> SplitParms(std::string_view parms);

// Nothing when the launch name is a plain file name for the project folder; otherwise the
// text to show: kNoLaunchNameMessage for an empty name, else kLaunchNameNotPlainMessage
// (a path separator, a drive, "." or "..", a byte no file name can hold).
std::optional<std::string> CheckLaunchName(std::string_view launchName);

enum class LaunchKind {
  Native,    // an ELF program or a script starting with "#!": replaces the editor
  DosProgram,  // an "MZ" executable or a .COM: runs in DOSBox
  DosBatch,  // a .BAT: runs in DOSBox
  Unknown,
};

// Classifies the launch target from its name and its first bytes (at least 4 are looked at
// when present). An "MZ" (or "ZM") executable header wins over the name; a .COM or .BAT
// name (any case) wins over a "#!" line.
LaunchKind ClassifyLaunchTarget(std::string_view fileName, std::span<const std::uint8_t> firstBytes);

// Launching with Ctrl puts the launch icon at `to` for the game: the first info cell (row by
// row) holding `info.launchIcon` becomes 0, its place is recorded as the icon's home cell
// (ProjectInfo::SetLaunchHome) and `to` with the value it held as the launch's target
// (ProjectInfo::SetLaunchTarget), and `to` gets the icon; the next start puts both back. Nothing happens (false) when the launch icon is 0, the map has no info plane, `to`
// lies outside the map, or no cell holds the icon: there is nothing to move, and an icon put
// down without a home would stay in the saved map for good.
bool MoveLaunchIconForLaunch(MapData& map, const EditorHeader& header, ProjectInfo& info, CellPosition to);

// With the BAT switch the editor ends with this status, so a batch file can start the game
// on the slot: slot + 2 (0 and 1 stay free for the editor's own endings).
constexpr int BatExitStatus(int slot) { return slot + 2; }

// --- Preserving the tile graphics ------------------------------------------------------

// One video mode family's installed tiles (CGA, EGA, VGA in this order).
struct FamilyGraphics {
  bool installed = false;
  std::uint32_t tiles = 0, maskedTiles = 0;
};

enum class GraphicsFate {
  NotInstalled,  // nothing to do
  KeepWithTable,  // copy the offset table into a new block and keep the graphics
  Free,          // free the graphics; the next start installs them again
};

// Bytes of a family's tile offset table: 4 per tile, masked ones included.
constexpr std::uint64_t OffsetTableBytes(const FamilyGraphics& g) {
  return (std::uint64_t{g.tiles} + g.maskedTiles) * 4;
}

// Decides for each family, in order, whether its offset table fits the free extended
// memory left after the blocks allocated for the families before it (blocks are whole
// kilobytes). Memory that does not outlive the run frees every installed family.
std::array<GraphicsFate, 3> PlanGraphicsPreservation(const std::array<FamilyGraphics, 3>& families,
                                                     std::uint32_t freeKB, bool memoryOutlivesRun);

// --- DOS programs in DOSBox ------------------------------------------------------------

// The environment variable that names the DOSBox command ("dosbox" when unset or empty). Its
// value is cut at blanks into the program and leading options; no shell is involved.
inline constexpr char kDosBoxVariable[] = "QOR5_DOSBOX";
inline constexpr char kDefaultDosBox[] = "dosbox";

// The argument list that runs `gameCommandLine` (element 0 the DOS program's name in the
// folder) in DOSBox with `hostFolder` mounted as drive C:, and closes DOSBox when the
// program ends. A batch file is started with CALL so that DOSBox still closes after it.
// `configured` is the value of QOR5_DOSBOX. Refused when the folder cannot be quoted for
// DOSBox's shell, the program name is not a DOS 8.3 name, an argument holds a character
// DOSBox's shell would take as a redirection or pipe (or a control character), or the
// arguments pass the 126 characters of a DOS command tail.
Checked<std::vector<std::string>> DosBoxCommandLine(std::string_view configured, std::string_view hostFolder,
                                                    std::span<const std::string> gameCommandLine, bool batchFile);

// The DOS command line DOSBox is given: the program name and its arguments joined by single
// blanks (as DOS builds a command tail), "%" doubled for DOSBox's batch-file expansion.
std::string DosCommandText(std::span<const std::string> gameCommandLine);

// The shell "Visit DOS" runs: `shellVariable` ($SHELL) when set and not empty, else /bin/sh.
std::string UserShell(const char* shellVariable);

}  // namespace qor5
