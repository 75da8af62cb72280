// The map view of the editor in 640 x 480 with 16 x 16 tiles (a view of 40 x 28 cells) over a
// 256 x 128 level-like map: a scroll step that moves the screen and draws only the uncovered
// column or row, the same step followed by a redraw of the whole view, and the paste preview
// following the mouse across every cell of the view.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "mapedit/platform/headless.h"
#include "mapedit/platform/xms_driver.h"
#include "mapedit/ui/editor.h"
#include "mapedit/ui/map_view.h"
#include "shared/console.h"
#include "tests/mapedit/core/map_generators.h"

namespace {

using namespace qor5;

constexpr int kTiles = 256, kMasked = 64;
constexpr int kWidth = 256, kHeight = 128;

// An editor in 640 x 480 on a map with background tiles, a foreground on every fifth cell and
// some icons, and random tile graphics in extended memory.
struct Setup {
  Setup()
      : driver(MappedXmsDriver::CreatePrivate({16384, 64})),
        machine(backend),
        ui((machine.SetXms(driver.get()), machine)),
        editor(ui, CommandLine{}, console) {
    ui.xms.XmsInit();
    editor.NewProject("BEN");
    MapProject& p = editor.project();
    p.CreateNew(kBackgroundPlane | kForegroundPlane | kInfoPlane, 2, kTiles, kMasked, 0, 0);
    p.header.iconRows = 1;
    MapData m;
    m.record.width = kWidth;
    m.record.height = kHeight;
    m.record.SetName("Bench");
    m.planes[0] = test::MapLikePlane(kWidth, kHeight, 11);
    for (auto& v : m.planes[0]) v = static_cast<std::uint16_t>(v % kTiles);
    m.planes[1].assign(m.record.Cells(), 0);
    m.planes[2].assign(m.record.Cells(), 0);
    for (std::size_t i = 0; i < m.record.Cells(); i += 5) m.planes[1][i] = static_cast<std::uint16_t>(1 + i % 40);
    for (std::size_t i = 0; i < m.record.Cells(); i += 37) m.planes[2][i] = static_cast<std::uint16_t>(1 + i % 9);
    p.map = std::move(m);
    p.currentSlot = 0;
    editor.MapLoaded();

    std::mt19937 random(5);
    std::vector<std::uint8_t> block;
    InstalledTiles tiles;
    for (int i = 0; i < kTiles + kMasked; ++i) {
      tiles.offsets.push_back(static_cast<std::int32_t>(block.size()));
      const int bytes = TileBytes(video_mode::kEga640, 2, i >= kTiles);
      for (int b = 0; b < bytes; ++b) block.push_back(static_cast<std::uint8_t>(random()));
    }
    tiles.block = ui.xms.Allocate(static_cast<std::uint32_t>(block.size()));
    tiles.blockBytes = static_cast<std::uint32_t>(block.size());
    ui.xms.Store(tiles.block, 0, block);
    editor.graphics.Put(kEgaFamily, std::move(tiles));
    editor.SetVideoMode(video_mode::kEga640);
    editor.edit().view.scrollX = 100;
    editor.edit().view.scrollY = 50;
    editor.RedrawAll();
  }

  // One arrow-key step, right and left (or down and up) in turn, so the view stays where it is.
  ScrollStep Step(int n, bool vertical = false) {
    const ScrollDirection there = vertical ? ScrollDirection::kDown : ScrollDirection::kRight;
    const ScrollDirection back = vertical ? ScrollDirection::kUp : ScrollDirection::kLeft;
    return editor.edit().ScrollView(n % 2 ? back : there, ScrollKeys{});
  }

  HeadlessBackend backend;
  std::unique_ptr<MappedXmsDriver> driver;
  Machine machine;
  Ui ui;
  kit::CaptureConsole console;
  Editor editor;
};

// The step as the editor makes it: the screen moved by two columns (rows) and the two
// uncovered columns of 28 cells (rows of 40 cells) drawn.
void BM_ScrollStepDrawsOnlyWhatItUncovers(benchmark::State& state, bool vertical) {
  Setup s;
  int n = 0;
  for (auto _ : state) ScrollMapView(s.editor, s.Step(n++, vertical));
  const ViewGeometry& g = s.editor.edit().view.geometry;
  state.counters["cells drawn"] = 2 * (vertical ? g.columns : g.rows);
}
BENCHMARK_CAPTURE(BM_ScrollStepDrawsOnlyWhatItUncovers, columns, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScrollStepDrawsOnlyWhatItUncovers, rows, true)->Unit(benchmark::kMicrosecond);

// The same step followed by a redraw of all 40 x 28 cells of the view.
void BM_ScrollStepWithAFullViewRedraw(benchmark::State& state) {
  Setup s;
  int n = 0;
  for (auto _ : state) {
    s.Step(n++);
    s.editor.DrawMapView();
  }
  const ViewGeometry& g = s.editor.edit().view.geometry;
  state.counters["cells drawn"] = g.columns * g.rows;
}
BENCHMARK(BM_ScrollStepWithAFullViewRedraw)->Unit(benchmark::kMicrosecond);

// The preview of a 6 x 4 copy of the map following the mouse cell by cell across every row of
// the view: each move draws the cells the preview leaves from the map and the preview anew.
void BM_PastePreviewFollowingTheMouse(benchmark::State& state) {
  Setup s;
  MapEditor& e = s.editor.edit();
  e.copy.CopyFromMap(e.map(), CellRect{120, 60, 6, 4}, kBackgroundPlane | kForegroundPlane | kInfoPlane);
  e.EnterPasteMode();
  PastePreviewer preview;
  const MapView& v = e.view;
  for (auto _ : state)
    for (int y = v.scrollY; y < v.scrollY + v.geometry.rows; ++y)
      for (int x = v.scrollX; x < v.scrollX + v.geometry.columns; ++x) preview.ShowAt(s.editor, CellPoint{x, y});
  state.SetItemsProcessed(state.iterations() * v.geometry.columns * v.geometry.rows);
}
BENCHMARK(BM_PastePreviewFollowingTheMouse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
