#pragma once
// The editing history of the current map, for undoing and redoing step by step (Ctrl-Z,
// Ctrl-Y) beside the one-level undo of the U key. A step is one editing action: a stroke,
// a paste, a block or flood fill, a U, a step undone or redone counts as none.
//
// A step begins with a copy of the map's planes and ends by keeping only the cells it changed:
// the smallest rectangle holding them, with their values from before. Undoing a step exchanges
// the rectangle's cells with the ones kept, so the step then holds what redoing puts back; a
// new step ends the steps that could be redone. The history keeps at least the last
// kGuaranteedSteps steps of any size and at most kMemoryLimit bytes of cells (a step's cells
// take 2 bytes per cell and plane of its rectangle; a whole map of three planes of 65536
// bytes takes 196608, so the guarantee always fits), and at most kStepLimit steps; the
// oldest go first. A save, another map or a new size of the map starts the history again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "mapedit/core/editstate.h"

namespace qor5 {

class EditHistory {
 public:
  static constexpr std::size_t kGuaranteedSteps = 100;
  static constexpr std::size_t kMemoryLimit = 20u << 20;  // 20 MiB
  static constexpr std::size_t kStepLimit = 10000;

  // A step begins on the map as it is now; a step still open is ended first.
  void Begin(const MapData& map);
  bool open() const { return before_.has_value(); }
  // The open step ends: kept when it changed a cell (the redoable steps then go), else dropped.
  // Returns the rectangle it changed (empty: none, or no step was open).
  CellRect End(const MapData& map);

  // Undoes the last step, or redoes the last one undone: the rectangle whose cells changed
  // (empty: nothing to undo or redo). An open step is ended first.
  CellRect Undo(MapData& map);
  CellRect Redo(MapData& map);
  // The rectangle the next Undo or Redo would change (empty: none).
  CellRect NextUndo() const { return undo_.empty() ? CellRect{} : undo_.back().rect; }
  CellRect NextRedo() const { return redo_.empty() ? CellRect{} : redo_.back().rect; }
  std::size_t undoSteps() const { return undo_.size(); }
  std::size_t redoSteps() const { return redo_.size(); }
  // Bytes of cells the steps keep.
  std::size_t bytes() const { return bytes_; }

  // Forgets every step (a save, another map, a new size).
  void Clear();

 private:
  using Planes = std::array<std::vector<std::uint16_t>, kPlaneCount>;
  struct Step {
    CellRect rect;
    Planes cells;  // the rectangle's cells, row by row, of each plane the map has
    std::size_t bytes = 0;
  };
  // Exchanges the step's cells with the map's; false (nothing done) when the map no longer
  // has the size the step was made on.
  bool Exchange(Step& step, MapData& map) const;
  // The last step of `from` exchanged with the map and put on `to`.
  CellRect Move(std::deque<Step>& from, std::deque<Step>& to, MapData& map);
  void DropOldest();

  std::optional<Planes> before_;
  int width_ = 0, height_ = 0;  // of the map the steps belong to
  std::deque<Step> undo_, redo_;
  std::size_t bytes_ = 0;
};

}  // namespace qor5
