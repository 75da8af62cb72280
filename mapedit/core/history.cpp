/*
 * Keeps undo and redo stacks of map edits, each step holding the cells of one changed rectangle.
 * Begin copies the planes, and End compares that copy with the map and pushes what differs. Undo
 * and Redo share one path that swaps a step's cells with the map's and passes the step to the
 * other stack. The byte count covers both stacks, so that passing leaves it as it is.
 */
#include "mapedit/core/history.h"

#include <algorithm>

namespace qor5 {

void EditHistory::Begin(const MapData& map) {
  if (open()) End(map);
  if (MapWidth(map) != width_ || MapHeight(map) != height_) {
    // Kept steps index cells by the old width and height, so they can't be applied to a map of
    // another size.
    Clear();
    width_ = MapWidth(map);
    height_ = MapHeight(map);
  }
  before_ = map.planes;
}

CellRect EditHistory::End(const MapData& map) {
  if (!open()) return {};
  Planes before = std::move(*before_);
  // The step is closed before the early returns below, so each of them leaves no step open.
  before_.reset();
  if (MapWidth(map) != width_ || MapHeight(map) != height_) return {};
  // The smallest rectangle holding every cell that differs in any plane.
  int left = width_, top = height_, right = -1, bottom = -1;
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    const std::vector<std::uint16_t>& now = map.planes[p];
    if (now.size() != before[p].size()) return {};
    if (now.empty()) continue;
    for (int y = 0; y < height_; ++y) {
      const auto from = now.begin() + static_cast<std::ptrdiff_t>(CellIndex(map, 0, y)), to = from + width_;
      const auto old = before[p].begin() + static_cast<std::ptrdiff_t>(CellIndex(map, 0, y));
      const auto first = std::mismatch(from, to, old).first;
      // Past this test the row holds a differing cell, so the backward search below needs no lower
      // bound.
      if (first == to) continue;
      // The last cell that differs, from the row's end.
      int last = width_ - 1;
      while (now[CellIndex(map, last, y)] == before[p][CellIndex(map, last, y)]) --last;
      left = std::min(left, static_cast<int>(first - from)), right = std::max(right, last);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  Step step;
  // Changes at (2,5) and (4,7) give left 2, right 4, top 5 and bottom 7, so a 3 x 3 rectangle at
  // (2,5).
  step.rect = CellRect{left, top, right - left + 1, bottom - top + 1};
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    if (before[p].empty()) continue;
    std::vector<std::uint16_t>& cells = step.cells[p];
    cells.reserve(static_cast<std::size_t>(step.rect.width) * static_cast<std::size_t>(step.rect.height));
    for (int y = top; y <= bottom; ++y) {
      const auto row = before[p].begin() + static_cast<std::ptrdiff_t>(CellIndex(map, left, y));
      cells.insert(cells.end(), row, row + step.rect.width);
    }
    step.bytes += cells.size() * 2;
  }
  // The redo steps' bytes must leave the total before the steps themselves are gone.
  for (const Step& s : redo_) bytes_ -= s.bytes;
  redo_.clear();
  bytes_ += step.bytes;
  undo_.push_back(std::move(step));
  while (!undo_.empty() && (bytes_ > kMemoryLimit || undo_.size() > kStepLimit)) DropOldest();
  return undo_.empty() ? CellRect{} : undo_.back().rect;
}

void EditHistory::DropOldest() {
  bytes_ -= undo_.front().bytes;
  undo_.pop_front();
}

bool EditHistory::Exchange(Step& step, MapData& map) const {
  if (MapWidth(map) != width_ || MapHeight(map) != height_) return false;
  const CellRect& r = step.rect;
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    std::vector<std::uint16_t>& cells = step.cells[p];
    if (cells.empty() || map.planes[p].empty()) continue;
    for (int y = 0; y < r.height; ++y) {
      const auto row = map.planes[p].begin() + static_cast<std::ptrdiff_t>(CellIndex(map, r.x, r.y + y));
      std::swap_ranges(row, row + r.width, cells.begin() + static_cast<std::ptrdiff_t>(y) * r.width);
    }
  }
  return true;
}

CellRect EditHistory::Undo(MapData& map) { return Move(undo_, redo_, map); }
CellRect EditHistory::Redo(MapData& map) { return Move(redo_, undo_, map); }

CellRect EditHistory::Move(std::deque<Step>& from, std::deque<Step>& to, MapData& map) {
  // A stroke still open becomes the newest step first, so Undo takes back that stroke; before a
  // Redo, a stroke that changed cells empties the redo stack.
  End(map);
  if (from.empty() || !Exchange(from.back(), map)) return {};
  to.push_back(std::move(from.back()));
  from.pop_back();
  return to.back().rect;
}

void EditHistory::Clear() {
  before_.reset();
  undo_.clear();
  redo_.clear();
  bytes_ = 0;
}

}  // namespace qor5
