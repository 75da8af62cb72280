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
//   --script-after US the script goes on after its moment US (microseconds): the events
//                     not delivered by then, their times counted from it. A restart passes it.
//   --platform-test   shows the platform's picture in each video mode
//   --ui-test         the menu bar and the event loop over an empty screen
// Without a display (no DISPLAY or WAYLAND_DISPLAY, or SDL finding only an off-screen
// driver) the run is headless, and says so in one line. Extended memory comes from QOR5_XMS
// (a file to share it across runs; "private" for memory that ends with the run; "none" for no
// driver; unset: the per-user default file) with QOR5_XMS_KB kilobytes when it is created.
//
// A launch or a visit to the shell ends the editor's run with a hand-off (handoff.h), carried
// out here once the display is closed and extended memory detached. The editor then starts
// again as /proc/self/exe (this very program, not one found on the PATH) with the platform
// options of this run and LAUNCH; a scripted run's script goes on where this run left off
// (--script-after), so a test can follow the whole round trip in one script.

#include <string>
#include <vector>

#include "shared/console.h"

namespace qor5 {

// Returns the exit status.
int RunQor5(const std::vector<std::string>& args, kit::Console& console);

}  // namespace qor5
