#pragma once
// A project in memory with one current map and an editor over it, for the editing tests:
// nothing is written to disk, extended memory is the in-memory fake.

#include <memory>
#include <vector>

#include "mapedit/core/editor.h"
#include "tests/mapedit/core/fixtures.h"

namespace qor5::test {

struct RigOptions {
  std::uint16_t planeFlags = kBackgroundPlane | kForegroundPlane | kInfoPlane;
  std::uint16_t tileSize = 2;
  std::uint16_t tiles = 40;
  std::uint16_t maskedTiles = 60;
  std::uint16_t iconRows = 1;
};

// A map of the given size with the project's planes, every cell 0.
inline MapData BlankMap(int width, int height, std::uint16_t planeFlags) {
  MapData m;
  m.record.width = static_cast<std::uint16_t>(width);
  m.record.height = static_cast<std::uint16_t>(height);
  m.record.SetName("Test");
  for (int p = 0; p < kPlaneCount; ++p)
    if ((planeFlags >> p) & 1) m.planes[static_cast<std::size_t>(p)].assign(m.record.Cells(), 0);
  return m;
}

// A background that tells every cell apart, of the rig's 40 tiles.
inline int Pattern(int x, int y) { return (x * 7 + y * 3) % 40; }

class EditRig {
 public:
  explicit EditRig(int width, int height, RigOptions options = {}) : project_("TST") {
    project_.CreateNew(options.planeFlags, options.tileSize, options.tiles, options.maskedTiles, 0, 0);
    project_.header.iconRows = options.iconRows;
    project_.map = BlankMap(width, height, options.planeFlags);
    editor = std::make_unique<MapEditor>(project_, xms);
    editor->MapLoaded();
  }

  // Switches to another current map, as a map load does.
  void SwitchTo(MapData m) {
    project_.map = std::move(m);
    editor->MapLoaded();
  }

  MapProject& project() { return project_; }
  MapData& map() { return project_.map; }
  std::uint16_t& At(int plane, int x, int y) {
    return project_.map.planes[static_cast<std::size_t>(plane)][CellIndex(project_.map, x, y)];
  }
  // Sets every cell of a plane from a function of its position, as a map loaded that way
  // would have it: the undo copies are made again from the planes.
  template <typename F>
  void Paint(int plane, F value) {
    for (int y = 0; y < MapHeight(map()); ++y)
      for (int x = 0; x < MapWidth(map()); ++x) At(plane, x, y) = static_cast<std::uint16_t>(value(x, y));
    editor->RecreateUndo();
  }
  // Only this plane active (and visible).
  void ActivateOnly(int plane) {
    for (std::size_t p = 0; p < kPlaneCount; ++p) {
      editor->planes.visible[p] = true;
      editor->planes.active[p] = static_cast<int>(p) == plane;
    }
  }

  // Copy mode, a left click on `first`, a right click on `second`, Enter: the map rectangle
  // becomes the copy, with the given planes active (and visible).
  FinishResult CopyMap(CellPoint first, CellPoint second, std::array<bool, kPlaneCount> active) {
    editor->planes.visible = {true, true, true};
    editor->planes.active = active;
    editor->EnterCopyMode();
    editor->ClickCell(MouseButton::kLeft, first, false);
    editor->ClickCell(MouseButton::kRight, second, false);
    return editor->FinishRectangle(false);
  }
  // Block fill mode, the two corners, Enter with Ctrl held or not.
  FinishResult BlockFill(CellPoint first, CellPoint second, bool ctrl) {
    editor->EnterBlockFill();
    editor->ClickCell(MouseButton::kLeft, first, false);
    editor->ClickCell(MouseButton::kRight, second, false);
    return editor->FinishRectangle(ctrl);
  }

  // Declared in this order so that the editor goes first, giving its blocks back.
  FakeExtendedMemory xms{8192};

 private:
  MapProject project_;

 public:
  std::unique_ptr<MapEditor> editor;
};

}  // namespace qor5::test
