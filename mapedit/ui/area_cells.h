#pragma once
// The cells of a map area composed as the map view draws them (without the grid or printed
// numbers), in the screen's cell format, for the graphic map dump and the map overview. The
// planes shown are given by the caller: the dump shows the planes a copy holds, the overview
// the visible ones.

#include <cstdint>
#include <span>

#include "mapedit/core/copybuffer.h"
#include "mapedit/ui/editor.h"

namespace qor5 {

// Composes a cell of the given plane values, showing the planes of `shownPlanes` (bit 0
// background, 1 foreground, 2 info; a hidden background is the background colour), and
// returns the screen's cell image (valid until the next composition).
std::span<const std::uint8_t> ComposeAreaCell(Editor& editor, const CellValues& values, std::uint8_t shownPlanes);

// Composes cell (column, row) of the copy buffer's area: a piece of map with the planes it
// holds, a block of tiles alone, or masked tiles over the background colour.
std::span<const std::uint8_t> ComposeCopyCell(Editor& editor, const CopyBuffer& copy, int column, int row);

}  // namespace qor5
