#include "mapedit/core/undo.h"

#include <algorithm>

#include "shared/rlew.h"

namespace qor5 {

UndoBuffer::~UndoBuffer() {
  try {
    Release();
  } catch (...) {  // the driver's failures are fatal elsewhere; a destructor must not throw
  }
}

void UndoBuffer::Release() {
  for (auto& block : blocks_) {
    if (block) xms_.Free(*block);
    block.reset();
  }
  rect_ = CellRect{};
  drawing = false;
}

void UndoBuffer::Recreate(const MapData& map) {
  Release();
  width_ = MapWidth(map);
  height_ = MapHeight(map);
  // At most 65536 bytes a plane, so the size fits easily in 32 bits.
  auto bytes = static_cast<std::uint32_t>(std::size_t{map.record.width} * map.record.height * 2);
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    if (map.planes[p].empty() || bytes == 0) continue;
    blocks_[p] = xms_.Allocate(bytes);
    xms_.Store(*blocks_[p], 0, kit::BytesFromWords(map.planes[p]));
  }
}

template <typename Map, typename Move>
void UndoBuffer::ForEachRun(Map& map, const CellRect& wanted, Move move) const {
  // The blocks belong to a map of the size they were made for; never move outside it.
  CellRect rect = wanted.Intersect(CellRect{0, 0, width_, height_});
  if (rect.Empty() || MapWidth(map) != width_ || MapHeight(map) != height_) return;
  // A rectangle as wide as the map is one contiguous run of cells.
  bool whole = rect.x == 0 && rect.width == width_;
  int runs = whole ? 1 : rect.height;
  std::size_t runCells = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(whole ? rect.height : 1);
  for (std::size_t p = 0; p < kPlaneCount; ++p) {
    if (!blocks_[p] || map.planes[p].empty()) continue;
    for (int r = 0; r < runs; ++r) move(*blocks_[p], map.planes[p], CellIndex(map, rect.x, rect.y + r), runCells);
  }
}

void UndoBuffer::CommitUndo(const MapData& map) {
  if (rect_.Empty()) return;
  ForEachRun(map, rect_, [&](XmsHandle block, const std::vector<std::uint16_t>& plane, std::size_t first, std::size_t n) {
    xms_.Store(block, static_cast<std::uint32_t>(first * 2),
               kit::BytesFromWords(std::span<const std::uint16_t>(plane).subspan(first, n)));
  });
}

bool UndoBuffer::Undo(MapData& map) {
  if (rect_.Empty()) return false;
  ForEachRun(map, rect_, [&](XmsHandle block, std::vector<std::uint16_t>& plane, std::size_t first, std::size_t n) {
    kit::Bytes bytes(n * 2);
    xms_.Fetch(block, static_cast<std::uint32_t>(first * 2), bytes);
    auto words = kit::WordsFromBytes(bytes);
    std::copy(words.begin(), words.end(), plane.begin() + static_cast<std::ptrdiff_t>(first));
  });
  return true;
}

}  // namespace qor5
