#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_fixtures.h"
#include "support/workbench_internals.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

// The thousand elements with steps kept as the desktop keeps them.
std::unique_ptr<Workbench> fullBench(PlainPictures& pictures) {
  auto wb = bench::thousandElements(pictures);
  wb->enableUndo();
  return wb;
}

// One editing command as recorded: the state before and after it, compared.
void BM_RecordedCommand_1000Elements(benchmark::State& state) {
  PlainPictures pictures;
  auto wb = fullBench(pictures);
  int period = 1;
  for (auto _ : state) wb->setGeneratorPeriods(1, std::to_string(period++), "1");
}
BENCHMARK(BM_RecordedCommand_1000Elements)->Unit(benchmark::kMicrosecond);

// Undo and redo of deleting the element in the middle: 500 elements move down and back, the
// deleted one is placed again, and each ends with routing every net again.
void BM_UndoRedoDelete_1000Elements(benchmark::State& state) {
  PlainPictures pictures;
  auto wb = fullBench(pictures);
  inside(*wb).schematic.Select(inside(*wb).schematic.element(500));
  wb->deleteSelectedElements();
  for (auto _ : state) {
    wb->undo();
    wb->redo();
  }
}
BENCHMARK(BM_UndoRedoDelete_1000Elements)->Unit(benchmark::kMillisecond);

// Whether there are unsaved changes, as the title asks after every command.
void BM_Modified_1000Elements(benchmark::State& state) {
  PlainPictures pictures;
  auto wb = fullBench(pictures);
  for (auto _ : state) benchmark::DoNotOptimize(wb->modified());
}
BENCHMARK(BM_Modified_1000Elements)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvex
