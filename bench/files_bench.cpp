#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "workbench/workbench.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

// 1000 elements (switches and indicators in turn) on a 40 x 25 raster with their 1000
// navigator nodes, and 500 nets of two or three members.
std::unique_ptr<Workbench> fullBench(PlainPictures& pictures) {
  auto wb = std::make_unique<Workbench>(nullptr, &pictures);
  for (int i = 0; i < Schematic::kMaxElements; ++i) {
    wb->tree.selected = wb->addSpecialNode(i % 2 ? SpecialKind::Indicator : SpecialKind::Switch);
    wb->placeSelectedNode();
    TElement& e = wb->schematic.element(wb->schematic.ElementCount);
    e.X = (i % 40) * 5;
    e.Y = (i / 40) * 8;
  }
  for (int i = 1; i < Schematic::kMaxElements; i += 2) {
    TConns net{{i, 0}, {i + 1, 0}};
    if (i % 20 == 1 && i + 3 <= Schematic::kMaxElements) net.push_back({i + 3, 0});
    wb->schematic.NetList.push_back(net);
  }
  wb->schematic.changed();
  return wb;
}

class Folder {
 public:
  Folder() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("korvex-bench-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The three files replaced as one set over the previous ones: written aside, flushed to disk
// with the folder, switched under the journal.
void BM_WriteSchematic_1000Elements(benchmark::State& state) {
  PlainPictures pictures;
  auto wb = fullBench(pictures);
  Folder folder;
  const fs::path base = folder.path() / "s.";
  wb->writeSchematic(base);
  for (auto _ : state) wb->writeSchematic(base);
}
BENCHMARK(BM_WriteSchematic_1000Elements)->Unit(benchmark::kMillisecond);

// Open without the routing: the three files read, the tree built and every element placed
// aside, then taken over.
void BM_LoadSchematic_1000Elements(benchmark::State& state) {
  PlainPictures pictures;
  auto wb = fullBench(pictures);
  Folder folder;
  const fs::path base = folder.path() / "s.";
  wb->writeSchematic(base);
  struct NoRouting : WorkbenchView {
    void rerouteAndRedraw() override {}
  } view;
  Workbench into(nullptr, &pictures);
  into.setView(&view);
  for (auto _ : state) into.loadSchematic(base);
  if (into.schematic.ElementCount != Schematic::kMaxElements) state.SkipWithError("not loaded");
}
BENCHMARK(BM_LoadSchematic_1000Elements)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvex
