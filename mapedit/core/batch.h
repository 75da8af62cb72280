#pragma once
// Batch commands of qor5 that work on a project's files without any display:
//   qor5 --torvicize EXT        writes GAMEMAPS.EXT, MTEMP.TMP and EXTMHEAD.OBJ from the
//                               project's map files (and the map header into a released
//                               game's executable) and prints the table of lengths;
//   qor5 --dump-map EXT SLOT    prints one map's name, size, plane flags and planes;
//                               it only reads, without the folder's lock
//                               (ReadProjectWithoutLock, project_open.h);
//   qor5 --import-game EXT [--force]
//                               builds a project from a released game's files in the
//                               current folder (game_import.h);
//   qor5 --restore-game EXT     puts back the released game's files the import kept
//                               (game_release.h);
//   qor5 --render-map EXT SLOT FILE [--planes B|BF|BFI]
//   qor5 --render-map EXT all FOLDER [--planes B|BF|BFI]
//                               draws one map, or every map, as PNG pictures in the game's
//                               colours (maprender.h). It only reads the project, so it takes
//                               no lock of the project's folder (ReadProjectWithoutLock; the
//                               folder of `all` is taken, as every folder written into is).
// A run that must wait for another's lock says so at once on standard error.

#include <optional>
#include <string>
#include <vector>

#include "shared/console.h"

namespace qor5 {

// Runs the batch command named by `args` and returns its exit status, or nothing when the
// arguments are not a batch command.
std::optional<int> RunBatchCommand(const std::vector<std::string>& args, kit::Console& console);

// The text --dump-map prints for a slot of the project in the current folder.
std::string DumpMapText(const std::string& ext, int slot);

}  // namespace qor5
