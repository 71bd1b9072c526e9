/*
 * Times the simulator at several depths: units stepped singly or in chunks, run-loop batches cut
 * by a deadline, the plotting of a trace, and one gate function parsed, compiled or looked up. The
 * circuit benchmarks build a Schematic, reset a Simulation on it and run units, which they report
 * as items, so rates compare across chunk sizes. Those on named circuits run the start-up before
 * the timing and are registered by a static initialiser.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>
#include <memory>

#include "sim/run_loop.h"
#include "sim/scope_plot.h"
#include "sim/sim_fixture.h"
#include "sim_circuits.h"

namespace korvex {
namespace {

using namespace korvex::testing;

// About 1000 elements: inverter and NAND chains fed by generators, and free-running rings of
// inverters, with five oscilloscopes watching chain ends.
void buildCircuit(Schematic& s) {
  int gates = 0;
  const auto gate = [&](bool nand) {
    ++gates;
    return nand ? addChip(s, std::string("D").append(std::to_string(gates)), "0101", "001",
                          "Y=~1+~2", 3, 2)
                : addChip(s, std::string("D").append(std::to_string(gates)), "01", "01", "Y=~1", 2,
                          3);
  };
  int scopes = 0;
  for (int chain = 0; chain < 8; ++chain) {
    const int gen = addGenerator(s, std::string("Генератор").append(std::to_string(chain + 1)),
                                 20 + chain, 30 + chain);
    TConn prev{gen, 0};
    for (int k = 0; k < 95; ++k) {
      // Every third gate is a NAND with both inputs on the previous output, so it inverts like the
      // others; its output is pin 2 where an inverter's is pin 1.
      const bool nand = k % 3 == 2;
      const int g = gate(nand);
      addNet(s, nand ? TConns{prev, {g, 0}, {g, 1}} : TConns{prev, {g, 0}});
      prev = {g, nand ? 2 : 1};
    }
    if (scopes < 5) {
      const int osc = addScope(s, std::string("Осциллограф").append(std::to_string(++scopes)));
      s.ScopeSlots[static_cast<std::size_t>(scopes)] = osc;
      // The net added last is the one into the chain's final gate, so the scope has to join it
      // before another net is added.
      s.NetList.back().push_back({osc, 0});
    }
  }
  for (int ring = 0; ring < 2; ++ring) {
    const int first = gate(false);
    TConn prev{first, 1};
    // With the first gate this makes 101 inverters, an odd number, so the closed ring has no
    // stable state and keeps switching.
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
  state.counters["trace_entries"] =
      static_cast<double>(s->element(s->ScopeSlots[1]).Trace.recorded());
}
BENCHMARK(BM_SimTimeUnits)->Unit(benchmark::kMicrosecond);

// The same units as runUnits makes them headless.
void BM_SimRunUnits(benchmark::State& state) {
  auto s = std::make_unique<Schematic>();
  buildCircuit(*s);
  Simulation sim{*s};
  sim.SimReset();
  constexpr int kChunk = 1000;
  for (auto _ : state) sim.runUnits(kChunk);
  state.SetItemsProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_SimRunUnits)->Unit(benchmark::kMillisecond);

// Busy circuits cost more per unit, so they get 16384 units an iteration against 4194304 for the
// others.
std::int64_t chunkFor(const std::string& name) {
  return name == "rings" || name == "xor" ? 1 << 14 : 1 << 22;
}

// The circuits compared with Icarus Verilog: units per second after the start-up, headless.
void BM_Circuit(benchmark::State& state, const std::string& name) {
  auto s = std::make_unique<Schematic>();
  const bench::Circuit c = bench::buildByName(*s, name);
  Simulation sim{*s};
  sim.SimReset();
  sim.runUnits(c.warmUp);
  const std::int64_t chunk = chunkFor(name);
  // The activity, counted once before the timing.
  const std::int64_t changes = bench::countNetChanges(sim, chunk);
  // The count above moved the simulation on by one chunk and took its observer off again, so these
  // units follow it with nothing watching.
  for (auto _ : state) {
    sim.runUnits(chunk);
    benchmark::DoNotOptimize(sim.NetLevels.data());
  }
  state.SetItemsProcessed(state.iterations() * chunk);
  state.counters["elements"] = s->ElementCount;
  state.counters["net_changes_per_unit"] =
      static_cast<double>(changes) / static_cast<double>(chunk);
}

// Drops the status text but marks it as used, so that the compiler must still produce it; an
// indicator costs only the call.
class NoDisplay : public SimDisplay {
 public:
  void showStatus(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
  void showIndicator(TElement&, bool) override {}
};

class SteadyClock : public RunClock {
 public:
  std::int64_t microseconds() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// A turn of the desktop's run loop at time scale 0: a 10 ms batch of units, quiet units
// jumped over, the status shown once.
void BM_CircuitBatch(benchmark::State& state, const std::string& name) {
  auto s = std::make_unique<Schematic>();
  const bench::Circuit c = bench::buildByName(*s, name);
  Simulation sim{*s};
  NoDisplay display;
  sim.setDisplay(&display);
  sim.SimReset();
  sim.runUnits(c.warmUp);
  SteadyClock clock;
  std::int64_t units = 0;
  for (auto _ : state) {
    // A new budget each turn gives every batch its own deadline. How many units fit depends on the
    // machine, so the sum of what runUnits returns is reported, not a fixed count per iteration.
    DeadlineBudget budget(clock, RunLoop::kBatchMicroseconds);
    RunOptions batch;
    batch.showEveryStep = false;
    batch.budget = &budget;
    units += sim.runUnits(RunLoop::kBatchUnits, batch);
  }
  state.SetItemsProcessed(units);
}

// Runs before main, when kCircuitNames from another source file must already be readable; it is,
// being an array of constant pointers to literals, which needs no run-time initialiser.
const bool kRegistered = [] {
  for (const char* name : bench::kCircuitNames) {
    benchmark::RegisterBenchmark((std::string("BM_Circuit/") + name).c_str(), BM_Circuit,
                                 std::string(name))
        ->Unit(benchmark::kMillisecond);
  }
  for (const char* name : {"rings", "adder16"}) {
    benchmark::RegisterBenchmark((std::string("BM_CircuitBatch/") + name).c_str(), BM_CircuitBatch,
                                 std::string(name))
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

void BM_ScopePlot(benchmark::State& state) {
  std::vector<std::int32_t> trace;
  // Changes at 7, 107 and so on up to 999907, just below the 1000000 passed to ScopePlot.
  for (int i = 0; i < 10000; ++i) trace.push_back(i * 100 + 7);
  for (auto _ : state) {
    auto pts = ScopePlot(trace, 1000000, 321);
    benchmark::DoNotOptimize(pts.data());
  }
}
BENCHMARK(BM_ScopePlot)->Unit(benchmark::kMicrosecond);

// A strip redrawn from a full history of a change every unit, as each turn of a long run does.
void BM_ScopePlot_FullHistory(benchmark::State& state) {
  TraceHistory trace;
  std::int32_t t = 0;
  while (trace.size() < 2 * TraceHistory::kKept) trace.push_back(t++);
  for (auto _ : state) {
    auto pts = ScopePlot(trace, t, 321);
    benchmark::DoNotOptimize(pts.data());
  }
}
BENCHMARK(BM_ScopePlot_FullHistory)->Unit(benchmark::kMicrosecond);

// What one evaluation costs: the function string parsed on each call, as Evaluate does, and
// the truth table the step compiles once.
const char* const kFunctions[] = {"~1+~2", "1^2", "~(1&2^3)+4&~5", "~1+~2+~3+~4+~5+~6+~7+~8"};

// Bit 0 of levels sets input 1 and bit 7 input 8: 0xB7 makes inputs 4 and 7 low and the rest high.
TElement elementWithInputs(unsigned levels) {
  TElement e;
  for (int n = 1; n <= 8; ++n) {
    TPin p;
    p.IsInput = true;
    p.Number = n;
    p.Value = (levels >> (n - 1)) & 1;
    e.Pins.push_back(p);
  }
  return e;
}

void BM_Evaluate(benchmark::State& state) {
  const std::string fs = kFunctions[state.range(0)];
  TElement e = elementWithInputs(0xB7);
  unsigned k = 0;
  for (auto _ : state) {
    e.Pins[k & 7].Value = !e.Pins[k & 7].Value;
    ++k;
    benchmark::DoNotOptimize(Evaluate(fs, e));
  }
  state.SetLabel(fs);
}
// The range holds the indexes of kFunctions and has to grow with it, here and in the two
// benchmarks below.
BENCHMARK(BM_Evaluate)->DenseRange(0, 3);

void BM_TruthTableLookup(benchmark::State& state) {
  const TruthTable t = compileFunction(kFunctions[state.range(0)]);
  unsigned inputs = 0xB7;
  for (auto _ : state) {
    // Steps through all 256 input patterns before repeating, 0xB7 being followed by 0x94, so the
    // lookups do not settle on one entry.
    inputs = (inputs * 5 + 1) & 0xFF;
    benchmark::DoNotOptimize(t.at(inputs));
  }
  state.SetLabel(kFunctions[state.range(0)]);
}
BENCHMARK(BM_TruthTableLookup)->DenseRange(0, 3);

void BM_CompileFunction(benchmark::State& state) {
  const std::string fs = kFunctions[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(compileFunction(fs));
  state.SetLabel(fs);
}
BENCHMARK(BM_CompileFunction)->DenseRange(0, 3);

}  // namespace
}  // namespace korvex
