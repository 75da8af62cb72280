#pragma once
// SPLICER from its command line to the end of the game: finding the script and the game,
// identifying the game's version, loading it without running it, processing the script, and
// running the patched game through the runner.

#include <string>
#include <vector>

#include "patcher/dosbox.h"
#include "shared/console.h"

namespace splicer {

inline constexpr const char* kGameExecutable = "MOXY.EXE";

// Runs SPLICER with `args` (without the program name) in the current folder, the game folder,
// and returns the exit status: 0 once the game has run, whatever its own status; 1 after any
// error before that.
int RunSplicer(const std::vector<std::string>& args, kit::Console& console, GameRunner& runner);

}  // namespace splicer
