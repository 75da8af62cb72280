#pragma once
// ZUNDER3 as a whole: chooses the direction by MAPTHEAD.MOX (present and not empty: build
// the game files, else extract the levels), converts every level, writes the results and
// reports a failure. The run holds its folder's lock and first recovers what a killed run left
// there; the outputs are written only once every input has been read and converted, and are
// replaced together in one commit, so an error or a kill leaves the user's files as they were
// or all new.

#include <string>
#include <vector>

#include "shared/console.h"

namespace zunder3 {

struct Zunder3Context {
  kit::Console& console;
  std::string folder;  // where the game's files are: empty = the current folder, else ending in "/" or "\"
};

enum class Direction { Extract, Build };

// Build when MAPTHEAD.MOX exists and is longer than 0 bytes.
Direction ChooseDirection(const Zunder3Context& ctx);

// Runs one conversion and returns the exit status: 0 when done, 1 after an error (reported on
// the console, followed by "No files were changed.", or by "The new files are written; the
// next run finishes putting them in place." when it came after the commit was made).
int RunZunder3(const Zunder3Context& ctx);

// The program's command line: "--help" or "-h" shows the usage text (status 0) and touches
// no file; anything else runs the conversion, which takes no arguments.
int RunZunder3Command(const std::vector<std::string>& args, const Zunder3Context& ctx);

}  // namespace zunder3
