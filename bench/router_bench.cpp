#include <benchmark/benchmark.h>

#include <memory>

#include "router/router.h"
#include "support/schematic_builder.h"

namespace korvex {
namespace {

void runRouteAll(benchmark::State& state, testing::Layout layout, int elements, int nets) {
  auto s = std::make_unique<Schematic>();
  if (elements > 0) testing::buildRandom(*s, 12345, layout, elements, nets);
  auto r = std::make_unique<Router>();
  for (auto _ : state) {
    r->RouteAll(*s);
    benchmark::DoNotOptimize(r->WireGrid.data());
  }
  const RouterStats& st = r->stats();
  const double runs = static_cast<double>(state.iterations());
  state.counters["routes"] = static_cast<double>(st.routes) / runs;
  state.counters["failed"] = static_cast<double>(st.failed) / runs;
  state.counters["rejected"] = static_cast<double>(st.rejected) / runs;
  state.counters["checks"] = static_cast<double>(st.checks) / runs;
  state.counters["trace_failed"] = static_cast<double>(st.traceFailed) / runs;
  state.counters["pops_per_route"] =
      st.routes ? static_cast<double>(st.pops) / static_cast<double>(st.routes) : 0.0;
}

void BM_RouteAll_Empty(benchmark::State& state) { runRouteAll(state, testing::Layout::Typical, 0, 0); }
void BM_RouteAll_Typical(benchmark::State& state) {
  runRouteAll(state, testing::Layout::Typical, 40, 60);
}
void BM_RouteAll_Crowded(benchmark::State& state) {
  runRouteAll(state, testing::Layout::Crowded, 150, 150);
}
void BM_RouteAll_LongNets(benchmark::State& state) {
  runRouteAll(state, testing::Layout::LongNets, 40, 30);
}

BENCHMARK(BM_RouteAll_Empty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteAll_Typical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteAll_Crowded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteAll_LongNets)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvex
