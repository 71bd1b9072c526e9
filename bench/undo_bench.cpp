#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "workbench/workbench.h"

namespace korvex {
namespace {

// 1000 elements (switches and indicators in turn) on a 40 x 25 raster, 500 short nets, steps
// kept as the desktop keeps them.
std::unique_ptr<Workbench> fullBench(PlainPictures& pictures) {
  auto wb = std::make_unique<Workbench>(nullptr, &pictures);
  for (int i = 0; i < Schematic::kMaxElements; ++i) {
    wb->tree.selected = wb->addSpecialNode(i % 2 ? SpecialKind::Indicator : SpecialKind::Switch);
    wb->placeSelectedNode();
    TElement& e = wb->schematic.element(wb->schematic.ElementCount);
    e.X = (i % 40) * 5;
    e.Y = (i / 40) * 8;
  }
  // Each switch drives the indicator beside it, and every tenth one the next indicator too.
  for (int i = 1; i < Schematic::kMaxElements; i += 2) {
    TConns net{{i, 0}, {i + 1, 0}};
    if (i % 20 == 1 && i + 3 <= Schematic::kMaxElements) net.push_back({i + 3, 0});
    wb->schematic.NetList.push_back(net);
  }
  wb->schematic.changed();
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
  wb->schematic.Select(wb->schematic.element(500));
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
