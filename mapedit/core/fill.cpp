#include "mapedit/core/fill.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qor5 {

namespace {

// a mod b for b > 0 and any a, as a non-negative number.
int Wrap(int a, int b) {
  int m = a % b;
  return m < 0 ? m + b : m;
}

}  // namespace

void BlockFill(MapData& map, CellRect wanted, bool pattern, const CopyBuffer& copy, const EditContext& context) {
  CellRect rect = wanted.Intersect(CellRect{0, 0, MapWidth(map), MapHeight(map)});
  // Nothing copied (width 0) makes a pattern fill an ordinary fill: no division by zero.
  bool usePattern = pattern && copy.HasCopy();
  CellWrite selection = SelectionWrite(map, context);
  for (int y = rect.y; y < rect.Bottom(); ++y)
    for (int x = rect.x; x < rect.Right(); ++x) {
      if (!usePattern) {
        ApplyWrite(map, x, y, selection);
      } else if (copy.source == CopySource::kMap) {
        ApplyWrite(map, x, y,
                   PlannedWrite(copy, Wrap(x - rect.x, copy.rect.width), Wrap(y - rect.y, copy.rect.height), map, context,
                                true));
      } else {
        ApplyWrite(map, x, y,
                   PlannedWrite(copy, Wrap(x, copy.rect.width), Wrap(y, copy.rect.height), map, context, true));
      }
    }
}

FloodResult FloodFill(MapData& map, CellPoint start, bool pattern, const CopyBuffer& copy, const EditContext& context,
                      const FloodCallbacks& callbacks) {
  FloodResult result;
  if (context.planes.ActiveCount(map) > 1) {
    result.outcome = FloodOutcome::kMoreThanOnePlane;
    return result;
  }
  if (!InsideMap(map, start.x, start.y)) return result;

  bool usePattern = pattern && copy.HasCopy();
  const CellWrite selection = SelectionWrite(map, context);
  // What a cell gets; with a pattern, the copy's value for the cell's own coordinates.
  auto planned = [&](int x, int y) {
    if (!usePattern) return selection;
    return PlannedWrite(copy, Wrap(x, copy.rect.width), Wrap(y, copy.rect.height), map, context, true);
  };

  // The planes compared against the target: the active plane, or those a pattern writes.
  std::uint8_t compared = 0;
  if (!usePattern) {
    compared = context.planes.ActiveMask(map);
  } else if (copy.source == CopySource::kMap) {
    compared = static_cast<std::uint8_t>(copy.planeMask & MapPlaneMask(map));
  } else {
    int plane = copy.source == CopySource::kTiles ? kBackground : kForeground;
    if (MapHasPlane(map, plane)) compared = static_cast<std::uint8_t>(1 << plane);
  }
  if (compared == 0) return result;

  const CellValues target = ValuesAt(map, start.x, start.y);
  if (!usePattern) {
    if (selection.Over(target) == target) return result;  // same as the target: no fill, no undo step
  }
  std::vector<const std::vector<std::uint16_t>*> planes;
  std::vector<std::uint16_t> targets;
  for (std::size_t p = 0; p < kPlaneCount; ++p)
    if ((compared >> p) & 1) {
      planes.push_back(&map.planes[p]);
      targets.push_back(target[p]);
    }
  auto matches = [&](std::size_t at) {
    for (std::size_t k = 0; k < planes.size(); ++k)
      if ((*planes[k])[at] != targets[k]) return false;
    return true;
  };

  if (callbacks.beginUndo) callbacks.beginUndo();
  const int width = MapWidth(map), height = MapHeight(map);
  // Visited cells are never taken again; the queue grows as far as the region needs.
  std::vector<std::uint8_t> visited(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  std::vector<CellPoint> queue;
  queue.reserve(std::min<std::size_t>(visited.size(), 4096));
  auto take = [&](int x, int y) {
    std::size_t at = CellIndex(map, x, y);
    visited[at] = 1;
    ApplyWrite(map, x, y, planned(x, y));
    queue.push_back(CellPoint{x, y});
    ++result.cellsFilled;
  };
  take(start.x, start.y);

  static constexpr int kStepX[4] = {0, 1, 0, -1};  // up, right, down, left
  static constexpr int kStepY[4] = {-1, 0, 1, 0};
  for (std::size_t next = 0; next < queue.size(); ++next) {
    CellPoint cell = queue[next];
    if (callbacks.drawCell && callbacks.view.Contains(cell.x, cell.y)) callbacks.drawCell(cell.x, cell.y);
    for (int d = 0; d < 4; ++d) {
      int nx = cell.x + kStepX[d], ny = cell.y + kStepY[d];
      if (nx >= 0 && ny >= 0 && nx < width && ny < height) {
        std::size_t at = CellIndex(map, nx, ny);
        if (!visited[at] && matches(at)) take(nx, ny);
      }
      if (callbacks.stop && callbacks.stop()) {
        result.outcome = FloodOutcome::kStopped;
        return result;
      }
    }
  }
  result.outcome = FloodOutcome::kFilled;
  return result;
}

}  // namespace qor5
