// Vexilo's start-up work that scales with the user's data: restoring a full DATA.BAK (one
// file per stored picture) and preparing a long LIST.TXT.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "graphics/frontend/restore.h"
#include "graphics/images/conversion_cache.h"
#include "graphics/images/listfile.h"
#include "shared/console.h"
#include "shared/files.h"

namespace {
namespace fs = std::filesystem;

// A fresh folder made current for the benchmark's lifetime.
class BenchFolder {
 public:
  BenchFolder() : old_(fs::current_path()) {
    path_ = fs::temp_directory_path() / ("kit-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~BenchFolder() {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(path_, ec);
  }

 private:
  fs::path old_, path_;
};

// DATA.BAK holding `pictures` unmasked bitmaps of 16 x 16 pixels (a 246-byte BMP each).
kit::Bytes FullDataBak(int pictures) {
  vexilo::ConversionCache cache;
  cache.StartBody(std::string(20000, 'L') + "~");
  for (int i = 0; i < pictures; ++i) {
    cache.newSlots()[980 + i] = vexilo::databak::kBodyOffset + static_cast<std::uint32_t>(cache.body().size());
    kit::ByteWriter bmp;
    bmp.appendString("BM");
    bmp.appendU32(246);
    bmp.appendZeros(240);
    cache.body().insert(cache.body().end(), bmp.bytes().begin(), bmp.bytes().end());
    cache.body().insert(cache.body().end(), 4 + 4 * 32, 0);  // plane length and planes
  }
  return cache.Serialize(4);
}

void BM_RestoreFullDataBak(benchmark::State& state) {
  BenchFolder folder;
  kit::WriteFile("DATA.BAK", FullDataBak(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    kit::CaptureConsole console;
    vexilo::Context ctx(console);
    vexilo::RestoreFromBackup(ctx, "DATA.BAK");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RestoreFullDataBak)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PrepareLongListFile(benchmark::State& state) {
  BenchFolder folder;
  std::string list = "~Unmasked 16x16 tiles:\n";
  for (int i = 0; i < state.range(0); ++i) list += "  " + std::to_string(i) + ": 4TIL" + std::to_string(i) + ".BMP\n";
  for (auto _ : state) {
    state.PauseTiming();
    kit::WriteFile("LIST.TXT", list);
    state.ResumeTiming();
    benchmark::DoNotOptimize(vexilo::PrepareListFile(""));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(BM_PrepareLongListFile)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
