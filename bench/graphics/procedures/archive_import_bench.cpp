// Re-importing a large graphics archive (the export benchmark's synthetic episode: about 4000
// chunks, 1 MB decoded) from its exported BMP files, with the conversion cache of an earlier
// import (warm) and without one (cold).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/frontend/vexilo.h"
#include "graphics/procedures/archive_import.h"
#include "shared/console.h"
#include "shared/files.h"
#include "tests/graphics/archive/archive_fixture.h"

namespace {
namespace fs = std::filesystem;

// A fresh folder made current for the benchmark's lifetime: the game's files and their export.
class BenchGame {
 public:
  BenchGame() : old_(fs::current_path()) {
    path_ = fs::temp_directory_path() / ("kit-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(path_ / "GAME");
    fs::current_path(path_);
    const auto a = vexilo::test::BuildArchive(vexilo::test::MakeLargeArchive());
    kit::WriteFile("GAME/EGAGRAPH.VN4", a.graph);
    kit::WriteFile("GAME/EGAHEAD.VN4", a.header);
    kit::WriteFile("GAME/EGADICT.VN4", a.dictionary);
    Run({"-EPISODE=04", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"});
  }
  ~BenchGame() {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

  // One import; returns how its cache lookups went.
  vexilo::CacheStats Import() {
    vexilo::CacheStats stats;
    vexilo::Procedures p = vexilo::StandardProcedures();
    p.importGraphicsArchive = [&stats](vexilo::Context& ctx, vexilo::ImportJob& job) {
      vexilo::ImportGraphicsArchive(ctx, job);
      stats = job.cache.stats();
    };
    Run({"-IMPORT", "-EPISODE=04", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"}, p);
    return stats;
  }

 private:
  static void Run(const std::vector<std::string>& args, const vexilo::Procedures& p = vexilo::StandardProcedures()) {
    kit::CaptureConsole console;
    if (vexilo::RunVexilo(args, console, p) != 0) throw std::runtime_error("vexilo failed:\n" + console.output());
  }
  fs::path old_, path_;
};

void Report(benchmark::State& state, const vexilo::CacheStats& s) {
  state.counters["cache_hits"] = static_cast<double>(s.hits);
  state.counters["conversions"] = static_cast<double>(s.misses);
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::directory_iterator("GFX"))
    if (e.path().filename() != "DATA.BAK") bytes += e.file_size();
  state.counters["input_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["databak_MB"] = static_cast<double>(fs::file_size("GFX/DATA.BAK")) / 1e6;
}

// DATA.BAK of the previous import in place: unchanged pictures are copied from it.
void BM_ArchiveReimportWarmCache(benchmark::State& state) {
  BenchGame game;
  game.Import();
  vexilo::CacheStats stats;
  for (auto _ : state) stats = game.Import();
  Report(state, stats);
}
BENCHMARK(BM_ArchiveReimportWarmCache)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// No DATA.BAK: every picture is converted.
void BM_ArchiveReimportColdCache(benchmark::State& state) {
  BenchGame game;
  vexilo::CacheStats stats;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove("GFX/DATA.BAK");
    state.ResumeTiming();
    stats = game.Import();
  }
  Report(state, stats);
}
BENCHMARK(BM_ArchiveReimportColdCache)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
