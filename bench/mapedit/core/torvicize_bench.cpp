// The GAMEMAPS plane coding on 32768-word planes of map-like data: the indexed search the
// editor uses against the exhaustive search it must agree with. "MapLike" is a level's
// background plane as cells; "Textured" is a level drawn with patterned tiles, whose RLEW
// form (what the command really codes) stays close to its cell count.
#include <benchmark/benchmark.h>

#include <chrono>

#include "mapedit/core/records.h"
#include "mapedit/core/torvicize.h"
#include "shared/rlew.h"
#include "tests/mapedit/core/map_generators.h"
#include "tests/mapedit/core/torvicize_reference.h"

namespace {

const std::vector<std::uint16_t>& Plane(int which) {
  static const auto mapLike = qor5::test::MapLikePlane(256, 128, 7);    // 32768 words
  static const auto textured = qor5::test::TexturedMapPlane(256, 128, 7);  // 32768 words
  return which == 0 ? mapLike : textured;
}

// The same planes as the command codes them: the words of the stored form, the plane's
// byte size then its RLEW words.
const std::vector<std::uint16_t>& StoredPlane(int which) {
  auto stored = [](const std::vector<std::uint16_t>& cells) {
    kit::Bytes bytes = {static_cast<std::uint8_t>(cells.size() * 2), static_cast<std::uint8_t>((cells.size() * 2) >> 8)};
    kit::Bytes packed = kit::RLEWCompress(cells, qor5::kDefaultRlewTag);
    bytes.insert(bytes.end(), packed.begin(), packed.end());
    return kit::WordsFromBytes(bytes);
  };
  static const auto mapLike = stored(Plane(0));
  static const auto textured = stored(Plane(1));
  return which == 0 ? mapLike : textured;
}

void BM_TorvicizePlane(benchmark::State& state) {
  const auto& plane = Plane(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qor5::TorvicizePlane(plane));
}

void BM_TorvicizePlaneExhaustive(benchmark::State& state) {
  const auto& plane = Plane(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qor5::test::TorvicizePlaneReference(plane));
}

void BM_TorvicizeStoredPlane(benchmark::State& state) {
  const auto& plane = StoredPlane(static_cast<int>(state.range(0)));
  state.counters["words"] = static_cast<double>(plane.size());
  for (auto _ : state) benchmark::DoNotOptimize(qor5::TorvicizePlane(plane));
}

void BM_TorvicizeStoredPlaneExhaustive(benchmark::State& state) {
  const auto& plane = StoredPlane(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qor5::test::TorvicizePlaneReference(plane));
}

// Both searches on the same plane in every iteration, so that a busy machine slows them
// alike: "speedup" is the exhaustive search's time over the indexed one's.
void BM_TorvicizeSpeedUp(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kIndexedRuns = 20;
  const auto& plane = Plane(static_cast<int>(state.range(0)));
  Clock::duration exhaustive{}, indexed{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(qor5::test::TorvicizePlaneReference(plane));
    const auto middle = Clock::now();
    for (int i = 0; i < kIndexedRuns; ++i) benchmark::DoNotOptimize(qor5::TorvicizePlane(plane));
    const auto end = Clock::now();
    exhaustive += middle - start;
    indexed += end - middle;
  }
  state.counters["speedup"] = static_cast<double>(exhaustive.count()) * kIndexedRuns / static_cast<double>(indexed.count());
}

}  // namespace

// Argument 0: map-like cells; 1: textured level.
BENCHMARK(BM_TorvicizePlane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TorvicizePlaneExhaustive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TorvicizeStoredPlane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TorvicizeStoredPlaneExhaustive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TorvicizeSpeedUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
