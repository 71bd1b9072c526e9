#include <benchmark/benchmark.h>

#include <filesystem>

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

}  // namespace
}  // namespace korvex
