#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "base/binary.h"
#include "bench_fixtures.h"
#include "support/temp_dir.h"
#include "support/workbench_internals.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

// The three files replaced as one set over the previous ones: written aside, flushed to disk
// with the folder, switched under the journal.
void BM_WriteSchematic_1000Elements(benchmark::State& state) {
  PlainPictures pictures;
  auto wb = bench::thousandElements(pictures);
  testing::TempDir folder;
  const fs::path file = folder.path() / "s.tsv";
  wb->saveCopy(file);
  for (auto _ : state) wb->saveCopy(file);
}
BENCHMARK(BM_WriteSchematic_1000Elements)->Unit(benchmark::kMillisecond);

// Open: the three files read, the tree built and every element placed aside, then taken
// over and routed.
void BM_LoadSchematic_1000Elements(benchmark::State& state) {
  PlainPictures pictures;
  auto wb = bench::thousandElements(pictures);
  testing::TempDir folder;
  const fs::path file = folder.path() / "s.tsv";
  wb->saveCopy(file);
  Workbench into(nullptr, &pictures);
  for (auto _ : state) into.openSchematic(file);
  if (inside(into).schematic.ElementCount != Schematic::kMaxElements)
    state.SkipWithError("not loaded");
}
BENCHMARK(BM_LoadSchematic_1000Elements)->Unit(benchmark::kMillisecond);

// Open of eight switches joined by one net whose file lists element 8 and then element 1 over
// and over, range(0) members in all: the repeats are dropped as the file is read, so the
// route costs about what two members cost.
void BM_OpenAndRoute_RepeatedMembers(benchmark::State& state) {
  PlainPictures pictures;
  Workbench wb(nullptr, &pictures);
  for (int i = 0; i < 8; ++i) {
    inside(wb).tree.selected = wb.addSpecialNode(ElementKind::Switch);
    wb.placeSelectedNode();
    TElement& e = inside(wb).schematic.element(inside(wb).schematic.ElementCount);
    e.X = 10 + (i % 4) * 30;
    e.Y = 10 + (i / 4) * 40;
  }
  testing::TempDir folder;
  const fs::path file = folder.path() / "s.tsv";
  wb.saveCopy(file);
  std::string nets;
  const auto member = [&](std::int32_t element) {
    putLE32(nets, element);
    putLE32(nets, 0);
  };
  member(8);
  for (std::int64_t k = 1; k < state.range(0); ++k) member(1);
  member(0);
  {
    std::ofstream out(folder.path() / "s.csv", std::ios::binary | std::ios::trunc);
    out << nets;
  }
  Workbench into(nullptr, &pictures);
  for (auto _ : state) into.openSchematic(file);
  if (inside(into).schematic.NetList.size() != 1 || inside(into).schematic.NetList[0].size() != 2)
    state.SkipWithError("not loaded as one net of two");
}
BENCHMARK(BM_OpenAndRoute_RepeatedMembers)->Arg(10)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvex
