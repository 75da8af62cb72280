// The GAMEMAPS plane coding on a 32768-word plane of map-like data: the indexed search the
// editor uses against the exhaustive search it must agree with.
#include <benchmark/benchmark.h>

#include "mapedit/core/torvicize.h"
#include "tests/mapedit/core/map_generators.h"
#include "tests/mapedit/core/torvicize_reference.h"

namespace {

const std::vector<std::uint16_t>& Plane() {
  static const auto plane = qor5::test::MapLikePlane(256, 128, 7);  // 32768 words
  return plane;
}

void BM_TorvicizePlane(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qor5::TorvicizePlane(Plane()));
  state.SetLabel(std::to_string(qor5::TorvicizePlane(Plane())->size()) + " token bytes");
}

void BM_TorvicizePlaneExhaustive(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qor5::test::TorvicizePlaneReference(Plane()));
}

}  // namespace

BENCHMARK(BM_TorvicizePlane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TorvicizePlaneExhaustive)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
