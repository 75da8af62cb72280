// SPLICER from its start to the prepared run, for the plain and the packed game: finding and
// reading the script and MOXY.EXE, loading (and unpacking) the game, the script's patches and
// redirections, and the executable and run file handed to DOSBox. DOSBox itself is not
// started: the runner only keeps the prepared run.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <random>

#include "patcher/dosbox.h"
#include "patcher/startup.h"
#include "shared/console.h"
#include "shared/files.h"
#include "tests/patcher/exe_builder.h"

namespace {

namespace fs = std::filesystem;

class KeepingRunner : public splicer::GameRunner {
 public:
  void Run(const splicer::PreparedRun& run) override { benchmark::DoNotOptimize(run.runFile.data()); }
};

// A game folder with MOXY.EXE (2000 relocations) and a script of patches, a copied file and
// redirections; removed at the end of the benchmark.
class GameFolder {
 public:
  explicit GameFolder(bool packed) {
    std::string pattern = (fs::temp_directory_path() / "splicer-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
    const kit::Bytes image = splicer::test::MakeGameImage(207760, 7);
    std::mt19937 random(3);
    std::vector<std::uint32_t> relocations;
    for (std::uint32_t at = 0x20; relocations.size() < 2000; at += 2 + random() % 150) relocations.push_back(at);
    kit::Bytes executable;
    if (packed) {
      splicer::test::PackSpec spec;
      spec.image = image;
      spec.relocations = relocations;
      spec.entry = {0x1000, 0x10};
      spec.stack = {0x3000, 0x400};
      spec.moduleSize = 81920;
      executable = splicer::test::PackLz91(spec);
    } else {
      splicer::test::MzSpec spec;
      spec.module = image;
      for (std::uint32_t at : relocations)
        spec.relocations.push_back({static_cast<std::uint16_t>(at & 15), static_cast<std::uint16_t>(at >> 4)});
      spec.entry = {0x1000, 0x10};
      spec.stack = {0x3000, 0x400};
      spec.minAlloc = 0x100;
      executable = splicer::test::BuildMz(spec);
    }
    fs::create_directories(path_ / "MODS");
    kit::WriteFile((path_ / "MOXY.EXE").string(), executable);
    kit::WriteFile((path_ / "MODS" / "DATA.BIN").string(), kit::Bytes(4096, 0x5A));
    std::string script = "%ext MX3\n";
    for (int i = 0; i < 20; ++i)
      script += "%patch " + std::to_string(0x1000 + i * 0x800) + " 0x90 0x1234RW 0x00100020RL \"text\"\n";
    script += "%patchfile 0x20000 data.bin\n%level.dir maps\n";
    for (int i = 1; i <= 6; ++i) script += "%level.file " + std::to_string(i) + " level" + std::to_string(i) + ".bin\n";
    script += "%egahead head.bin\n%egasprit \\gfx\\sprites.bin\n%egalatch ..\\..\\latch.bin\n%end\n";
    kit::WriteFile((path_ / "MODS" / "PATCH.PAT").string(), script);
  }
  ~GameFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void BM_StartToPreparedRun(benchmark::State& state) {
  GameFolder folder(state.range(0) != 0);
  const fs::path old = fs::current_path();
  fs::current_path(folder.path());
  KeepingRunner runner;
  kit::CaptureConsole console;
  for (auto _ : state) {
    if (splicer::RunSplicer({"MODS", "-level", "5"}, console, runner) != 0)
      state.SkipWithError(console.output().c_str());
    console.ClearOutput();
  }
  fs::current_path(old);
  state.SetLabel(state.range(0) ? "packed, 81920 bytes" : "plain, 207760 bytes");
}

}  // namespace

BENCHMARK(BM_StartToPreparedRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
