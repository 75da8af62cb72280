#pragma once
// Block fill and flood fill on the map's planes. Both write either the selection into the
// active planes or, as a pattern, what the copy buffer holds for each cell. The undo step is
// the caller's: block fill is given its rectangle, flood fill calls `beginUndo` once it knows
// it will write.

#include <cstddef>
#include <functional>

#include "mapedit/core/copybuffer.h"
#include "mapedit/core/editstate.h"

namespace qor5 {

// Fills `rect` row by row. With `pattern` and a copy: a map copy repeats from the rectangle's
// corner, each cell taking copy cell (copy x + (x - rect x) mod width, copy y + (y - rect y)
// mod height) in every plane of the copy's mask, zeros included; a tile copy repeats by
// cell coordinates, tile (x mod width, y mod height) of the copied block. Without a pattern,
// or with nothing copied, the selection goes into the active planes.
void BlockFill(MapData& map, CellRect rect, bool pattern, const CopyBuffer& copy, const EditContext& context);

enum class FloodOutcome {
  kMoreThanOnePlane,  // refused: more than one plane active
  kNothingToDo,       // no plane to fill, or the selection already equals the target
  kFilled,            // the whole connected region was filled
  kStopped,           // the escape check stopped it part way
};

struct FloodCallbacks {
  // Called once, just before the first write (the caller takes its undo step here).
  std::function<void()> beginUndo{};
  // Polled after every neighbour test; true stops the fill at once.
  std::function<bool()> stop{};
  // Called for every filled cell inside `view`, in fill order.
  std::function<void(int x, int y)> drawCell{};
  CellRect view{};
};

struct FloodResult {
  FloodOutcome outcome = FloodOutcome::kNothingToDo;
  std::size_t cellsFilled = 0;
};

// Fills the region connected to (x, y) through its four neighbours whose values in the
// compared planes equal the start cell's. Without pattern the compared plane is the one
// active plane and the selection is written; with pattern (and a copy) the copy's planes are
// written and compared, each cell taking the copy's value for its own coordinates.
//
// Every cell is visited at most once, so a fill ends even when what it writes still equals
// the target (or writes nothing for a tile without graphics), and the region is filled
// whole however large it is. Neighbours are tried up, right, down, left, never past a map
// edge (no wrap from the last column into the next row).
FloodResult FloodFill(MapData& map, CellPoint start, bool pattern, const CopyBuffer& copy, const EditContext& context,
                      const FloodCallbacks& callbacks);

}  // namespace qor5
