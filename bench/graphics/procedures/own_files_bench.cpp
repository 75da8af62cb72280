// The codecs and the export and import of the episodes without a graphics archive: LZW
// decoding of a 1 MB latch file, both run-length packers on a fullscreen picture's planes,
// and a whole export and import of an FND game (fonts, images, two tile files, sprites, five
// pictures).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "graphics/archive/lzw.h"
#include "graphics/frontend/vexilo.h"
#include "graphics/images/runlength.h"
#include "shared/console.h"
#include "shared/files.h"
#include "tests/graphics/procedures/own_files_fixture.h"

namespace {
namespace fs = std::filesystem;

kit::Bytes Planes(std::size_t size) {
  const vexilo::test::Picture p = vexilo::test::BandedPicture(320, size / 160, false, 5);
  kit::Bytes out;
  for (int k = 0; k < 4; ++k) {
    const kit::Bytes plane = vexilo::test::PlaneOf(p, k);
    out.insert(out.end(), plane.begin(), plane.end());
  }
  return out;
}

void BM_LzwDecode(benchmark::State& state) {
  static const kit::Bytes packed = vexilo::test::LzwEncode(Planes(1 << 20));
  std::size_t out = 0;
  for (auto _ : state) {
    vexilo::LzwResult r = vexilo::LzwDecode(packed);
    out = r.output.size();
    benchmark::DoNotOptimize(r.output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
}
BENCHMARK(BM_LzwDecode)->Unit(benchmark::kMillisecond);

void BM_RleFeEncode(benchmark::State& state) {
  const kit::Bytes data = Planes(32768);
  for (auto _ : state) benchmark::DoNotOptimize(vexilo::RleFeEncode(data).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_RleFeEncode);

void BM_RleVornEncode(benchmark::State& state) {
  const kit::Bytes data = Planes(32768);
  for (auto _ : state) benchmark::DoNotOptimize(vexilo::RleVornEncode(data).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_RleVornEncode);

// A fresh folder made current for the benchmark's lifetime, holding the game's files.
class BenchGame {
 public:
  BenchGame() : old_(fs::current_path()) {
    path_ = fs::temp_directory_path() / ("kit-bench-own-" + std::to_string(std::random_device{}()));
    fs::create_directories(path_ / "GAME");
    fs::current_path(path_);
    for (const auto& [name, bytes] : vexilo::test::BuildFndGame().files) kit::WriteFile("GAME/" + name, bytes);
  }
  ~BenchGame() {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

 private:
  fs::path old_, path_;
};

int Run(const std::vector<std::string>& args) {
  kit::CaptureConsole console;
  return vexilo::RunVexilo(args, console, vexilo::StandardProcedures());
}

void BM_FndExportAndImport(benchmark::State& state) {
  BenchGame game;
  const std::vector<std::string> exportArgs = {"-EPISODE=13", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"};
  std::vector<std::string> importArgs = exportArgs;
  importArgs.push_back("-IMPORT");
  for (auto _ : state) {
    if (Run(exportArgs) != 0 || Run(importArgs) != 0) state.SkipWithError("the export or import failed");
  }
}
BENCHMARK(BM_FndExportAndImport)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
