/*
 * Shows a shrunken picture of the whole map or the copied area on the EGA screen and turns a click
 * on the whole map into a scroll position. MapOverview switches the video mode first, then checks
 * whether there is something to show, draws the picture or brings back the stored one, and waits
 * for a key or a mouse button. Each way out passes through its `end` step, which restores the
 * editor's mode and redraws. Both commands share one StoredOverview: a finished drawing of the
 * whole map fills it and a review reads it.
 */
#include "mapedit/ui/map_overview.h"

#include <algorithm>
#include <memory>

#include "mapedit/platform/scancodes.h"
#include "mapedit/ui/area_cells.h"
#include "mapedit/ui/dialog.h"
#include "mapedit/ui/sound.h"

namespace qor5 {

namespace {

// The bytes one plane gives to the page. At one bit a pixel, 320 x 200 takes 40 x 200 = 8000.
constexpr std::size_t kPageBytes = std::size_t{kOverviewScreenLineBytes} * kOverviewScreenHeight;

// The part of the map the overview shows.
struct OverviewArea {
  // Counted in map cells. A copied area keeps the corner it was copied from, and the copy buffer
  // is read with those same coordinates.
  int x = 0, y = 0, width = 0, height = 0;
  std::uint8_t mask = 0;  // the planes it holds
  bool wholeMap = true;   // or the copied area, which stores nothing and goes nowhere
};

// Each assign also sets the size, so a store that already holds a picture is replaced whole.
void CopyPage(Display& display, std::array<kit::Bytes, 4>& to) {
  for (int p = 0; p < 4; ++p) {
    const auto plane = display.plane(p);
    to[static_cast<std::size_t>(p)].assign(plane.begin(), plane.begin() + static_cast<std::ptrdiff_t>(kPageBytes));
  }
}

void ShowPage(Display& display, const std::array<kit::Bytes, 4>& from) {
  for (int p = 0; p < 4; ++p) {
    const kit::Bytes& bytes = from[static_cast<std::size_t>(p)];
    std::copy(bytes.begin(), bytes.end(), display.plane(p).begin());
  }
}

// The planes drawn: those of the area that are visible.
std::uint8_t ShownPlanes(const MapEditor& edit, std::uint8_t mask) {
  // Bit p stands for plane p: a mask of 5 (planes 0 and 2) with plane 2 hidden gives 1.
  std::uint8_t shown = 0;
  for (int p = 0; p < kPlaneCount; ++p)
    if (edit.planes.visible[static_cast<std::size_t>(p)] && ((mask >> p) & 1)) shown |= static_cast<std::uint8_t>(1 << p);
  return shown;
}

// Draws the overview of `area` row by row; false when the escape key abandoned it.
bool DrawOverview(Editor& editor, const OverviewArea& area, const OverviewGeometry& geometry) {
  Ui& ui = editor.ui;
  MapEditor& edit = editor.edit();
  const CopyBuffer& copy = edit.copy;
  const MapData& map = edit.map();
  const std::uint8_t shown = ShownPlanes(edit, area.mask);
  const CellImageSource cell = [&](std::uint32_t column, std::uint32_t row) -> std::span<const std::uint8_t> {
    // The empty span tells the sampler to give up the row, which then comes back without lines and
    // ends the drawing.
    if (ui.keyboard.KeyDown(scan::kEsc)) return {};
    const int x = area.x + static_cast<int>(column), y = area.y + static_cast<int>(row);
    const CellValues values = area.wholeMap ? ValuesAt(map, x, y)
                                            : CellValues{copy.At(kBackground, x, y), copy.At(kForeground, x, y),
                                                         copy.At(kInfo, x, y)};
    return ComposeAreaCell(editor, values, shown);
  };
  ui.screen.ClearScreen();
  Display& display = ui.machine.display();
  for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(area.height); ++row) {
    // Rows below the screen give no lines.
    if (std::uint64_t{row} * geometry.tilePixels / geometry.factor >= kOverviewScreenHeight) break;
    const auto lines = SampleOverviewRow(geometry, row, cell);
    if (!lines) {
      ui.keyboard.WaitRelease(scan::kEsc);
      return false;
    }
    // The pointer is hidden while the planes are written directly, so its image does not mix with
    // the new lines.
    ui.mouse.MouseHide();
    for (const OverviewLine& line : *lines)
      for (int p = 0; p < 4; ++p) {
        const kit::Bytes& bytes = line.planes[static_cast<std::size_t>(p)];
        std::copy(bytes.begin(), bytes.end(),
                  display.plane(p).begin() + static_cast<std::ptrdiff_t>(std::size_t{line.line} * kOverviewScreenLineBytes));
      }
    ui.mouse.MouseShow();
  }
  return true;
}

}  // namespace

