// qor5 --render-map: every map of an imported released game of 20 maps of 100 x 100 cells
// (16x16 tiles, all three planes) into a folder with its index, and the largest maps the files
// allow, a plane of 65536 bytes: 256 x 128 cells of 16x16 tiles (4096 x 2048 pixels) and
// 181 x 181 cells of 32x32 tiles (5792 x 5792 pixels), each into one PNG file. Each run opens
// the project and installs its tiles, as the command does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "mapedit/core/game_import.h"
#include "mapedit/core/maprender.h"
#include "shared/files.h"
#include "tests/mapedit/core/game_fixture.h"
#include "tests/mapedit/core/map_generators.h"
#include "tests/mapedit/core/project_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr std::uint8_t kAllPlanes = qor5::kBackgroundPlane | qor5::kForegroundPlane | qor5::kInfoPlane;

// A folder of its own for each project, made once and removed at exit.
struct Folder {
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  fs::path path;
  std::string name;
  explicit Folder(const std::string& what) {
    path = fs::temp_directory_path() / ("qor5-render-bench-" + what + "-" + std::to_string(::getpid()));
    fs::create_directories(path);
    name = path.string() + "/";
  }
  ~Folder() { fs::remove_all(path); }
};

// A released game of `maps` maps imported into a project.
const Folder& ImportedGame(const std::string& what, const std::vector<qor5::test::GameMapSpec>& maps) {
  static std::map<std::string, std::unique_ptr<Folder>> games;
  auto& folder = games[what];
  if (!folder) {
    folder = std::make_unique<Folder>(what);
    qor5::test::ReleasedGameSpec spec;
    spec.maps = maps;
    qor5::test::MakeReleasedGame(folder->name, spec);
    qor5::ImportGame(qor5::GameImportOptions{folder->name, "VN4", true});
  }
  return *folder;
}

// A project of one 181 x 181 map of 32x32 tiles.
const Folder& LargestOf32() {
  static const Folder f("32");
  static const bool made = [] {
    const qor5::test::TileArchive archive = qor5::test::MakeTileArchive(3, qor5::kEgaFamily, 60, 40);
    qor5::test::WriteTileArchive(archive, f.name, 'E', "VN4");
    qor5::MapProject p("VN4", qor5::MapProjectOptions{f.name, nullptr, nullptr, nullptr});
    p.CreateNew(kAllPlanes, 3, 60, 40, 0, 0);
    p.header.iconRows = 2;
    p.CreateMap(0, "Largest", 181, 181);
    const auto texture = qor5::test::TexturedMapPlane(181, 181, 5);
    for (std::size_t c = 0; c < p.map.planes[0].size(); ++c) {
      p.map.planes[0][c] = static_cast<std::uint16_t>(texture[c] % 60);
      p.map.planes[1][c] = static_cast<std::uint16_t>(c % 7 == 0 ? 1 + c % 39 : 0);
      p.map.planes[2][c] = static_cast<std::uint16_t>(c % 23 == 0 ? 1 + c % 30 : 0);
    }
    p.mapModified = true;
    p.SaveMap();
    return true;
  }();
  (void)made;
  return f;
}

void InFolder(const Folder& folder) { fs::current_path(folder.path); }

void BM_RenderTwentyMapsOf100By100(benchmark::State& state) {
  InFolder(ImportedGame("twenty", qor5::test::LargeGameMaps(20, 100, 100)));
  for (auto _ : state) benchmark::DoNotOptimize(qor5::RenderAllMaps("VN4", "PICTURES", kAllPlanes));
  state.counters["maps"] = 20;
  state.counters["pixels"] = benchmark::Counter(20.0 * 1600 * 1600, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RenderLargestMapOf16x16Tiles(benchmark::State& state) {
  InFolder(ImportedGame("largest", {{0, 256, 128}}));
  for (auto _ : state) benchmark::DoNotOptimize(qor5::RenderMapToFile("VN4", 0, "LARGEST.PNG", kAllPlanes));
  state.counters["pixels"] = benchmark::Counter(4096.0 * 2048, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RenderLargestMapOf32x32Tiles(benchmark::State& state) {
  InFolder(LargestOf32());
  for (auto _ : state) benchmark::DoNotOptimize(qor5::RenderMapToFile("VN4", 0, "LARGEST.PNG", kAllPlanes));
  state.counters["pixels"] = benchmark::Counter(5792.0 * 5792, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_RenderTwentyMapsOf100By100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderLargestMapOf16x16Tiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderLargestMapOf32x32Tiles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
