#pragma once
// SPLICER from its command line to the end of the game: finding the script and the game,
// identifying the game's version, loading it without running it, processing the script, and
// running the patched game through the runner.

#include <filesystem>
#include <string>
#include <vector>

#include "patcher/dosbox.h"
#include "shared/console.h"

namespace splicer {

inline constexpr const char* kGameExecutable = "MOXY.EXE";

// The folder that completes the script's names (see CompleteFileName), from the folder part
// of the script argument. A folder inside the game folder is given relative to it, without
// "." or "..". On Windows a folder outside it is made relative to the game folder too
// ("..\OTHER\"): a completed name with a drive would read as a name on DOSBox's C:, the game
// folder; a folder on another drive or share cannot be, and is refused (SplicerError). On
// Linux a folder outside it is returned as given (a host path starts with "/").
std::string ScriptDirectoryFor(const std::string& folder, const std::filesystem::path& gameFolder);

// Runs SPLICER with `args` (without the program name) in the current folder, the game folder,
// and returns the exit status: 0 once the game has run, whatever its own status; 1 after any
// error before that.
int RunSplicer(const std::vector<std::string>& args, kit::Console& console, GameRunner& runner);

}  // namespace splicer
