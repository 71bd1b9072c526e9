// The Verilog netlist run by Icarus Verilog beside the step's own run, wire for wire: the same
// change times within one unit, up to where some gate's function pulses for less than its delay
// (the step keeps a pending change there that Verilog's inertial delay cancels).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>

#include "export/vcd_writer.h"
#include "export/verilog_netlist.h"
#include "model/subcircuit.h"
#include "sim/sim_fixture.h"
#include "sim/simulation.h"
#include "sim_circuits.h"
#include "support/file_util.h"
#include "support/temp_dir.h"
#include "support/vcd_compare.h"
#include "workbench/test_vectors.h"

namespace korvex {
namespace {

using namespace korvex::testing;
namespace fs = std::filesystem;

std::string around(const Wave& w, double from) {
  std::string out;
  int shown = 0;
  for (const Change& c : w) {
    if (c.at >= from - 50 && shown++ < 8) out += " " + std::to_string(c.at) + (c.level ? "^" : "v");
  }
  return out;
}

struct Compared {
  std::size_t wires = 0;    // wires that changed and were compared
  std::size_t changes = 0;  // their changes compared
  double until = 0;
  std::vector<VcdVar> nets;    // Korvex's, in NetList order
  std::vector<VcdVar> icarus;  // every wire of the netlist
};

// Runs `units` units both ways (switches as they are now) and expects the same change times
// on every net's driving wire from `from` on, once the start-up has died out (Korvex starts
// from the levels the pins hold, Icarus from x); returns how much was compared.
// With a catalog, placed subcircuits are modules in the netlist and their gates in the step;
// the short pulses are looked for in a run of the flat circuit from `settled` on, and the
// change times compared from `compared` on (the gates inside start low, and one whose start
// pulsed for less than its delay lags at its first change after).
Compared compareWithIcarus(Schematic& s, std::int64_t units, std::int64_t settled,
                           const fs::path& dir, SubcircuitCatalog* catalog = nullptr,
                           std::int64_t compared = 0) {
  const auto from = static_cast<double>(std::max(settled, compared));
  std::vector<std::pair<int, bool>> switches;
  for (int i = 1; i <= s.ElementCount; ++i) {
    if (s.element(i).kind() == ElementKind::Switch) switches.push_back({i, s.element(i).State});
  }
  const std::string netlist = verilogNetlist(s, "top", verilogRunControl(), catalog);
  Simulation sim{s};
  sim.setCatalog(catalog);
  sim.SimReset();
  for (const auto& [e, on] : switches) s.element(e).State = on;
  {
    VcdFile vcd(sim, dir / "korvex.vcd");
    sim.runUnits(units);
    vcd.finish();
  }
  std::ofstream(dir / "top.v", std::ios::binary) << netlist;
  const std::string d = dir.string();
  EXPECT_EQ(shell("iverilog -o " + d + "/top.vvp " + d + "/top.v"), 0) << netlist;
  EXPECT_EQ(shell("vvp -n " + d + "/top.vvp +units=" + std::to_string(units) + " +vcd=" + d +
                  "/icarus.vcd >/dev/null"),
            0);
  const std::vector<VcdVar> korvex = readVcd(slurp(dir / "korvex.vcd"));
  const std::vector<VcdVar> icarus = readVcd(slurp(dir / "icarus.vcd"));
  EXPECT_GE(korvex.size(), s.NetList.size());
  const std::vector<VcdVar> nets(korvex.begin(),
                                 korvex.begin() + static_cast<std::ptrdiff_t>(s.NetList.size()));
  Compared c;
  c.nets = nets;
  c.icarus = icarus;
  if (catalog) {
    const auto flat = flatCopy(sim.flatCircuit());
    Simulation alone{*flat};
    alone.SimReset();
    for (const auto& [e, on] : switches) flat->element(e).State = on;
    {
      VcdFile vcd(alone, dir / "flat.vcd");
      alone.runUnits(units);
      vcd.finish();
    }
    auto flatNets = readVcd(slurp(dir / "flat.vcd"));
    flatNets.resize(flat->NetList.size());
    c.until = std::min<double>(static_cast<double>(units),
                               firstShortPulse(*flat, flatNets, static_cast<double>(settled)) - 2);
  } else {
    c.until = std::min<double>(static_cast<double>(units), firstShortPulse(s, nets, 0) - 2);
  }
  for (std::size_t n = 0; n < nets.size(); ++n) {
    const std::string wire = driverWire(s, static_cast<int>(n));
    if (wire.empty()) continue;
    const VcdVar* v = findVar(icarus, wire, "top_bench.dut");
    EXPECT_NE(v, nullptr) << wire;
    if (!v) continue;
    if (c.until <= from) continue;
    EXPECT_EQ(compareWaves(nets[n].wave, v->wave, 1.0, from, c.until), "")
        << "net " << n << ", wire " << wire << "\n korvex" << around(nets[n].wave, from)
        << "\n icarus" << around(v->wave, from);
    const auto k = std::count_if(nets[n].wave.begin(), nets[n].wave.end(),
                                 [&](const Change& x) { return x.at >= from && x.at < c.until; });
    c.changes += static_cast<std::size_t>(k);
    c.wires += k ? 1 : 0;
  }
  return c;
}

class VerilogIcarus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!icarusInstalled()) GTEST_SKIP() << "Icarus Verilog (iverilog, vvp) is not installed";
  }
  TempDir dir;
};

