#pragma once
// The qor5 program's composition root: reads the platform options and the environment,
// chooses the backend (an SDL window, or headless when asked for, scripted, or when there is
// no display), opens extended memory and runs the editor on the machine built from them.
//
// Platform options, taken out before the editor's own arguments:
//   --headless        no window: the headless backend (also QOR5_BACKEND=headless)
//   --script FILE     the headless run's event script (implies --headless)
//   --shots DIR       folder for screenshots and screen texts (created when missing; a
//                     headless run writes them in the current folder without it)
//   --platform-test   shows the platform's picture in each video mode
//   --ui-test         the menu bar and the event loop over an empty screen
// Without a display (no DISPLAY or WAYLAND_DISPLAY, or SDL finding only an off-screen
// driver) the run is headless, and says so in one line. Extended memory comes from QOR5_XMS
// (a file to share it across runs; "private" for memory that ends with the run; "none" for no
// driver; unset: the per-user default file) with QOR5_XMS_KB kilobytes when it is created.

#include <string>
#include <vector>

#include "shared/console.h"

namespace qor5 {

// Returns the exit status.
int RunQor5(const std::vector<std::string>& args, kit::Console& console);

}  // namespace qor5
