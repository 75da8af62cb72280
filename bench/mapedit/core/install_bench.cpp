// Installing 3000 unmasked and 1000 masked EGA 16x16 tiles, packed with a code fitted to
// them, into a private extended memory through the editor's XMS layer, from each source of
// the packed data: the archive in conventional memory, a copy in extended memory, and the
// file read tile by tile.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "mapedit/core/tile_install.h"
#include "mapedit/platform/xms_driver.h"
#include "mapedit/ui/xms_layer.h"
#include "tests/mapedit/core/project_fixture.h"

namespace {

constexpr std::size_t kTiles = 3000, kMaskedTiles = 1000;

// The archive written once into a folder of its own, removed at exit.
struct Project {
  std::filesystem::path folder;
  qor5::test::TileArchive archive;
  Project() {
    folder = std::filesystem::temp_directory_path() / ("qor5-install-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    archive = qor5::test::MakeTileArchive(2, qor5::kEgaFamily, kTiles, kMaskedTiles, {17, 2500, 3100});
    qor5::test::WriteTileArchive(archive, folder.string() + "/", 'E', "VN4");
  }
  ~Project() { std::filesystem::remove_all(folder); }
};

const Project& TheProject() {
  static const Project project;
  return project;
}

void BM_InstallGraphics(benchmark::State& state) {
  const Project& p = TheProject();
  const auto source = static_cast<qor5::PackedSource>(state.range(0));
  auto driver = qor5::MappedXmsDriver::CreatePrivate({16384, 64});
  qor5::Xms xms(driver.get());
  xms.XmsInit();
  qor5::InstallRequest request;
  request.folder = p.folder.string() + "/";
  request.ext = "VN4";
  request.videoMode = 1;
  request.fromMenu = true;
  request.gfx = p.archive.gfx;
  request.tileSize = 2;
  request.freeConventionalBytes = source == qor5::PackedSource::Conventional ? 1u << 24 : 0;
  if (source == qor5::PackedSource::FileReads) {
    // Leave room for the tiles but too little for a copy of the archive.
    const std::uint64_t tilesKB = (std::uint64_t{kTiles - 2} * 128 + std::uint64_t{kMaskedTiles - 1} * 160 + 1023) / 1024;
    xms.Allocate(static_cast<std::uint32_t>((xms.FreeKB() - tilesKB - 1) * 1024));
  }
  qor5::InstallHooks hooks;
  for (auto _ : state) {
    qor5::InstalledGraphics installed;
    qor5::InstallResult r = qor5::InstallGraphics(request, installed, xms, hooks);
    if (r.status != qor5::InstallStatus::Ok || r.source != source) {
      state.SkipWithError("the installation did not take the intended path");
      break;
    }
    installed.FreeAll(xms);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (kTiles + kMaskedTiles)));
  state.SetLabel(source == qor5::PackedSource::Conventional   ? "archive in memory"
                 : source == qor5::PackedSource::ExtendedCopy ? "archive copied to XMS"
                                                              : "tile by tile from the file");
}
BENCHMARK(BM_InstallGraphics)
    ->Arg(static_cast<int>(qor5::PackedSource::Conventional))
    ->Arg(static_cast<int>(qor5::PackedSource::ExtendedCopy))
    ->Arg(static_cast<int>(qor5::PackedSource::FileReads))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
