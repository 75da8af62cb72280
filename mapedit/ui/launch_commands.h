#pragma once
// "Launch Project" (Alt-L) and "Visit DOS": the editor saves what its next start needs and
// hands over to the game or to the user's shell (handoff.h carries the hand-over out once
// the display is closed).
//
// The launch name is a plain file name in the project folder, found whatever its case. What
// it names decides how the game runs: a Linux program (an ELF file, or a script starting with
// "#!") replaces the editor with the game's command line as its arguments, the way a DOS
// program replaced QOR5; a script of the modder's own can run the game and then start
// "qor5 LAUNCH" to come back. A DOS program (an "MZ" executable, a .COM or a .BAT) runs in
// DOSBox (QOR5_DOSBOX names another DOSBox command) with the project folder as drive C:,
// and when DOSBox closes the editor starts again with LAUNCH. With BAT the editor ends with
// the status slot + 2 and starts nothing. "Visit DOS" runs $SHELL (else /bin/sh) in the
// project folder and then starts the editor again.
//
// The launch name is checked before anything is saved: one that is missing, names no file or
// names a file that cannot be started shows a message and the editor goes on (DOSBox itself
// is looked for once the saves are made, and its absence is a failure of the launch). A save that fails does the same, with everything put back as it was.
//
// In the project of a released game whose map header lies in its executable (game_release.h)
// the launch compresses the saved maps into the game's files first, as --torvicize does, so the
// game starts with what is on the screen. Its executable is checked before anything is saved;
// a refusal, a failed compression or Escape shows why, leaves the game's files as they were and
// the editor goes on.

#include <array>
#include <string>
#include <string_view>

#include "mapedit/core/launch.h"
#include "mapedit/ui/editor.h"

namespace qor5 {

inline constexpr std::string_view kNoLaunchNameButton = " What a goober. ";

// The tile graphics a launch leaves in extended memory: per family whether its block stays
// (with a copy of its offset table in a block of its own, both preserved for the next run)
// or was freed (the next start installs it again).
struct PreservedGraphics {
  std::array<GraphicsFate, kGraphicsFamilies> fate{};
  std::array<XmsHandle, kGraphicsFamilies> tables{};
};

// Records every installed family's block, size and offset-table copy in `info` (offsets 10 to
// 32), or frees the family when its table does not fit the free extended memory, or when the
// memory cannot outlive the run (every family then). `graphics` keeps the sets that stay.
PreservedGraphics PreserveGraphics(InstalledGraphics& graphics, ProjectInfo& info, ExtendedMemory& xms);
// Undoes PreserveGraphics for the families that stayed (a launch that could not save): their
// blocks are this run's again, the table copies are freed and `info` records nothing.
void TakeBackPreservedGraphics(const PreservedGraphics& preserved, const InstalledGraphics& graphics,
                               ProjectInfo& info, ExtendedMemory& xms);

// "Launch Project". Throws HandOffRequest once everything is saved; returns when the launch
// is refused or a save failed (the editor goes on).
void LaunchGame(Editor& editor);
// "Visit DOS". Throws HandOffRequest once everything is saved; returns when a save failed.
void DosShell(Editor& editor);

// Registers "Launch Project" and "Visit DOS".
void RegisterLaunchCommands(Editor& editor);

}  // namespace qor5
