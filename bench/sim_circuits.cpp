/*
 * Builds the named benchmark circuits directly in a Schematic, adding gates, generators and nets
 * through one Builder per circuit. The Builder draws delays and wiring from a fixed seed, so an
 * extra or moved draw changes what comes after it. Each build function returns the start-up length
 * and, where the generators are slow, the times just before their edges. Pins in a TConn count
 * from 0, while a gate's script counts its inputs from 1.
 */
#include "sim_circuits.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "support/schematic_builder.h"

namespace korvex::bench {
namespace {

using korvex::testing::addElement;
using korvex::testing::addNet;

class Builder {
 public:
  Builder(Schematic& s, std::uint32_t seed) : s_(s), rng_(seed) {}

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // A one-gate element of a chip: inputs 1.., then one output, as placement builds them.
  int gate(const std::string& script, int inputs, int lh, int hl) {
    const int i = addElement(s_, "D" + std::to_string(++gates_) + ".1", 0, 0, 6, inputs + 1,
                             std::string(static_cast<std::size_t>(inputs), '1'), "1");
    TElement& e = s_.element(i);
    e.Script->push_back(script);
    e.TimeLH = lh;
    e.TimeHL = hl;
    return i;
  }
  // The output follows the inputs, so a two-input gate's is pin 2. Generators have theirs on pins
  // 0 and 1, which callers name themselves.
  TConn out(int element) const {
    return {element, static_cast<std::int32_t>(s_.element(element).Pins.size()) - 1};
  }
  // The phase of length high comes first; pin 1 carries the inverse of pin 0.
  int generator(int low, int high) {
    const int i =
        addElement(s_, "Генератор" + std::to_string(++generators_), 0, 0, 7, 8, "", "010001");
    s_.element(i).TimeLH = low;
    s_.element(i).TimeHL = high;
    return i;
  }
  // Connects a driver to every sink (element, input pin) that it feeds.
  void connect(TConn driver, const std::vector<TConn>& sinks) {
    std::vector<TConn> members{driver};
    members.insert(members.end(), sinks.begin(), sinks.end());
    addNet(s_, members);
  }

