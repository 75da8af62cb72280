// Importing a large graphics archive (the export benchmark's synthetic episode: about 4000
// chunks, 1 MB decoded) from its exported BMP files: every picture converted, the archive,
// header, dictionary and DATA.BAK written and put in place in one commit.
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

  // One import; returns the number of pictures it converted.
  std::size_t Import() {
    std::size_t converted = 0;
    vexilo::Procedures p = vexilo::StandardProcedures();
    p.importGraphicsArchive = [&converted](vexilo::Context& ctx, vexilo::ImportJob& job) {
      vexilo::ImportGraphicsArchive(ctx, job);
      converted = job.cache.conversions();
    };
    Run({"-IMPORT", "-EPISODE=04", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"}, p);
    return converted;
  }

 private:
  static void Run(const std::vector<std::string>& args, const vexilo::Procedures& p = vexilo::StandardProcedures()) {
    kit::CaptureConsole console;
    if (vexilo::RunVexilo(args, console, p) != 0) throw std::runtime_error("vexilo failed:\n" + console.output());
  }
  fs::path old_, path_;
};

// Every picture of the export converted back: there is no cache to take planes from.
void BM_ArchiveImportConvertingEveryPicture(benchmark::State& state) {
  BenchGame game;
  std::size_t converted = 0;
  for (auto _ : state) converted = game.Import();
  state.counters["conversions"] = static_cast<double>(converted);
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::directory_iterator("GFX"))
    if (e.path().filename() != "DATA.BAK") bytes += e.file_size();
  state.counters["input_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["databak_MB"] = static_cast<double>(fs::file_size("GFX/DATA.BAK")) / 1e6;
}
BENCHMARK(BM_ArchiveImportConvertingEveryPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
