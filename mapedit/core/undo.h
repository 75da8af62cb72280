#pragma once
// One-level undo. A copy of every plane the map has lives in an extended-memory block of
// width x height x 2 bytes, and the undo rectangle says which cells the last action changed.
//
// Invariant: outside the undo rectangle the blocks equal the planes; inside it they hold the
// cells as they were before the last action. So an action costs one rectangle copy (the
// commit of the previous rectangle), not a copy of the map, and undoing twice restores the
// same cells twice.

#include <array>
#include <cstdint>
#include <optional>

#include "mapedit/core/editstate.h"
#include "mapedit/platform/xms.h"

namespace qor5 {

class UndoBuffer {
 public:
  explicit UndoBuffer(ExtendedMemory& xms) : xms_(xms) {}
  ~UndoBuffer();
  UndoBuffer(const UndoBuffer&) = delete;
  UndoBuffer& operator=(const UndoBuffer&) = delete;

  // Allocates a block per plane of the map and fills it from the planes; the rectangle is
  // unset. Run after a map is loaded, created, resized or saved.
  void Recreate(const MapData& map);
  // Gives the blocks back (a save does this first to leave extended memory free).
  void Release();

  // Copies the current rectangle from the planes into the blocks, so that the blocks equal
  // the planes everywhere; the next action then sets its own rectangle.
  void CommitUndo(const MapData& map);
  // The cells the next action changes. `SetRect` after `CommitUndo`; a stroke grows it.
  void SetRect(const CellRect& rect) { rect_ = rect; }
  void Grow(int x, int y) { rect_ = rect_.Including(x, y); }
  bool HasRect() const { return !rect_.Empty(); }
  const CellRect& rect() const { return rect_; }  // empty = nothing to undo
  void Forget() { rect_ = CellRect{}; }

  // Copies the rectangle from the blocks back into the planes; false when there is nothing
  // to undo. The rectangle stays set.
  bool Undo(MapData& map);

  // A left-button stroke in progress: its cells are one undo step.
  bool drawing = false;

 private:
  // Calls move(block, plane, first cell, cells) for each run of the rectangle's cells in
  // every plane that has a block: one run per row, or one for a rectangle as wide as the map.
  template <typename Map, typename Move>
  void ForEachRun(Map& map, const CellRect& rect, Move move) const;

  ExtendedMemory& xms_;
  std::array<std::optional<XmsHandle>, kPlaneCount> blocks_;
  int width_ = 0, height_ = 0;  // of the map the blocks were made for
  CellRect rect_;
};

}  // namespace qor5
