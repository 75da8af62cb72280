#pragma once
// `qor5 --platform-test`: shows the font, window and button frames, a sheet of map cells and
// a scroll in each of the five video modes in turn, with a live read-out of the keyboard and
// the mouse; a key goes on to the next mode, Escape ends. With a screenshot folder it writes
// MODE0.PNG .. MODE4.PNG there; when no more input can come (a headless run whose script is
// over) it goes through the modes without waiting.

#include <string>

#include "mapedit/ui/ui.h"

namespace qor5 {

// Ends through Quit (normally with an empty message).
[[noreturn]] void RunPlatformTest(Ui& ui, const std::string& shotsFolder);

}  // namespace qor5
