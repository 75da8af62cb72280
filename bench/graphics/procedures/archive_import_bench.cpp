// Importing the export of the large archive (the export benchmark's synthetic episode: about
// 4000 chunks, 1 MB decoded): every picture converted, the archive, header, dictionary and
// DATA.BAK written and put in place in one commit; against reading the files the import reads
// (LIST.TXT and every file it names) and writing the files it writes, plainly, in the same
// iterations. The import's commit syncs each file it writes and the folders it renames them
// in, so the plain writes sync each file and then both folders too; the commit's temporaries,
// journals and renames are the import's own cost.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/graphics/procedures/bench_game.h"
#include "graphics/procedures/archive_import.h"
#include "shared/files.h"

namespace {
namespace fs = std::filesystem;
using vexilo::bench::BenchGame;
using vexilo::bench::PlainFile;
using vexilo::bench::Seconds;

const std::vector<std::string> kExport = {"-EPISODE=04", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"};
const std::vector<std::string> kImport = {"-IMPORT", "-EPISODE=04", "-FILEPATH='GAME\\'", "-BMPATH='GFX'"};

// One import; returns the number of pictures it converted.
std::size_t Import() {
  std::size_t converted = 0;
  vexilo::Procedures p = vexilo::StandardProcedures();
  p.importGraphicsArchive = [&converted](vexilo::Context& ctx, vexilo::ImportJob& job) {
    vexilo::ImportGraphicsArchive(ctx, job);
    converted = job.cache.conversions();
  };
  vexilo::bench::Run(kImport, p);
  return converted;
}

// Each file read whole, plainly.
std::size_t PlainReads(const std::vector<std::string>& names) {
  std::size_t total = 0;
  std::vector<char> buffer(1 << 16);
  for (const std::string& name : names) {
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (!in) throw std::runtime_error("cannot read " + name);
    std::setvbuf(in, nullptr, _IONBF, 0);
    kit::Bytes data;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
      data.insert(data.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    std::fclose(in);
    total += data.size();
  }
  return total;
}

void SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0 || ::close(fd) != 0) throw std::runtime_error("cannot sync " + path);
}

// Each file written where it belongs and synced, then the folders.
void PlainSyncedWrites(const std::vector<PlainFile>& files) {
  for (const auto& f : files) {
    const int fd = ::open(f.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, f.bytes.data(), f.bytes.size()) != static_cast<ssize_t>(f.bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0)
      throw std::runtime_error("cannot write " + f.name);
  }
  for (const char* folder : {"PLAIN/GAME", "PLAIN/GFX"}) SyncPath(folder, O_RDONLY | O_DIRECTORY);
}

void BM_ArchiveImportAgainstReadsAndWrites(benchmark::State& state) {
  BenchGame game;
  vexilo::bench::Run(kExport);
  std::size_t converted = Import();
  // What the import reads and what it writes.
  std::vector<std::string> read = {"GFX/LIST.TXT"};
  for (const PlainFile& f : vexilo::bench::ListedFiles("GFX", false, false)) read.push_back("GFX/" + f.name);
  std::vector<PlainFile> written;
  for (const char* name : {"GAME/EGAGRAPH.VN4", "GAME/EGAHEAD.VN4", "GAME/EGADICT.VN4", "GFX/DATA.BAK"})
    written.push_back({std::string("PLAIN/") + name, kit::ReadFile(name)});
  fs::create_directories("PLAIN/GAME");
  fs::create_directories("PLAIN/GFX");
  double importTime = 0, readTime = 0, writeTime = 0;
  std::size_t inputBytes = 0;
  for (auto _ : state) {
    const double i = Seconds([&] { converted = Import(); });
    const double r = Seconds([&] { inputBytes = PlainReads(read); });
    const double w = Seconds([&] { PlainSyncedWrites(written); });
    importTime += i;
    readTime += r;
    writeTime += w;
    state.SetIterationTime(i);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["import_ms"] = 1000 * importTime / n;
  state.counters["plain_reads_ms"] = 1000 * readTime / n;
  state.counters["synced_writes_ms"] = 1000 * writeTime / n;
  state.counters["ratio"] = importTime / (readTime + writeTime);
  state.counters["conversions"] = static_cast<double>(converted);
  state.counters["files_read"] = static_cast<double>(read.size());
  state.counters["input_MB"] = static_cast<double>(inputBytes) / 1e6;
  state.counters["databak_MB"] = static_cast<double>(written.back().bytes.size()) / 1e6;
}
BENCHMARK(BM_ArchiveImportAgainstReadsAndWrites)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
