#include <benchmark/benchmark.h>

#include <memory>

#include "sim/sim_fixture.h"
#include "sim/subcircuit.h"

namespace korvex {
namespace {

using namespace korvex::testing;

constexpr int kChains = 8;
constexpr int kPerChain = 9;  // subcircuits in a chain
constexpr int kInside = 10;   // inverters in a subcircuit

class OneCatalog : public SubcircuitCatalog {
 public:
  std::shared_ptr<const SubcircuitDef> def;
  std::shared_ptr<const SubcircuitDef> definitionOf(const std::string&) override { return def; }
};

TPin pin(int dx) {
  TPin p;
  p.DX = dx;
  p.DY = 1;
  return p;
}

// A switch, ten inverters in a chain, an indicator.
std::shared_ptr<const SubcircuitDef> chainOfInverters() {
  auto d = std::make_shared<SubcircuitDef>();
  d->name = "ЦЕПЬ";
  d->parts.push_back({"Переключатель1", {pin(2)}, {}, 0, 0, {}});
  for (int k = 0; k < kInside; ++k)
    d->parts.push_back({"D" + std::to_string(k + 1), {pin(0), pin(6)}, {"Y=~1"}, 2, 3, {}});
  d->parts.push_back({"Индикатор1", {pin(0)}, {}, 0, 0, {}});
  for (int k = 0; k <= kInside; ++k) d->nets.push_back({{k + 1, k == 0 ? 0 : 1}, {k + 2, 0}});
  d->inputs = {1};
  d->outputs = {kInside + 2};
  return d;
}

// Generators each driving a chain of 90 inverters, as nine subcircuits or placed flat, an
// oscilloscope on each chain's end.
void build(Schematic& s, bool subcircuits) {
  for (int c = 0; c < kChains; ++c) {
    const int gen = addGenerator(s, "Генератор" + std::to_string(c + 1), 20 + c, 30 + c);
    TConn prev{gen, 0};
    for (int k = 0; k < kPerChain * (subcircuits ? 1 : kInside); ++k) {
      const int g = subcircuits ? addChip(s, "D" + std::to_string(s.ElementCount + 1), "1", "1",
                                          subcircuitScriptLine("ЦЕПЬ"), 0, 0)
                                : addChip(s, "D" + std::to_string(s.ElementCount + 1), "1", "1",
                                          "Y=~1", 2, 3);
      addNet(s, {prev, {g, 0}});
      prev = {g, 1};
    }
    const int osc = addScope(s, "Осциллограф" + std::to_string(c + 1));
    s.NetList.back().push_back({osc, 0});
  }
}

// Units run headless over 720 inverters, placed flat (0) or inside 72 subcircuits (1).
void BM_SubcircuitRunUnits(benchmark::State& state) {
  OneCatalog catalog;
  catalog.def = chainOfInverters();
  auto s = std::make_unique<Schematic>();
  build(*s, state.range(0) != 0);
  Simulation sim{*s};
  sim.setCatalog(&catalog);
  sim.SimReset();
  constexpr int kChunk = 1000;
  for (auto _ : state) sim.runUnits(kChunk);
  state.SetItemsProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_SubcircuitRunUnits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Building the step's plan after a change, flat (0) or with the subcircuits flattened (1).
void BM_SubcircuitPlan(benchmark::State& state) {
  OneCatalog catalog;
  catalog.def = chainOfInverters();
  auto s = std::make_unique<Schematic>();
  build(*s, state.range(0) != 0);
  Simulation sim{*s};
  sim.setCatalog(&catalog);
  sim.SimReset();
  for (auto _ : state) {
    s->changed();
    benchmark::DoNotOptimize(&sim.flatCircuit());
  }
}
BENCHMARK(BM_SubcircuitPlan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvex
