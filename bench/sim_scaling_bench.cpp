// The step's cost per net change and its memory per gate from 1000 to 20000 gates, on busy
// rings and on a random mesh of full adders fed by slow generators.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "sim/simulation.h"
#include "sim_circuits.h"

namespace korvex {
namespace {

std::size_t heapInUse() { return mallinfo2().uordblks; }

void BM_Scaling(benchmark::State& state, bool rings) {
  const auto gates = static_cast<int>(state.range(0));
  const std::size_t before = heapInUse();
  // Room for the gates and the generators.
  auto s = std::make_unique<Schematic>(gates + gates / 100 + 10);
  const bench::Circuit c = rings ? bench::buildRingsOf(*s, gates / 5)
                                 : bench::buildAdderMeshOf(*s, gates / 9, 5 + gates / 200);
  const std::size_t built = heapInUse();
  Simulation sim{*s};
  sim.SimReset();
  sim.runUnits(1);
  const std::size_t planned = heapInUse();
  sim.runUnits(c.warmUp);
  // About 20 ms of work per call at 20 ns per change.
  const std::int64_t chunk = (rings ? 20000000 : 400000000) / gates;
  const std::int64_t counted = bench::countNetChanges(sim, chunk);
  for (auto _ : state) {
    sim.runUnits(chunk);
    benchmark::DoNotOptimize(sim.NetLevels.data());
  }
  const double changes = static_cast<double>(counted) * static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * chunk);
  state.counters["gates"] = gates;
  state.counters["changes_per_unit"] = static_cast<double>(counted) / static_cast<double>(chunk);
  state.counters["per_change"] =
      benchmark::Counter(changes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["schematic_B_per_gate"] =
      static_cast<double>(built - before) / static_cast<double>(gates);
  state.counters["sim_B_per_gate"] =
      static_cast<double>(planned - built) / static_cast<double>(gates);
}

BENCHMARK_CAPTURE(BM_Scaling, rings, true)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scaling, adders, false)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvex
