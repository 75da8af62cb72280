#pragma once
// The full-screen editor: platform set-up, start-up, the event loop, and the ending.

#include <string>
#include <vector>

namespace qor5 {

// Runs the editor with its command-line arguments; returns the exit status.
int RunEditor(const std::vector<std::string>& args);

}  // namespace qor5
