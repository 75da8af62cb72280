#pragma once
// The steps between the switches and the hand-over to a driver: the episode, its files and
// folders, and the palette.

#include "graphics/base/context.h"

namespace vexilo {

// Walks the game profiles in order. Without an episode number the first row whose executable
// exists in the files folder gives it; with one (from -EP) the walk stops at that row. The
// row's executable name is kept. A number no row has: fatal EpisodeOutOfRange; still no
// episode: fatal UnknownEpisode.
void DetectEpisode(Context& ctx);

// Extension, sprite unit divisor and location values of the episode's row (an episode number
// no row has gets the extension "." and zeros), and the graphics folder created.
void SetUpEpisode(Context& ctx);

// Makes sure a palette exists: the palette BMP's when one was named, else the built-in one.
// A palette from a patch is already in place.
void SettlePalette(Context& ctx);

}  // namespace vexilo
