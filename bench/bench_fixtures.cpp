/*
 * Fills a Workbench up to kMaxElements by placing each tree node in turn, then positions and wires
 * the elements directly in the schematic, for benchmarks that need a large one.
 */
#include "bench_fixtures.h"

#include "support/workbench_internals.h"

namespace korvex::bench {

std::unique_ptr<Workbench> thousandElements(PlainPictures& pictures) {
  auto wb = std::make_unique<Workbench>(nullptr, &pictures);
  for (int i = 0; i < Schematic::kMaxElements; ++i) {
    inside(*wb).tree.selected =
        wb->addSpecialNode(i % 2 ? ElementKind::Indicator : ElementKind::Switch);
    wb->placeSelectedNode();
    TElement& e = inside(*wb).schematic.element(inside(*wb).schematic.ElementCount);
    e.X = (i % 40) * 5;
    e.Y = (i / 40) * 8;
  }
  for (int i = 1; i < Schematic::kMaxElements; i += 2) {
    TConns net{{i, 0}, {i + 1, 0}};
    if (i % 20 == 1 && i + 3 <= Schematic::kMaxElements) net.push_back({i + 3, 0});
    inside(*wb).schematic.NetList.push_back(net);
  }
  // Positions and nets were written straight into the schematic, so it is told once here.
  inside(*wb).schematic.changed();
  return wb;
}

}  // namespace korvex::bench
