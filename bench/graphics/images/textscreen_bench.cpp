// Text screens at their worst: a screen with a run per cell (the longest drawing code and pool
// search) and a scan over the whole 18000-byte window of drawing code.
#include <benchmark/benchmark.h>

#include "graphics/images/textscreen.h"

namespace {

kit::Bytes RunPerCellScreen() {
  kit::Bytes screen(vexilo::kScreenBytes);
  for (std::size_t cell = 0; cell < screen.size() / 2; ++cell) {
    screen[2 * cell] = static_cast<std::uint8_t>(0x20 + cell % 0xDF);
    screen[2 * cell + 1] = static_cast<std::uint8_t>(cell % 2 ? 0x1F : 0x4E);
  }
  return screen;
}

void BM_MakeLumbrixScreenCode(benchmark::State& state) {
  const kit::Bytes screen = RunPerCellScreen();
  for (auto _ : state) benchmark::DoNotOptimize(vexilo::MakeLumbrixScreenCode(screen));
}
BENCHMARK(BM_MakeLumbrixScreenCode);

void BM_ReadLumbrixScreen(benchmark::State& state) {
  // The code of that screen (longer than the scan window) with its pool where the code
  // addresses it, behind a data segment marked by "Borland".
  const vexilo::LumbrixScreenCode made = vexilo::MakeLumbrixScreenCode(RunPerCellScreen());
  kit::Bytes exe(64, 0);
  exe.push_back(0xFF);
  exe.insert(exe.end(), made.code.begin(), made.code.end());
  const std::size_t dataSegment = exe.size();
  exe.insert(exe.end(), {0, 0, 0, 0, 'B', 'o', 'r', 'l', 'a', 'n', 'd'});
  exe.resize(dataSegment + 65536 - 4000, 0);
  exe.insert(exe.end(), made.pool.begin(), made.pool.end());
  for (auto _ : state) benchmark::DoNotOptimize(vexilo::ReadLumbrixScreen(exe, "LUMBRIX.EXE"));
}
BENCHMARK(BM_ReadLumbrixScreen);

}  // namespace
BENCHMARK_MAIN();