void MapOverview(Editor& editor, bool review, StoredOverview& store) {
  Ui& ui = editor.ui;
  MapEditor& edit = editor.edit();
  // Both the mode to go back to and the one the EGA test below looks at, since the screen has
  // changed mode by then.
  const int remembered = editor.videoMode;
  // The view as the editor's own mode has it: the overview's mode does not change it.
  const ViewGeometry view = edit.view.geometry;
  ui.mouse.MouseHide();
  ui.screen.SetVideoMode(video_mode::kEga);
  ui.mouse.MouseShow();
  // Waiting keys are dropped, so the one that closed the picture is not taken for a command. The
  // mode is set before the redraw because the switch clears display memory.
  auto end = [&] {
    ui.keyboard.ClearKeys();
    ui.mouse.MouseHide();
    editor.SetVideoMode(remembered);
    editor.RedrawAll();
    ui.mouse.MouseShow();
  };
  if (remembered != video_mode::kEga && remembered != video_mode::kEga640) {
    editor.Message(kOverviewEgaOnlyMessage, " OK ");
    end();
    return;
  }

  const MapData& map = edit.map();
  OverviewArea area{0, 0, MapWidth(map), MapHeight(map), static_cast<std::uint8_t>(editor.project().header.planeFlags), true};
  const CopyBuffer& copy = edit.copy;
  // The question comes only for a new drawing with a map copy too large for the view. Just the
  // answer No selects the copied area; Yes and an escape both keep the whole map.
  if (!review && copy.HasCopy() && copy.source == CopySource::kMap &&
      CopyExceedsView(static_cast<std::uint32_t>(copy.rect.width), static_cast<std::uint32_t>(copy.rect.height),
                      static_cast<std::uint32_t>(view.columns), static_cast<std::uint32_t>(view.rows)) &&
      AskYesNo(ui, kOverviewAreaQuestion) == ask::kNo)
    area = {copy.rect.x, copy.rect.y, copy.rect.width, copy.rect.height, copy.planeMask, false};
  // A review has the whole map as its area, so a map that fits the screen is turned away before
  // the store is looked at.
  if (AreaFitsScreen(static_cast<std::uint32_t>(area.width), static_cast<std::uint32_t>(area.height),
                     static_cast<std::uint32_t>(view.columns), static_cast<std::uint32_t>(view.rows))) {
    editor.Message(kOverviewFitsMessage, " Wah! ");
    end();
    return;
  }
  if (review && !store.stored) {
    editor.Message(kOverviewNotViewedMessage, " OK ");
    end();
    return;
  }

  const std::uint32_t tilePixels = TilePixels(edit.Tiles().tileSize);
  OverviewGeometry geometry;
  if (review) {
    geometry = store.geometry;
    geometry.tilePixels = tilePixels;
    ui.mouse.MouseHide();
    ShowPage(ui.machine.display(), store.planes);
    ui.mouse.MouseShow();
  } else {
    geometry = OverviewGeometry::For(static_cast<std::uint32_t>(area.width), static_cast<std::uint32_t>(area.height),
                                     tilePixels);
    if (!DrawOverview(editor, area, geometry)) {
      end();
      return;
    }
    // An abandoned drawing has already returned, so the store keeps its earlier picture. A copied
    // area is left out because a review treats clicks as places on the whole map.
    if (area.wholeMap) {
      store.stored = true;
      store.geometry = geometry;
      CopyPage(ui.machine.display(), store.planes);
    }
  }

  // Going to a place: a key ends the overview, a press on the picture of the whole map
  // scrolls the view there.
  BeepRising(ui.machine);
  // Keys pressed during the drawing would otherwise end the overview at once.
  ui.keyboard.ClearKeys();
  for (;;) {
    ui.machine.Idle();
    if (ui.keyboard.KeyWaiting()) break;
    if (ui.mouse.MouseButtons() == 0) continue;
    int x = 0, y = 0;
    ui.mouse.MousePosition(x, y);
    if (area.wholeMap) {
      // Negative positions become 0 before the conversion, as -1 would turn into 4294967295.
      const auto to = OverviewGoto(static_cast<std::uint32_t>(std::max(x, 0)), static_cast<std::uint32_t>(std::max(y, 0)),
                                   geometry, static_cast<std::uint32_t>(MapWidth(map)),
                                   static_cast<std::uint32_t>(MapHeight(map)), static_cast<std::uint32_t>(view.columns),
                                   static_cast<std::uint32_t>(view.rows));
      // Without a place the view stays where it was, but the press still ends the overview. Only
      // the position is set here; the redraw in `end` shows it.
      if (to) {
        edit.view.scrollX = static_cast<int>(to->column);
        edit.view.scrollY = static_cast<int>(to->row);
      }
    }
    // Waits for the release, so the editor does not see the same press as a click of its own.
    ui.mouse.WaitButtonsUp();
    break;
  }
  end();
}

void RegisterOverviewCommands(Editor& editor) {
  // Both handlers hold the pointer, so the store outlives this function and what one command draws
  // is there for the other.
  auto store = std::make_shared<StoredOverview>();
  editor.commands.Register(EditorCommand::ViewMapAndGoto, [&editor, store] { MapOverview(editor, false, *store); });
  editor.commands.Register(EditorCommand::ReviewMapAndGoto, [&editor, store] { MapOverview(editor, true, *store); });
}

}  // namespace qor5