 private:
  Schematic& s_;
  std::mt19937 rng_;
  int gates_ = 0;
  int generators_ = 0;
};

// The nets of a full adder of nine NANDs; returns its sum and carry gates. a, b and cin are
// filled with the (element, pin) inputs that each of the three signals feeds.
struct FullAdder {
  std::vector<TConn> a, b, cin;
  int sum = 0, carry = 0;
};

// x is a xor b and the sum is x xor cin, each made by four NANDs; the carry reuses n1 and n5. With
// a=1, b=0, cin=1: n1=1, x=1, n5=0, so the sum is 0 and the carry 1. The caller still has to
// connect a, b and cin.
FullAdder fullAdder(Builder& b, int lh, int hl) {
  const auto nand = [&] { return b.gate("Y=~1+~2", 2, lh, hl); };
  FullAdder fa;
  const int n1 = nand(), n2 = nand(), n3 = nand(), x = nand();
  const int n5 = nand(), n6 = nand(), n7 = nand();
  fa.sum = nand();
  fa.carry = nand();
  fa.a = {{n1, 0}, {n2, 0}};
  fa.b = {{n1, 1}, {n3, 0}};
  b.connect(b.out(n1), {{n2, 1}, {n3, 1}, {fa.carry, 0}});
  b.connect(b.out(n2), {{x, 0}});
  b.connect(b.out(n3), {{x, 1}});
  b.connect(b.out(x), {{n5, 0}, {n6, 0}});
  fa.cin = {{n5, 1}, {n7, 0}};
  b.connect(b.out(n5), {{n6, 1}, {n7, 1}, {fa.carry, 1}});
  b.connect(b.out(n6), {{fa.sum, 0}});
  b.connect(b.out(n7), {{fa.sum, 1}});
  return fa;
}

// The last unit before each phase change of every generator, from the first that comes after
// warmUp up to `until`.
std::vector<std::int64_t> beforeEdges(const Schematic& s, std::int64_t warmUp, std::int64_t until) {
  std::vector<std::int64_t> times;
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    if (e.kind() != ElementKind::Generator) continue;
    // The first phase lasts TimeHL, then TimeLH and TimeHL take turns: TimeHL 1000 and TimeLH 3000
    // give edges at 1000, 4000, 5000 and 8000, noted as 999, 3999, 4999 and 7999 after a warmUp of
    // 600. The two times must not both be zero, or t would never pass until.
    for (std::int64_t t = e.TimeHL, k = 1; t <= until; t += (k++ % 2) ? e.TimeLH : e.TimeHL) {
      if (t - 1 > warmUp) times.push_back(t - 1);
    }
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

}  // namespace

const char* const kCircuitNames[5] = {"rings", "adder16", "adders", "chains", "xor"};

Circuit buildRingsOf(Schematic& s, int rings) {
  Builder b(s, 150);
  const int en = b.generator(1000000000, 200);  // its inverse is low for 200 units, then high
  std::vector<TConn> enables;
  for (int r = 0; r < rings; ++r) {
    const auto delay = [&] { return b.uniform(7, 13); };
    const int first = b.gate("Y=~1+~2", 2, delay(), delay());
    enables.push_back({first, 0});
    int prev = first;
    // Four inverters and the NAND make five inversions, so the ring oscillates once its enable is
    // high. One period is the sum of all ten delays, 70 to 130 units, and holds ten changes.
    for (int k = 0; k < 4; ++k) {
      const int inv = b.gate("Y=~1", 1, delay(), delay());
      b.connect(b.out(prev), {{inv, 0}});
      prev = inv;
    }
    b.connect(b.out(prev), {{first, 1}});
    // Levels that agree around the ring from the start, so that no start-up glitch leaves a
    // change pending (Icarus starts from x and settles the same way before the enable).
    for (int k = 0; k < 5; ++k) {
      // Outputs start at 1, 0, 1, 0, 1: the low enable holds the NAND at 1, and the last
      // inverter's 1 agrees with that. Indexing by first + k needs the five gates to be added in a
      // row.
      TPin& o = s.element(first + k).Pins.back();
      o.Value = o.NextValue = k % 2 == 0;
    }
  }
  b.connect({en, 1}, enables);
  return {"rings",
          std::to_string(rings) + " five-gate ring oscillators (" + std::to_string(5 * rings) +
              " gates), about 2 % switching per unit",
          400,
          {}};
}

Circuit buildRings(Schematic& s) { return buildRingsOf(s, 150); }

Circuit buildAdder16(Schematic& s) {
  Builder b(s, 16);
  std::vector<int> gens;
  for (int g = 0; g < 17; ++g)
    gens.push_back(b.generator(b.uniform(1000, 4000), b.uniform(1000, 4000)));
  std::vector<FullAdder> fas;
  // The carry passes two gates a bit, 16 times 11 + 7 or 288 units in all, well inside the 600 of
  // start-up and before the earliest generator edge at 1000.
  for (int k = 0; k < 16; ++k) fas.push_back(fullAdder(b, 11, 7));
  for (int k = 0; k < 16; ++k) {
    b.connect({gens[static_cast<std::size_t>(k)], 0}, fas[static_cast<std::size_t>(k)].a);
    // The shift by 5 keeps a bit from adding a generator to its own inverse; bit 12 takes b from
    // generator 1.
    b.connect({gens[static_cast<std::size_t>((k + 5) % 16)], 1},
              fas[static_cast<std::size_t>(k)].b);
    if (k == 0) {
      b.connect({gens[16], 0}, fas[0].cin);
    } else {
      b.connect(b.out(fas[static_cast<std::size_t>(k - 1)].carry),
                fas[static_cast<std::size_t>(k)].cin);
    }
  }
  return {"adder16", "16-bit ripple-carry adder of NAND full adders (144 gates), 17 generators",
          600, beforeEdges(s, 600, 200000)};
}

Circuit buildAdderMeshOf(Schematic& s, int adders, int generators) {
  Builder b(s, 110);
  std::vector<TConn> signals;
  for (int g = 0; g < generators; ++g) {
    const int gen = b.generator(b.uniform(4000, 9000), b.uniform(4000, 9000));
    signals.push_back({gen, 0});
    signals.push_back({gen, 1});
  }
  // Each adder takes three distinct signals made before it; every signal feeds what picked it.
  std::vector<std::vector<TConn>> sinks(signals.size());
  for (int k = 0; k < adders; ++k) {
    FullAdder fa = fullAdder(b, b.uniform(9, 13), b.uniform(6, 9));
    std::vector<std::size_t> picked;
    // Needs at least three signals, so two generators or more; with fewer the loop would not end.
    // Picking only from earlier signals keeps the mesh free of feedback.
    while (picked.size() < 3) {
      const auto pick =
          static_cast<std::size_t>(b.uniform(0, static_cast<int>(signals.size()) - 1));
      if (std::find(picked.begin(), picked.end(), pick) == picked.end()) picked.push_back(pick);
    }
    const std::vector<TConn>* ins[3] = {&fa.a, &fa.b, &fa.cin};
    for (int j = 0; j < 3; ++j) {
      sinks[picked[static_cast<std::size_t>(j)]].insert(
          sinks[picked[static_cast<std::size_t>(j)]].end(), ins[j]->begin(), ins[j]->end());
    }
    signals.push_back(b.out(fa.sum));
    signals.push_back(b.out(fa.carry));
    sinks.resize(signals.size());
  }
  // Connected last, when every sink of a signal is known, so each gets one net; signals that no
  // adder picked get none.
  for (std::size_t k = 0; k < signals.size(); ++k) {
    if (!sinks[k].empty()) b.connect(signals[k], sinks[k]);
  }
  return {"adders",
          std::to_string(adders) + " full adders of NANDs wired at random (" +
              std::to_string(9 * adders) + " gates), " + std::to_string(generators) +
              " slow generators",
          4000, beforeEdges(s, 4000, 400000)};
}

Circuit buildAdderMesh(Schematic& s) { return buildAdderMeshOf(s, 110, 5); }

Circuit buildInverterChains(Schematic& s) {
  Builder b(s, 31);
  for (int c = 0; c < 31; ++c) {
    const int gen = b.generator(b.uniform(1000, 4000), b.uniform(1000, 4000));
    TConn prev{gen, 0};
    // At 14 units a gate at most, an edge crosses the chain in 392, less than the 500 of start-up.
    for (int k = 0; k < 28; ++k) {
      const int inv = b.gate("Y=~1", 1, b.uniform(6, 14), b.uniform(6, 14));
      b.connect(prev, {{inv, 0}});
      prev = b.out(inv);
    }
  }
  return {"chains", "31 chains of 28 inverters (868 gates), a slow generator each", 500,
          beforeEdges(s, 500, 200000)};
}

Circuit buildXorChains(Schematic& s) {
  Builder b(s, 8);
  std::vector<int> gens;
  // Phases of 20 to 90 units are far shorter than the 352 or more that a change needs to cross 32
  // gates, so several are under way in a chain at once.
  for (int g = 0; g < 8; ++g) gens.push_back(b.generator(b.uniform(20, 90), b.uniform(20, 90)));
  std::vector<std::vector<TConn>> fed(8);
  for (int c = 0; c < 16; ++c) {
    TConn prev{gens[static_cast<std::size_t>(c % 8)], 1};
    for (int k = 0; k < 32; ++k) {
      const int x = b.gate("Y=1^2", 2, 15, 11);
      b.connect(prev, {{x, 0}});
      fed[static_cast<std::size_t>(b.uniform(0, 7))].push_back({x, 1});
      prev = b.out(x);
    }
  }
  for (std::size_t g = 0; g < 8; ++g) b.connect({gens[g], 0}, fed[g]);
  return {"xor", "16 chains of 32 exclusive-OR gates (512 gates) mixing in 8 generators", 600, {}};
}

std::int64_t countNetChanges(Simulation& sim, std::int64_t units) {
  class Counter : public StepObserver {
   public:
    std::int64_t changes = 0;
    void stepMade(std::int32_t, int, std::span<const std::uint32_t> nets,
                  const std::vector<std::int32_t>&) override {
      changes += static_cast<std::int64_t>(nets.size());
    }
  } counter;
  sim.setObserver(&counter);
  sim.runUnits(units);
  // The counter lives in this call alone, so it is taken off before returning. The simulation
  // stays advanced by units.
  sim.setObserver(nullptr);
  return counter.changes;
}

// Each entry of kCircuitNames needs a branch here, since other names throw.
Circuit buildByName(Schematic& s, const std::string& name) {
  if (name == "rings") return buildRings(s);
  if (name == "adder16") return buildAdder16(s);
  if (name == "adders") return buildAdderMesh(s);
  if (name == "chains") return buildInverterChains(s);
  if (name == "xor") return buildXorChains(s);
  throw std::runtime_error("unknown circuit " + name);
}

}  // namespace korvex::bench
