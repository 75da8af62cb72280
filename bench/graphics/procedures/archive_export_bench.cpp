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

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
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

void Export() {
  kit::CaptureConsole console;
  int status = vexilo::RunVexilo({"-EPISODE=04", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"}, console,
                                 vexilo::StandardProcedures());
  if (status != 0) throw std::runtime_error("export failed:\n" + console.output());
}

struct PlainFile {
  std::string name;
  kit::Bytes bytes;
};

// What one export wrote, in the order it writes them (its LIST.TXT's, the list last).
std::vector<PlainFile> ExportedFiles() {
  std::vector<PlainFile> files;
  std::set<std::string> named;
  const kit::Bytes listBytes = kit::ReadFile("GFX/LIST.TXT");
  const std::string list(listBytes.begin(), listBytes.end());
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find("\r\n", at);
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(at, end - at);
    at = end + 2;
    const std::size_t colon = line.find(": ");
    if (line.empty() || line[0] == '~' || colon == std::string::npos) continue;
    std::string name = line.substr(colon + 2);
    name = name.substr(0, name.find(' '));
    if (named.insert(name).second) files.push_back({name, kit::ReadFile("GFX/" + name)});
  }
  files.push_back({"LIST.TXT", listBytes});
  std::size_t inFolder = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("GFX")) ++inFolder;
  if (inFolder != files.size()) throw std::runtime_error("LIST.TXT does not name every file the export wrote");
  return files;
}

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

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