struct BenchmarkCase {
  const char* name;
  // No gate's function pulses for less than its delay: the whole run is compared.
  bool clean;
};
void PrintTo(const BenchmarkCase& c, std::ostream* os) { *os << c.name; }

class BenchmarkCircuits : public VerilogIcarus,
                          public ::testing::WithParamInterface<BenchmarkCase> {};

// The benchmark circuits for 3,000 units after their start-up, from levels that agree
// everywhere. Where gates see pulses shorter than their delays, change times are compared up to
// the first one, and the levels at the times the circuit has settled all the same.
TEST_P(BenchmarkCircuits, ChangeAtTheSameTimesAsInIcarus) {
  auto s = std::make_unique<Schematic>();
  const bench::Circuit circuit = bench::buildByName(*s, GetParam().name);
  ASSERT_TRUE(presetSteadyLevels(*s));
  const std::int64_t units = circuit.warmUp + 3000;
  const Compared c = compareWithIcarus(*s, units, settleUnits(*s), dir.path());
  int chips = 0;
  for (int i = 1; i <= s->ElementCount; ++i) chips += s->element(i).kind() == ElementKind::Chip;
  if (GetParam().clean) {
    EXPECT_EQ(c.until, static_cast<double>(units));
    EXPECT_GT(c.wires, static_cast<std::size_t>(chips) / 2);
    return;
  }
  EXPECT_LT(c.until, static_cast<double>(units)) << "no short pulse: compare it all";
  int samples = 0;
  for (const std::int64_t t : circuit.settled) {
    if (t >= units) break;
    ++samples;
    for (std::size_t n = 0; n < c.nets.size(); ++n) {
      const VcdVar* v = findVar(c.icarus, driverWire(*s, static_cast<int>(n)));
      if (!v) continue;
      const double at = static_cast<double>(t) + 0.9;
      EXPECT_EQ(levelAt(c.nets[n].wave, at), levelAt(v->wave, at)) << "net " << n << " at " << t;
    }
  }
  RecordProperty("settled_samples", samples);
}

