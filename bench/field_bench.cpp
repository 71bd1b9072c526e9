#include <benchmark/benchmark.h>

#include <memory>

#include "gui/editor/field_painter.h"
#include "support/schematic_builder.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

// A whole re-route and redraw at 200 %: erase the wires, route, draw them again.
void BM_Button4Click_Crowded200(benchmark::State& state) {
  auto s = std::make_unique<Schematic>();
  testing::buildRandom(*s, 12345, testing::Layout::Crowded, 150, 150);
  auto router = std::make_unique<Router>();
  router->RouteAll(*s);
  constexpr int kGrid = 20;
  QImage field = makeFieldImage(kGrid);
  paintBackground(field, kGrid, 0xFFFFFF, 0);
  DrawField(field, router->WireGrid, router->NetGrid, kGrid, -1);
  for (auto _ : state) {
    DrawField(field, router->WireGrid, router->NetGrid, kGrid, -1);
    s->RebuildNetPoints();
    router->forgetHistory();  // every route computed, as after an edit anywhere
    router->RouteAll(*s);
    DrawField(field, router->WireGrid, router->NetGrid, kGrid, -1);
    benchmark::DoNotOptimize(field.constBits());
  }
}
BENCHMARK(BM_Button4Click_Crowded200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvex
