#include <benchmark/benchmark.h>

#include <memory>

#include "sim/run_loop.h"
#include "sim/scope_plot.h"
#include "sim/sim_fixture.h"

namespace korvex {
namespace {

using namespace korvex::testing;

// About 1000 elements: inverter and NAND chains fed by generators, and free-running rings of
// inverters, with five oscilloscopes watching chain ends.
void buildCircuit(Schematic& s) {
  int gates = 0;
  const auto gate = [&](bool nand) {
    ++gates;
    return nand ? addChip(s, std::string("D").append(std::to_string(gates)), "0101", "001", "Y=~1+~2", 3, 2)
                : addChip(s, std::string("D").append(std::to_string(gates)), "01", "01", "Y=~1", 2, 3);
  };
  int scopes = 0;
  for (int chain = 0; chain < 8; ++chain) {
    const int gen = addGenerator(s, std::string("Генератор").append(std::to_string(chain + 1)), 20 + chain, 30 + chain);
    TConn prev{gen, 0};
    for (int k = 0; k < 95; ++k) {
      const bool nand = k % 3 == 2;
      const int g = gate(nand);
      addNet(s, nand ? TConns{prev, {g, 0}, {g, 1}} : TConns{prev, {g, 0}});
      prev = {g, nand ? 2 : 1};
    }
    if (scopes < 5) {
      const int osc = addScope(s, std::string("Осциллограф").append(std::to_string(++scopes)));
      s.ScopeSlots[static_cast<std::size_t>(scopes)] = osc;
      s.NetList.back().push_back({osc, 0});
    }
  }
  for (int ring = 0; ring < 2; ++ring) {
    const int first = gate(false);
    TConn prev{first, 1};
    for (int k = 1; k < 101; ++k) {
      const int g = gate(false);
      addNet(s, {prev, {g, 0}});
      prev = {g, 1};
    }
    addNet(s, {prev, {first, 0}});
  }
  s.ScopeCount = scopes;
}

void BM_SimTimeUnits(benchmark::State& state) {
  auto s = std::make_unique<Schematic>();
  buildCircuit(*s);
  Simulation sim{*s};
  sim.SimReset();
  for (auto _ : state) sim.advance();
  state.SetItemsProcessed(state.iterations());
  state.counters["elements"] = s->ElementCount;
  state.counters["trace_entries"] = static_cast<double>(s->element(s->ScopeSlots[1]).Trace.size());
}
BENCHMARK(BM_SimTimeUnits)->Unit(benchmark::kMicrosecond);

void BM_ScopePlot(benchmark::State& state) {
  std::vector<std::int32_t> trace;
  for (int i = 0; i < 10000; ++i) trace.push_back(i * 100 + 7);
  for (auto _ : state) {
    auto pts = ScopePlot(trace, 1000000, 321);
    benchmark::DoNotOptimize(pts.data());
  }
}
BENCHMARK(BM_ScopePlot)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvex
