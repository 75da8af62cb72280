// The export of a large graphics archive (about 4000 chunks, 1 MB decoded, Huffman-coded, 2227
// files out) against plain writes of the same files, measured in the same iterations:
//  - into a folder that does not hold them yet (the first export), against files created and
//    written one after the other;
//  - over the files of the export before (the export again), against the same files rewritten
//    in place, truncated and written, and against each written into a temporary renamed over
//    it, which is what replacing a file whole so that it is always old or new costs.
// Neither side syncs: the export guarantees old-or-new files to a killed run, not to a power
// failure, and syncs nothing. Export and plain writes take turns going first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/graphics/procedures/bench_game.h"

namespace {
namespace fs = std::filesystem;
using vexilo::bench::BenchGame;
using vexilo::bench::PlainFile;
using vexilo::bench::Seconds;

void Export() { vexilo::bench::Run({"-EPISODE=04", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"}); }

// What one export wrote, in the order it writes them (its LIST.TXT's, the list last).
std::vector<PlainFile> ExportedFiles() { return vexilo::bench::ListedFiles("GFX", true, true); }

void WriteWhole(const std::string& path, const kit::Bytes& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // Unbuffered: one write call for the whole file, as the export makes.
  if (!out || std::setvbuf(out, nullptr, _IONBF, 0) != 0 ||
      std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0)
    throw std::runtime_error("cannot write " + path);
}

// Each file created (or truncated) and written where it belongs.
void PlainWrites(const std::vector<PlainFile>& files) {
  for (const auto& f : files) WriteWhole("PLAIN/" + f.name, f.bytes);
}

// Each file written into a temporary beside it and renamed over it.
void AtomicPlainWrites(const std::vector<PlainFile>& files) {
  for (const auto& f : files) {
    const std::string temporary = "PLAIN/" + f.name + ".tmp";
    WriteWhole(temporary, f.bytes);
    if (std::rename(temporary.c_str(), ("PLAIN/" + f.name).c_str()) != 0)
      throw std::runtime_error("cannot rename " + temporary);
  }
}


void RemoveFolders() {
  fs::remove_all("GFX");
  fs::remove_all("PLAIN");
}

void Counters(benchmark::State& state, const BenchGame& game, std::size_t files) {
  state.counters["files"] = static_cast<double>(files);
  state.counters["chunks"] = static_cast<double>(game.chunkCount());
  state.counters["decoded_MB"] = static_cast<double>(game.decodedBytes()) / 1e6;
}

// The first export: neither GFX nor PLAIN exists when the iteration starts.
void BM_ArchiveExportAgainstPlainWrites(benchmark::State& state) {
  BenchGame game;
  Export();
  const std::vector<PlainFile> files = ExportedFiles();
  double exportTime = 0, plainTime = 0;
  bool exportFirst = true;
  for (auto _ : state) {
    RemoveFolders();
    fs::create_directory("PLAIN");
    double e = 0, p = 0;
    if (exportFirst) e = Seconds(Export);
    p = Seconds([&] { PlainWrites(files); });
    if (!exportFirst) e = Seconds(Export);
    exportFirst = !exportFirst;
    exportTime += e;
    plainTime += p;
    state.SetIterationTime(e);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["export_ms"] = 1000 * exportTime / n;
  state.counters["plain_writes_ms"] = 1000 * plainTime / n;
  state.counters["ratio"] = exportTime / plainTime;
  Counters(state, game, files.size());
}
BENCHMARK(BM_ArchiveExportAgainstPlainWrites)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The export again over its own files, the plain writes over theirs.
void BM_ArchiveExportAgainAgainstPlainWrites(benchmark::State& state) {
  BenchGame game;
  Export();
  const std::vector<PlainFile> files = ExportedFiles();
  fs::create_directory("PLAIN");
  PlainWrites(files);
  double exportTime = 0, plainTime = 0, atomicTime = 0;
  for (auto _ : state) {
    const double e = Seconds(Export);
    const double p = Seconds([&] { PlainWrites(files); });
    const double a = Seconds([&] { AtomicPlainWrites(files); });
    exportTime += e;
    plainTime += p;
    atomicTime += a;
    state.SetIterationTime(e);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["export_ms"] = 1000 * exportTime / n;
  state.counters["plain_writes_ms"] = 1000 * plainTime / n;
  state.counters["renamed_writes_ms"] = 1000 * atomicTime / n;
  state.counters["ratio"] = exportTime / plainTime;
  state.counters["ratio_renamed"] = exportTime / atomicTime;
  Counters(state, game, files.size());
}
BENCHMARK(BM_ArchiveExportAgainAgainstPlainWrites)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
