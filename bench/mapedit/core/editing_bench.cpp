// Flood fills of a whole 256 x 128 map (the largest plane, 32768 cells): the fill alone, with
// the escape poll and the drawing of the cells in a 640 x 480 view, and through the editor
// with its whole-map undo step in extended memory; a fill of a level-shaped map's open
// area; and the paste preview for every cell of the view.
#include <benchmark/benchmark.h>

#include "mapedit/core/editor.h"
#include "mapedit/core/fill.h"
#include "tests/mapedit/core/fixtures.h"
#include "tests/mapedit/core/map_generators.h"

namespace {

using namespace qor5;

constexpr int kWidth = 256, kHeight = 128;

MapData UniformMap() {
  MapData m;
  m.record.width = kWidth;
  m.record.height = kHeight;
  for (auto& plane : m.planes) plane.assign(m.record.Cells(), 0);
  return m;
}

EditContext BackgroundOnly(int tile) {
  EditContext c;
  c.tiles = TileNumbering{400, 100, 2, 1};
  c.selection = EditSelection::Fresh(c.tiles);
  c.selection.b = tile;
  c.planes.active = {true, false, false};
  return c;
}

// Each iteration fills the whole map with the other of two tiles.
void BM_FloodFillWholeMap(benchmark::State& state) {
  MapData map = UniformMap();
  CopyBuffer copy;
  int tile = 1;
  for (auto _ : state) {
    FloodResult r = FloodFill(map, {kWidth / 2, kHeight / 2}, false, copy, BackgroundOnly(tile), {});
    benchmark::DoNotOptimize(r);
    tile = 3 - tile;
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_FloodFillWholeMapWithPollAndDraw(benchmark::State& state) {
  MapData map = UniformMap();
  CopyBuffer copy;
  int tile = 1;
  std::size_t drawn = 0;
  FloodCallbacks callbacks;
  callbacks.stop = [] { return false; };
  callbacks.drawCell = [&](int, int) { ++drawn; };
  callbacks.view = CellRect{0, 0, 40, 28};  // 16x16 tiles in 640 x 480
  for (auto _ : state) {
    benchmark::DoNotOptimize(FloodFill(map, {0, 0}, false, copy, BackgroundOnly(tile), callbacks));
    tile = 3 - tile;
  }
  benchmark::DoNotOptimize(drawn);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_EditorFloodFillWithUndo(benchmark::State& state) {
  test::FakeExtendedMemory xms(4096);
  MapProject project("BEN");
  project.CreateNew(kBackgroundPlane | kForegroundPlane | kInfoPlane, 2, 400, 100, 0, 0);
  project.map = UniformMap();
  MapEditor editor(project, xms);
  editor.MapLoaded();
  editor.planes.active = {true, false, false};
  editor.ConfigureView(kMode640, true);
  int tile = 1;
  for (auto _ : state) {
    editor.selection.b = tile;
    benchmark::DoNotOptimize(editor.FloodFill({0, 0}, false));
    tile = 3 - tile;
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The largest open area of a generated level (walls, platforms, ladders cut it up): the
// start is the best of a grid of candidates.
void BM_FloodFillLevelBackground(benchmark::State& state) {
  const auto level = test::MapLikePlane(kWidth, kHeight, 7);
  MapData map = UniformMap();
  CopyBuffer copy;
  CellPoint start;
  std::size_t best = 0;
  for (int y = 1; y < kHeight; y += 8)
    for (int x = 1; x < kWidth; x += 8) {
      map.planes[0] = level;
      std::size_t n = FloodFill(map, {x, y}, false, copy, BackgroundOnly(1), {}).cellsFilled;
      if (n > best) {
        best = n;
        start = {x, y};
      }
    }
  std::size_t filled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    map.planes[0] = level;
    state.ResumeTiming();
    filled = FloodFill(map, start, false, copy, BackgroundOnly(1), {}).cellsFilled;
  }
  state.counters["cells"] = static_cast<double>(filled);
}

// The preview of a 6 x 4 map copy at every cell of a 40 x 28 view.
void BM_PastePreviewAcrossTheView(benchmark::State& state) {
  MapData map = UniformMap();
  map.planes[0] = test::MapLikePlane(kWidth, kHeight, 3);
  CopyBuffer copy;
  copy.CopyFromMap(map, CellRect{10, 10, 6, 4}, kBackgroundPlane | kForegroundPlane | kInfoPlane);
  EditContext context = BackgroundOnly(1);
  ViewWindow view{100, 50, 40, 28};
  for (auto _ : state)
    for (int y = view.y; y < view.y + view.rows; ++y)
      for (int x = view.x; x < view.x + view.columns; ++x)
        benchmark::DoNotOptimize(PreviewPaste(map, copy, {x, y}, view, context));
  state.SetItemsProcessed(state.iterations() * view.columns * view.rows);
}

BENCHMARK(BM_FloodFillWholeMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillWholeMapWithPollAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFloodFillWithUndo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillLevelBackground)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PastePreviewAcrossTheView)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
