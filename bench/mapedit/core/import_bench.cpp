// qor5 --import-game on a released game of 20 maps of 100 x 100 cells with all three planes,
// its graphics header, dictionary and map header inside the executable: finding them,
// decoding the archive and every map, the compression of the round-trip check, and (for the
// whole command) writing the project's files. Every run starts from the game's own files,
// put back before it, so that each one searches the executable as a first import does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapedit/core/game_import.h"
#include "mapedit/core/gamemaps.h"
#include "shared/files.h"
#include "tests/mapedit/core/game_fixture.h"

namespace {

namespace fs = std::filesystem;

// The game's folder, made once and removed at exit, with its files as the game came.
struct Game {
  fs::path folder;
  std::string name;
  std::map<std::string, kit::Bytes> files;
  Game() {
    folder = fs::temp_directory_path() / ("qor5-import-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    name = folder.string() + "/";
    qor5::test::ReleasedGameSpec spec;
    spec.maps = qor5::test::LargeGameMaps(20, 100, 100);
    qor5::test::MakeReleasedGame(name, spec);
    for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = kit::ReadFile(e.path().string());
  }
  ~Game() { fs::remove_all(folder); }
  // The folder as the game came: what an import wrote (the project, the EGAHEAD and EGADICT
  // it found in the executable, the copies it keeps) is gone.
  void PutBack() const {
    for (const auto& e : fs::directory_iterator(folder))
      if (!files.count(e.path().filename().string())) fs::remove_all(e.path());
    for (const auto& [file, bytes] : files)
      if (kit::ReadFile(name + file) != bytes) kit::WriteFile(name + file, bytes);
  }
};

const Game& TheGame() {
  static const Game game;
  return game;
}

void BM_ImportGame(benchmark::State& state) {
  const Game& g = TheGame();
  std::string said;
  for (auto _ : state) {
    state.PauseTiming();
    g.PutBack();
    state.ResumeTiming();
    said = qor5::ImportGame(qor5::GameImportOptions{g.name, "VN4", false});
    benchmark::DoNotOptimize(said);
  }
  g.PutBack();
  // Each run found the graphics header in the executable and wrote it.
  if (said.find("Wrote " + g.name + "EGAHEAD.VN4") == std::string::npos) state.SkipWithError(said.c_str());
  state.counters["maps"] = 20;
}

void BM_PrepareGameImport(benchmark::State& state) {
  const Game& g = TheGame();
  // The preparation writes nothing: the folder stays as the game came.
  g.PutBack();
  for (auto _ : state) benchmark::DoNotOptimize(qor5::PrepareGameImport(qor5::GameImportOptions{g.name, "VN4", false}));
}

// The map header behind 512 KB of `filler` (4-byte words, repeated).
struct Search {
  kit::Bytes maps, exe;
  std::size_t headerAt = 0;
};
Search SearchInput(const Game& g, const std::function<std::uint32_t(std::size_t word)>& filler) {
  Search s;
  s.maps = kit::ReadFile(g.name + "GAMEMAPS.VN4");
  const kit::Bytes game = kit::ReadFile(g.name + "VORN4E.EXE");
  const std::size_t at = *qor5::FindGameHeaderInExecutable(game, s.maps);
  kit::ByteWriter exe;
  for (std::size_t w = 0; w < 512 * 1024 / 4; ++w) exe.appendU32(filler(w));
  s.headerAt = exe.size();
  exe.appendBytes(std::span(game).subspan(at, qor5::GameHeader::kOffsetsSize));
  s.exe = exe.take();
  if (qor5::FindGameHeaderInExecutable(s.exe, s.maps) != s.headerAt) throw std::logic_error("the header is not found");
  return s;
}

// The search's cheapest input: every byte before the header is 0, and a place whose word is 0
// (an empty slot) is skipped at once.
void BM_FindGameHeaderInZeros(benchmark::State& state) {
  const Search s = SearchInput(TheGame(), [](std::size_t) { return 0u; });
  for (auto _ : state) benchmark::DoNotOptimize(qor5::FindGameHeaderInExecutable(s.exe, s.maps));
}

// A costly input: every fourth place before the header holds the offset of one of the game's
// map records, each judged in full (the record, its size and every plane); every 50th such
// offset points past GAMEMAPS, so that no hundred of them in a row make a header. The places
// between read words made of two offsets' bytes, which point outside GAMEMAPS or at no record.
void BM_FindGameHeaderBehindMapOffsets(benchmark::State& state) {
  const Game& g = TheGame();
  const kit::Bytes game = kit::ReadFile(g.name + "VORN4E.EXE");
  const kit::Bytes maps = kit::ReadFile(g.name + "GAMEMAPS.VN4");
  const std::size_t at = *qor5::FindGameHeaderInExecutable(game, maps);
  std::vector<std::uint32_t> records;
  for (int slot = 0; slot < qor5::kMapSlots; ++slot) {
    const std::uint32_t offset = kit::ByteReader(game, "exe").u32At(at + 2 + 4 * static_cast<std::size_t>(slot));
    if (offset != 0 && offset != 0xFFFFFFFF) records.push_back(offset);
  }
  const Search s = SearchInput(g, [&](std::size_t w) {
    return w % 50 == 49 ? static_cast<std::uint32_t>(maps.size() + 1) : records[w % records.size()];
  });
  for (auto _ : state) benchmark::DoNotOptimize(qor5::FindGameHeaderInExecutable(s.exe, s.maps));
}

}  // namespace

BENCHMARK(BM_FindGameHeaderInZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindGameHeaderBehindMapOffsets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareGameImport)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
