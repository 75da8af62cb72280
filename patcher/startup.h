#pragma once
// SPLICER from its command line to the moment the game would start: finding the script and
// the game, identifying the game's version, loading it without running it, and processing
// the script.

#include <string>
#include <vector>

#include "shared/console.h"

namespace splicer {

inline constexpr const char* kGameExecutable = "MOXY.EXE";

// Runs SPLICER with `args` (without the program name) in the current folder and returns the
// exit status: 0 never yet, as running the game is not available; 1 after any error.
int RunSplicer(const std::vector<std::string>& args, kit::Console& console);

}  // namespace splicer
