// The codecs and the export and import of the episodes without a graphics archive: LZW
// decoding of a 1 MB latch file, both run-length packers on a fullscreen picture's planes,
// and the export of an FND game (fonts, images, two tile files, sprites, five pictures) and
// the import of that export, every picture converted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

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

const std::vector<std::string> kExportArgs = {"-EPISODE=13", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"};
const std::vector<std::string> kImportArgs = {"-EPISODE=13", "-FILEPATH='GAME\\'", "-BMPATH='GFX'", "-IMPORT"};

void BM_FndExport(benchmark::State& state) {
  BenchGame game;
  for (auto _ : state) {
    if (Run(kExportArgs) != 0) state.SkipWithError("the export failed");
  }
}
BENCHMARK(BM_FndExport)->Unit(benchmark::kMillisecond);

// The import of the export: every picture converted, the game's files and DATA.BAK committed.
void BM_FndImportConvertingEveryPicture(benchmark::State& state) {
  BenchGame game;
  if (Run(kExportArgs) != 0) state.SkipWithError("the export failed");
  for (auto _ : state) {
    if (Run(kImportArgs) != 0) state.SkipWithError("the import failed");
  }
}
BENCHMARK(BM_FndImportConvertingEveryPicture)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
