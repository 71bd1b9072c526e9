/*
 * Times Router::RouteAll on generated schematics of several layouts and on an adder. Each
 * benchmark hands a build function to runBuilt, directly or through runRouteAll; runBuilt routes
 * once untimed, then repeats the chosen edit and a RouteAll in each iteration. The router keeps
 * its history and statistics between runs, so one Router object serves a whole benchmark, and most
 * counters printed at the end are averages per run.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "router/router.h"
#include "support/schematic_builder.h"

namespace korvex {
namespace {

enum class Edit { None, Cold, Drag };

// Cold: every route computed. None: the schematic unchanged since the last run, as after a
// click on an element. Drag: one element moved by one cell between runs.
template <typename Build>
void runBuilt(benchmark::State& state, Build build, Edit edit) {
  auto s = std::make_unique<Schematic>();
  build(*s);
  auto r = std::make_unique<Router>();
  // This first route gives the router a history, so that None and Drag measure repeat runs from
  // the first iteration on; resetStats then drops its counts, which would otherwise raise the
  // averages.
  r->RouteAll(*s);
  r->resetStats();
  // The middle element is the one dragged; an empty schematic has none, and a Drag would then just
  // route it again.
  TElement* moved = s->ElementCount > 0 ? &s->element(s->ElementCount / 2) : nullptr;
  int step = 1;
  for (auto _ : state) {
    if (edit == Edit::Cold) r->forgetHistory();
    if (edit == Edit::Drag && moved) {
      // The element goes one cell out and one cell back in turn, X, X + 1, X, so it does not drift
      // however many iterations run. The net points are rebuilt after the move so that RouteAll
      // works from the new position.
      moved->X += step;
      step = -step;
      s->RebuildNetPoints();
    }
    r->RouteAll(*s);
    benchmark::DoNotOptimize(r->WireGrid.data());
  }
  const RouterStats& st = r->stats();
  const double runs = static_cast<double>(state.iterations());
  state.counters["routes"] = static_cast<double>(st.routes) / runs;
  state.counters["computed"] = static_cast<double>(st.routes - st.replayed) / runs;
  state.counters["failed"] = static_cast<double>(st.failed) / runs;
  state.counters["rejected"] = static_cast<double>(st.rejected) / runs;
  // Replayed routes are left out of the average, and a benchmark that computed none reports 0
  // instead of dividing by zero.
  const std::uint64_t computed = st.routes - st.replayed;
  state.counters["pops_per_route"] =
      computed ? static_cast<double>(st.pops) / static_cast<double>(computed) : 0.0;
}

void runRouteAll(benchmark::State& state, testing::Layout layout, int elements, int nets,
                 Edit edit) {
  runBuilt(
      state,
      [&](Schematic& s) {
        if (elements > 0) testing::buildRandom(s, 12345, layout, elements, nets);
      },
      edit);
}

void BM_RouteAll_Empty(benchmark::State& state) {
  runRouteAll(state, testing::Layout::Typical, 0, 0, Edit::Cold);
}
void BM_RouteAll_Typical(benchmark::State& state) {
  runRouteAll(state, testing::Layout::Typical, 40, 60, Edit::Cold);
}
void BM_RouteAll_Typical_Unchanged(benchmark::State& state) {
  runRouteAll(state, testing::Layout::Typical, 40, 60, Edit::None);
}
void BM_RouteAll_Typical_Drag(benchmark::State& state) {
  runRouteAll(state, testing::Layout::Typical, 40, 60, Edit::Drag);
}
void BM_RouteAll_Crowded(benchmark::State& state) {
  runRouteAll(state, testing::Layout::Crowded, 150, 150, Edit::Cold);
}
void BM_RouteAll_Crowded_Drag(benchmark::State& state) {
  runRouteAll(state, testing::Layout::Crowded, 150, 150, Edit::Drag);
}
void BM_RouteAll_LongNets(benchmark::State& state) {
  runRouteAll(state, testing::Layout::LongNets, 40, 30, Edit::Cold);
}
void BM_RouteAll_LongNets_Drag(benchmark::State& state) {
  runRouteAll(state, testing::Layout::LongNets, 40, 30, Edit::Drag);
}
void BM_RouteAll_Adder(benchmark::State& state) {
  runBuilt(state, testing::buildAdder, Edit::Cold);
}
void BM_RouteAll_Adder_Drag(benchmark::State& state) {
  runBuilt(state, testing::buildAdder, Edit::Drag);
}

BENCHMARK(BM_RouteAll_Empty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteAll_Typical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteAll_Typical_Unchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteAll_Typical_Drag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteAll_Crowded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteAll_Crowded_Drag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteAll_LongNets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteAll_LongNets_Drag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteAll_Adder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteAll_Adder_Drag)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvex
