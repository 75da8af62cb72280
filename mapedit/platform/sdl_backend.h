#pragma once
// The windowed backend: the virtual PC's picture in an SDL window (scaled to the 4:3 shape
// of the monitors of its time), the keyboard as PC scan codes, the mouse, and the speaker as
// a square wave on the sound device. The only place that talks to SDL.

#include <memory>
#include <string>

#include "mapedit/platform/backend.h"

namespace qor5 {

// A window, or null with the reason in `whyNot` (no display, SDL cannot start).
std::unique_ptr<Backend> CreateSdlBackend(std::string& whyNot);

}  // namespace qor5