INSTANTIATE_TEST_SUITE_P(All, BenchmarkCircuits,
                         ::testing::Values(BenchmarkCase{"rings", true},
                                           BenchmarkCase{"chains", true},
                                           BenchmarkCase{"adder16", false},
                                           BenchmarkCase{"adders", false},
                                           BenchmarkCase{"xor", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A random circuit of gates on earlier gates, two or three generators and two switches, and
// sometimes a ring of a gate and four inverters that a generator turns on and off.
void buildRandomCircuit(Schematic& s, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<TConn> drivers;
  for (int g = pick(2, 3); g > 0; --g) {
    const int e =
        addGenerator(s, "Генератор" + std::to_string(g), 50 * pick(2, 6), 50 * pick(2, 6));
    drivers.push_back({e, 0});
    if (pick(0, 1)) drivers.push_back({e, 1});
  }
  for (int k = 1; k <= 2; ++k) {
    const int e = addSwitch(s, "Переключатель" + std::to_string(k));
    s.element(e).State = pick(0, 1) == 1;
    drivers.push_back({e, 0});
  }
  struct Kind {
    const char* script;
    int inputs;
  };
  const Kind kinds[] = {{"Y=~1+~2", 2}, {"Y=~1&~2", 2}, {"Y=1&2", 2},      {"Y=1+2", 2},
                        {"Y=1^2", 2},   {"Y=~1", 1},    {"Y=(1&2)+~3", 3}, {"Y=~1+~2+~3", 3}};
  std::vector<std::vector<TConn>> sinks(drivers.size());
  const int gates = pick(8, 24);
  for (int g = 1; g <= gates; ++g) {
    const Kind& k = kinds[pick(0, 7)];
    const int e = addChip(s, "D" + std::to_string(g) + ".1", std::string(k.inputs, '1'), "01",
                          k.script, pick(2, 15), pick(2, 15));
    for (int p = 0; p < k.inputs; ++p)
      sinks[static_cast<std::size_t>(pick(0, static_cast<int>(drivers.size()) - 1))].push_back(
          {e, p});
    drivers.push_back({e, k.inputs});
    sinks.emplace_back();
  }
  const int ind = addIndicator(s, "Индикатор1");
  sinks.back().push_back({ind, 0});
  if (pick(0, 1)) {
    const int enable = addChip(s, "D90.1", "11", "01", "Y=~1+~2", pick(3, 9), pick(3, 9));
    // Held off at the start as Verilog needs it: a loop that nothing forces stays x there.
    const int on = addGenerator(s, "Генератор9", 50 * pick(2, 6), 50 * pick(2, 6));
    addNet(s, {{on, 1}, {enable, 0}});
    int last = enable;
    for (int k = 0; k < 4; ++k) {
      const int inv = addChip(s, "D9" + std::to_string(k + 1) + ".1", "1", "01", "Y=~1", pick(3, 9),
                              pick(3, 9));
      addNet(s, {{last, last == enable ? 2 : 1}, {inv, 0}});
      last = inv;
    }
    addNet(s, {{last, 1}, {enable, 1}});
  }
  for (std::size_t d = 0; d < drivers.size(); ++d) {
    if (sinks[d].empty()) continue;
    std::vector<TConn> members{drivers[d]};
    members.insert(members.end(), sinks[d].begin(), sinks[d].end());
    addNet(s, members);
  }
}

// Twelve random circuits that keep every function pulse longer than the gate's delay over the
// whole run: whichever seeds give such circuits, in order.
TEST_F(VerilogIcarus, RandomCircuitsWithoutShortPulsesChangeAtTheSameTimes) {
  int accepted = 0, tried = 0;
  for (std::uint32_t seed = 1; accepted < 12 && tried < 400; ++seed, ++tried) {
    Schematic s;
    buildRandomCircuit(s, seed);
    const fs::path d = dir.path() / std::to_string(seed);
    fs::create_directories(d);
    presetSteadyLevels(s);
    const Compared c = compareWithIcarus(s, 3000, settleUnits(s), d);
    if (c.until < 3000) continue;  // a short pulse somewhere: not of the kind compared here
    ++accepted;
    EXPECT_GT(c.changes, 0u) << "seed " << seed;
    if (HasFailure()) {
      ADD_FAILURE() << "seed " << seed;
      break;
    }
  }
  EXPECT_EQ(accepted, 12) << "of " << tried << " random circuits";
  RecordProperty("tried", tried);
}

class MapCatalog : public SubcircuitCatalog {
 public:
  std::map<std::string, std::shared_ptr<const SubcircuitDef>> defs;
  std::shared_ptr<const SubcircuitDef> definitionOf(const std::string& name) override {
    const auto it = defs.find(name);
    return it == defs.end() ? nullptr : it->second;
  }
};

// Gates, and elements of the definitions in `lower`, each on drivers placed before it; the
// outputs of each join the drivers. Returns the sinks of each driver.
std::vector<std::vector<TConn>> addParts(
    Schematic& s, std::mt19937& rng, std::vector<TConn>& drivers, int parts,
    const std::vector<std::shared_ptr<const SubcircuitDef>>& lower) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  struct Kind {
    const char* script;
    int inputs;
  };
  const Kind kinds[] = {{"Y=~1+~2", 2}, {"Y=~1&~2", 2}, {"Y=1&2", 2},     {"Y=1+2", 2},
                        {"Y=1^2", 2},   {"Y=~1", 1},    {"Y=~1+~2+~3", 3}};
  std::vector<std::vector<TConn>> sinks(drivers.size());
  for (int g = 1; g <= parts; ++g) {
    const std::string name = "D" + std::to_string(s.ElementCount + 1);
    int e = 0, inputs = 0, outputs = 1;
    if (!lower.empty() && pick(0, 2) == 0) {
      const auto& def =
          lower[static_cast<std::size_t>(pick(0, static_cast<int>(lower.size()) - 1))];
      inputs = static_cast<int>(def->inputs.size());
      outputs = static_cast<int>(def->outputs.size());
      e = addChip(s, name, std::string(static_cast<std::size_t>(inputs), '1'),
                  std::string(static_cast<std::size_t>(outputs), '1'),
                  subcircuitScriptLine(def->name), 0, 0);
    } else {
      const Kind& k = kinds[pick(0, 6)];
      inputs = k.inputs;
      e = addChip(s, name, std::string(static_cast<std::size_t>(inputs), '1'), "01", k.script,
                  pick(2, 15), pick(2, 15));
    }
    for (int p = 0; p < inputs; ++p)
      sinks[static_cast<std::size_t>(pick(0, static_cast<int>(drivers.size()) - 1))].push_back(
          {e, p});
    for (int o = 0; o < outputs; ++o) {
      drivers.push_back({e, inputs + o});
      sinks.emplace_back();
    }
  }
  return sinks;
}

void addNets(Schematic& s, const std::vector<TConn>& drivers,
             const std::vector<std::vector<TConn>>& sinks) {
  for (std::size_t d = 0; d < drivers.size(); ++d) {
    if (sinks[d].empty()) continue;
    std::vector<TConn> members{drivers[d]};
    members.insert(members.end(), sinks[d].begin(), sinks[d].end());
    addNet(s, members);
  }
}

// A random definition: two or three switches, parts on them, two indicators on the last two
// outputs.
std::shared_ptr<const SubcircuitDef> randomDefinition(
    std::mt19937& rng, const std::string& name,
    const std::vector<std::shared_ptr<const SubcircuitDef>>& lower) {
  Schematic s;
  std::vector<TConn> drivers;
  const int inputs = std::uniform_int_distribution<int>(2, 3)(rng);
  for (int k = 1; k <= inputs; ++k)
    drivers.push_back({addSwitch(s, "Переключатель" + std::to_string(k)), 0});
  auto sinks = addParts(s, rng, drivers, std::uniform_int_distribution<int>(3, 6)(rng), lower);
  std::vector<int> outputs;
  for (int k = 1; k <= 2; ++k) {
    outputs.push_back(addIndicator(s, "Индикатор" + std::to_string(k)));
    sinks[sinks.size() - static_cast<std::size_t>(k)].push_back({outputs.back(), 0});
  }
  addNets(s, drivers, sinks);
  auto def = std::make_shared<SubcircuitDef>();
  def->name = name;
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    def->parts.push_back({e.Name, e.Pins, *e.Script, e.TimeLH, e.TimeHL, nullptr});
    for (const auto& l : lower) {
      if (subcircuitReference(*e.Script) == l->name) def->parts.back().inside = l;
    }
  }
  def->nets = s.NetList;
  for (int k = 1; k <= inputs; ++k) def->inputs.push_back(k);
  def->outputs = outputs;
  return def;
}

// Random circuits of gates and of subcircuits nested two deep on generators and switches, of
// those that keep every function pulse inside and out longer than the gate's delay once they
// have settled: the same change times as in Icarus on every net of the schematic.
TEST_F(VerilogIcarus, RandomNestedSubcircuitsChangeAtTheSameTimes) {
  int accepted = 0, tried = 0;
  for (std::uint32_t seed = 1; accepted < 8 && tried < 400; ++seed, ++tried) {
    std::mt19937 rng(seed);
    MapCatalog catalog;
    std::vector<std::shared_ptr<const SubcircuitDef>> lower, upper;
    for (int k = 1; k <= 2; ++k) {
      lower.push_back(randomDefinition(rng, "Нижний " + std::to_string(k), {}));
      catalog.defs[lower.back()->name] = lower.back();
    }
    for (int k = 1; k <= 2; ++k) {
      upper.push_back(randomDefinition(rng, "Верхний " + std::to_string(k), lower));
      catalog.defs[upper.back()->name] = upper.back();
    }
    upper.push_back(lower.front());
    Schematic s;
    std::vector<TConn> drivers;
    const auto pick = [&](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    for (int g = 1; g <= 2; ++g) {
      const int e =
          addGenerator(s, "Генератор" + std::to_string(g), 50 * pick(2, 6), 50 * pick(2, 6));
      drivers.push_back({e, 0});
      drivers.push_back({e, 1});
    }
    const int sw = addSwitch(s, "Переключатель1");
    s.element(sw).State = pick(0, 1) == 1;
    drivers.push_back({sw, 0});
    auto sinks = addParts(s, rng, drivers, pick(4, 8), upper);
    sinks.back().push_back({addIndicator(s, "Индикатор1"), 0});
    addNets(s, drivers, sinks);
    bool nested = false;
    for (int i = 1; i <= s.ElementCount; ++i) {
      const auto ref = subcircuitReference(*s.element(i).Script);
      nested = nested || (ref && ref->rfind("Верхний", 0) == 0);
    }
    if (!nested) continue;

    const fs::path d = dir.path() / std::to_string(seed);
    fs::create_directories(d);
    Simulation probe{s};
    probe.setCatalog(&catalog);
    const auto flat = flatCopy(probe.flatCircuit());
    const std::int64_t settled = settleUnits(*flat);
    // Every generator has gone through a whole period since.
    const Compared c = compareWithIcarus(s, 3000, settled, d, &catalog, settled + 600);
    if (c.until < 3000) continue;  // a short pulse somewhere: not of the kind compared here
    ++accepted;
    EXPECT_GT(c.changes, 0u) << "seed " << seed;
    if (HasFailure()) {
      ADD_FAILURE() << "seed " << seed << "\n" << slurp(d / "top.v");
      break;
    }
  }
  EXPECT_EQ(accepted, 8) << "of " << tried << " random circuits";
  RecordProperty("tried", tried);
}

}  // namespace
}  // namespace korvex
