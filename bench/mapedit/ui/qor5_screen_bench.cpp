// How fast QOR5 redraws a full 640 x 480 screen of 16 x 16 map cells: every cell composed
// from a background tile, a masked foreground tile (every other cell) and an icon (every
// fourth), blitted plane by plane, and the picture presented as the window does it up to the
// texture upload: rendered from display memory to an indexed frame, then converted pixel by
// pixel to the texture-sized ARGB buffer by the same function the SDL backend calls. The
// parts are measured apart too. Frames per second are the "fps" counter.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "mapedit/platform/display.h"
#include "mapedit/platform/headless.h"
#include "mapedit/platform/xms_driver.h"
#include "mapedit/ui/ui.h"

namespace {

using namespace qor5;

constexpr int kTiles = 256, kMasked = 64;

struct Setup {
  Setup() : driver(MappedXmsDriver::CreatePrivate({16384, 64})), machine(backend), ui((machine.SetXms(driver.get()), machine)) {
    ui.screen.SetVideoMode(video_mode::kEga640);
    std::mt19937 random(5);
    std::vector<std::uint8_t> block;
    for (int i = 0; i < kTiles + kMasked; ++i) {
      graphics.offsets.push_back(static_cast<std::int32_t>(block.size()));
      int bytes = TileBytes(video_mode::kEga640, 2, i >= kTiles);
      for (int b = 0; b < bytes; ++b) block.push_back(static_cast<std::uint8_t>(random()));
    }
    graphics.block = ui.xms.Allocate(static_cast<std::uint32_t>(block.size()));
    ui.xms.Store(graphics.block, 0, block);
    ui.screen.SetTileGraphics(&graphics);
    ui.screen.SetIconBounds(kTiles, kTiles + kMasked);
  }

  void DrawScreen(int frame) {
    for (int row = 0; row < 30; ++row)
      for (int col = 0; col < 40; ++col) {
        int n = row * 40 + col + frame;
        ui.screen.ComposeCell(n % kTiles, n % 2 ? kTiles + n % kMasked : 0, n % 4 == 0 ? kTiles + 1 + n % 7 : 0, 2);
        ui.screen.BlitCell(col * 2, row * 16, 2);
      }
  }

  HeadlessBackend backend;
  std::unique_ptr<MappedXmsDriver> driver;
  Machine machine;
  Ui ui;
  TileGraphics graphics;
  Frame frame;
  std::vector<std::uint32_t> texture;  // the window's ARGB8888 pixels
};

void ComposeBlitAndPresent(benchmark::State& state) {
  Setup s;
  int n = 0;
  for (auto _ : state) {
    s.DrawScreen(n++);
    s.machine.Render(s.frame);
    FrameToArgb(s.frame, s.texture);
    benchmark::DoNotOptimize(s.texture.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1200, benchmark::Counter::kIsRate);
}
BENCHMARK(ComposeBlitAndPresent)->Unit(benchmark::kMillisecond);

void ComposeAndBlitOnly(benchmark::State& state) {
  Setup s;
  int n = 0;
  for (auto _ : state) {
    s.DrawScreen(n++);
    benchmark::DoNotOptimize(s.machine.display().plane(0).data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ComposeAndBlitOnly)->Unit(benchmark::kMillisecond);

// Display memory to the texture's pixels: the window's share of a frame.
void PresentOnly(benchmark::State& state) {
  Setup s;
  s.DrawScreen(0);
  for (auto _ : state) {
    s.machine.Render(s.frame);
    FrameToArgb(s.frame, s.texture);
    benchmark::DoNotOptimize(s.texture.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PresentOnly)->Unit(benchmark::kMillisecond);

// Display memory to the indexed frame alone (what a headless screenshot starts from).
void RenderIndexedOnly(benchmark::State& state) {
  Setup s;
  s.DrawScreen(0);
  for (auto _ : state) {
    s.machine.Render(s.frame);
    benchmark::DoNotOptimize(s.frame.index.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(RenderIndexedOnly)->Unit(benchmark::kMillisecond);

// The indexed frame to the texture's ARGB pixels alone.
void ArgbConversionOnly(benchmark::State& state) {
  Setup s;
  s.DrawScreen(0);
  s.machine.Render(s.frame);
  for (auto _ : state) {
    FrameToArgb(s.frame, s.texture);
    benchmark::DoNotOptimize(s.texture.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ArgbConversionOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
