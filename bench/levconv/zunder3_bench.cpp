// Both directions of the level converter on a full game: 100 levels of 64 x 64 cells, every
// header and plane packed with a frequency-built Huffman code (extraction decodes bit by
// bit), in memory without the file writes.
#include <benchmark/benchmark.h>

#include "levconv/convert.h"
#include "tests/levconv/moxfixture.h"

namespace {

const zunder3::test::MoxGame& Game() {
  static const zunder3::test::MoxGame game = [] {
    std::vector<zunder3::test::Level> levels;
    for (int n = 0; n < 100; ++n)
      levels.push_back(zunder3::test::MakeLevel(n, 64, 64, 500u + static_cast<unsigned>(n)));
    return zunder3::test::MakeMoxGame(levels);
  }();
  return game;
}

void BM_ExtractLevels(benchmark::State& state) {
  const auto& game = Game();
  kit::CaptureConsole console;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zunder3::ExtractLevels(game.executable, game.gameMaps, console));
    console.ClearOutput();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * game.gameMaps.size()));
}

void BM_BuildGameFiles(benchmark::State& state) {
  const auto& game = Game();
  kit::CaptureConsole console;
  auto editor = zunder3::ExtractLevels(game.executable, game.gameMaps, console);
  for (auto _ : state) {
    benchmark::DoNotOptimize(zunder3::BuildGameFiles(editor.editorHeader, editor.mapTemp, console));
    console.ClearOutput();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * editor.mapTemp.size()));
}

}  // namespace

BENCHMARK(BM_ExtractLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildGameFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
