// The export of a large graphics archive (about 4000 chunks, 1 MB decoded, Huffman-coded)
// against writing the same output files with plain sequential writes, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/frontend/vexilo.h"
#include "shared/console.h"
#include "shared/files.h"
#include "tests/graphics/archive/archive_fixture.h"

namespace {
namespace fs = std::filesystem;

// A fresh folder made current for the benchmark's lifetime, holding the game's files.
class BenchGame {
 public:
  // The previous folder is remembered before anything changes, because the destructor has to
  // return to it. All later relative paths, such as GAME/, GFX and PLAIN/, resolve inside the new
  // folder.
  BenchGame() : old_(fs::current_path()) {
    path_ = fs::temp_directory_path() / ("kit-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(path_ / "GAME");
    fs::current_path(path_);
    const auto chunks = vexilo::test::MakeLargeArchive();
    const auto a = vexilo::test::BuildArchive(chunks);
    for (const auto& c : chunks) decodedBytes_ += c.data.size();
    chunkCount_ = chunks.size();
    kit::WriteFile("GAME/EGAGRAPH.VN4", a.graph);
    kit::WriteFile("GAME/EGAHEAD.VN4", a.header);
    kit::WriteFile("GAME/EGADICT.VN4", a.dictionary);
  }
  ~BenchGame() {
    // Leave the folder before deleting it, since some systems refuse to remove the current
    // directory. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::size_t decodedBytes() const { return decodedBytes_; }
  std::size_t chunkCount() const { return chunkCount_; }

 private:
  fs::path old_, path_;
  std::size_t decodedBytes_ = 0, chunkCount_ = 0;
};

// Runs the whole command in-process with its output captured, and needs a live BenchGame to supply
// the current folder. A non-zero status becomes an exception carrying that output.
void Export() {
  kit::CaptureConsole console;
  int status = vexilo::RunVexilo({"-EPISODE=04", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"}, console,
                                 vexilo::StandardProcedures());
  if (status != 0) throw std::runtime_error("export failed:\n" + console.output());
}

// What one export wrote, to be written again the plain way.
std::vector<kit::OutputFile> ExportedFiles() {
  std::vector<kit::OutputFile> files;
  // GFX must already exist, or the iterator throws. Its order is unspecified, so the plain writes
  // may follow a different order from the export's.
  for (const auto& e : fs::directory_iterator("GFX"))
    files.emplace_back(e.path().filename().string(), kit::ReadFile("GFX/" + e.path().filename().string()));
  return files;
}

void PlainWrites(const std::vector<kit::OutputFile>& files) {
  for (const auto& f : files) {
    std::FILE* out = std::fopen(("PLAIN/" + f.name()).c_str(), "wb");
    // fclose is checked too, because buffered data may only fail to reach the disk there. An empty
    // file passes, as 0 bytes written equals its size of 0.
    if (!out || std::fwrite(f.bytes().data(), 1, f.bytes().size(), out) != f.bytes().size() || std::fclose(out) != 0)
      throw std::runtime_error("cannot write " + f.name());
  }
}

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both measured in every iteration, so that the ratio compares like with like.
void BM_ArchiveExportAgainstPlainWrites(benchmark::State& state) {
  BenchGame game;
  // This untimed run fills GFX for the file list, so the timed exports write into an existing
  // folder.
  Export();
  const std::vector<kit::OutputFile> files = ExportedFiles();
  fs::create_directory("PLAIN");
  double exportTime = 0, plainTime = 0;
  for (auto _ : state) {
    const double e = Seconds(Export);
    const double p = Seconds([&] { PlainWrites(files); });
    exportTime += e;
    plainTime += p;
    // Only the export counts as the benchmark's time; the plain writes appear just in the
    // counters.
    state.SetIterationTime(e);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["export_ms"] = 1000 * exportTime / n;
  state.counters["plain_writes_ms"] = 1000 * plainTime / n;
  // A ratio of totals, so the iteration count cancels: 0.6 s against 0.2 s gives 3.
  state.counters["ratio"] = exportTime / plainTime;
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["chunks"] = static_cast<double>(game.chunkCount());
  state.counters["decoded_MB"] = static_cast<double>(game.decodedBytes()) / 1e6;
}
BENCHMARK(BM_ArchiveExportAgainstPlainWrites)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
