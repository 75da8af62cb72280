#pragma once
// The full-screen editor: platform set-up, start-up, the event loop, and the ending.
//
// Platform options, taken out before the editor's own arguments:
//   --headless        no window: the headless backend (also QOR5_BACKEND=headless)
//   --script FILE     the headless run's event script (implies --headless)
//   --shots DIR       folder for screenshots (created when missing)
//   --platform-test   shows the platform's picture in each video mode
// Without a display the run falls back to headless with a message. Extended memory comes from
// QOR5_XMS (a file to share it across runs; "private" for memory that ends with the run;
// "none" for no driver; unset: the per-user default file) with QOR5_XMS_KB kilobytes when
// it is created.

#include <string>
#include <vector>

namespace qor5 {

// Runs the editor with its command-line arguments; returns the exit status.
int RunEditor(const std::vector<std::string>& args);

}  // namespace qor5
