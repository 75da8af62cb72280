// The GAMEMAPS plane coding on 32768-word planes of map-like data: the indexed search the
// editor uses against the exhaustive search it must agree with. "MapLike" is a level's
// background plane as cells; "Textured" is a level drawn with patterned tiles, whose RLEW
// form (what the command really codes) stays close to its cell count.
#include <benchmark/benchmark.h>

#include "mapedit/core/torvicize.h"
#include "tests/mapedit/core/map_generators.h"
#include "tests/mapedit/core/torvicize_reference.h"

namespace {

const std::vector<std::uint16_t>& Plane(int which) {
  static const auto mapLike = qor5::test::MapLikePlane(256, 128, 7);    // 32768 words
  static const auto textured = qor5::test::TexturedMapPlane(256, 128, 7);  // 32768 words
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

}  // namespace

// Argument 0: map-like cells; 1: textured level.
BENCHMARK(BM_TorvicizePlane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TorvicizePlaneExhaustive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
