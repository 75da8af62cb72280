// qor5 --import-game on a released game of 20 maps of 100 x 100 cells with all three planes,
// its graphics header, dictionary and map header inside the executable: finding them,
// decoding the archive and every map, the compression of the round-trip check, and (for the
// whole command) writing the project's files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "mapedit/core/game_import.h"
#include "mapedit/core/gamemaps.h"
#include "shared/files.h"
#include "tests/mapedit/core/game_fixture.h"

namespace {

// The game's folder, made once and removed at exit.
struct Game {
  std::filesystem::path folder;
  std::string name;
  Game() {
    folder = std::filesystem::temp_directory_path() / ("qor5-import-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    name = folder.string() + "/";
    qor5::test::ReleasedGameSpec spec;
    spec.maps = qor5::test::LargeGameMaps(20, 100, 100);
    qor5::test::MakeReleasedGame(name, spec);
  }
  ~Game() { std::filesystem::remove_all(folder); }
};

const Game& TheGame() {
  static const Game game;
  return game;
}

void BM_ImportGame(benchmark::State& state) {
  const Game& g = TheGame();
  for (auto _ : state) benchmark::DoNotOptimize(qor5::ImportGame(qor5::GameImportOptions{g.name, "VN4", true}));
  state.counters["maps"] = 20;
}

void BM_PrepareGameImport(benchmark::State& state) {
  const Game& g = TheGame();
  for (auto _ : state) benchmark::DoNotOptimize(qor5::PrepareGameImport(qor5::GameImportOptions{g.name, "VN4", true}));
}

// The search for the map header in an executable of 512 KB whose every byte before the header
// is 0: the search's slowest case, every offset of every place read.
void BM_FindGameHeaderInZeros(benchmark::State& state) {
  const Game& g = TheGame();
  const kit::Bytes maps = kit::ReadFile(g.name + "GAMEMAPS.VN4");
  const kit::Bytes exe = kit::ReadFile(g.name + "VORN4E.EXE");
  const std::size_t at = *qor5::FindGameHeaderInExecutable(exe, maps);
  kit::Bytes zeros(512 * 1024, 0);
  zeros.insert(zeros.end(), exe.begin() + static_cast<std::ptrdiff_t>(at),
               exe.begin() + static_cast<std::ptrdiff_t>(at + 402));
  for (auto _ : state) benchmark::DoNotOptimize(qor5::FindGameHeaderInExecutable(zeros, maps));
}

}  // namespace

BENCHMARK(BM_FindGameHeaderInZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareGameImport)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
