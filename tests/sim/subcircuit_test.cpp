/*
 * Checks that a circuit with nested subcircuits simulates exactly as the same gates do when placed
 * flat. A seed yields random definitions on two levels and a top circuit; these are placed once
 * with subcircuit chips resolved through a catalog, and once with every gate as an element of its
 * own and every net traced through the nesting. The fixture drives both simulations alike and
 * compares gate pins, traces, net levels and dumps. Both placements rely on one fixed part order
 * and on the same three top inputs, so a change to either must be made on both sides. Two
 * hand-built circuits at the end cover a plain wire through a chip and a missing catalog.
 */
#include "sim/subcircuit.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "export/vcd_writer.h"
#include "sim/sim_fixture.h"

namespace korvex {
namespace {

using namespace korvex::testing;

// A circuit told by where each sink takes its level from: an input of the circuit, a gate's
// output or an output of a nested subcircuit. Outputs come from gates only, so following a
// source always ends at a gate or at an input of the top circuit.
struct Src {
  // None leaves the sink unconnected: no net is made for it in either placement.
  enum Kind { None, Input, Gate, Nested } kind = None;
  int a = 0, b = 0;  // input a; gate a; nested part a, its output b
};
// The function text names inputs by number from 1, while the entries of in are counted from 0, so
// in[0] feeds input 1. The list stays empty until wire fills it with one source per input.
struct GateSpec {
  std::string fn;
  int inputs;
  int lh, hl;
  std::vector<Src> in;
};
struct NestedSpec {
  // The index counts within the level just below: level0 for a level1 definition, level1 for the
  // top circuit.
  int def;  // index of a lower definition
  std::vector<Src> in;
};
struct DefSpec {
  std::string name;
  int inputs = 0;
  std::vector<GateSpec> gates;
  std::vector<NestedSpec> nested;
  std::vector<Src> out;
};

struct Fn {
  const char* text;
  int inputs;
};
// Each count must equal the highest input number in its text, since pins are made from the count.
// The table has six entries and randomDef draws with pick(6), so the two sizes go together.
constexpr Fn kFns[] = {{"~1", 1},  {"~1+~2", 2}, {"~1&~2", 2},
                       {"1^2", 2}, {"1&2", 2},   {"~1+~2+~3", 3}};

// Its outputs are wired with its inputs, once every part's size is known.
DefSpec randomDef(std::mt19937& rng, const std::string& name, int lowerDefs, int inputs) {
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  DefSpec d;
  d.name = name;
  d.inputs = inputs;
  // Gives 3 to 8 gates. At least one is needed, because wire draws gates as sources and takes
  // every output from a gate.
  const int gates = 3 + pick(6);
  for (int g = 0; g < gates; ++g) {
    const Fn& f = kFns[pick(6)];
    // Delays run from 1 to 4, so each feedback loop that wire creates has a gate with a real delay
    // in it. The braces make the two draws happen left to right, which keeps a seed's circuit the
    // same.
    d.gates.push_back({f.text, f.inputs, 1 + pick(4), 1 + pick(4), {}});
  }
  // The lowest level passes 0 here and gets no nested parts; pick(0) would ask for the invalid
  // range 0 to -1.
  if (lowerDefs > 0) {
    const int nested = 1 + pick(2);
    for (int n = 0; n < nested; ++n) d.nested.push_back({pick(lowerDefs), {}});
  }
  return d;
}

// Inputs of gates and nested parts, chosen once every part's size is known.
void wire(std::mt19937& rng, DefSpec& d, const std::vector<DefSpec>& lower, int outputs) {
  // The lower definitions must already be wired, because a nested source is picked from the
  // outputs they have by then. The definition itself needs at least one input and one gate.
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const auto source = [&]() -> Src {
    // Of ten draws, 0 leaves the sink open, 1 to 3 take an input, 4 and 5 a nested output, and 6
    // to 9 a gate. Without nested parts 4 and 5 fall through to a gate as well. A gate may be
    // given its own output, so loops do occur.
    const int r = pick(10);
    if (r == 0) return {};
    if (r <= 3) return {Src::Input, pick(d.inputs), 0};
    if (r <= 5 && !d.nested.empty()) {
      const int n = pick(static_cast<int>(d.nested.size()));
      return {Src::Nested, n, pick(static_cast<int>(lower[d.nested[n].def].out.size()))};
    }
    return {Src::Gate, pick(static_cast<int>(d.gates.size())), 0};
  };
  for (GateSpec& g : d.gates) {
    for (int k = 0; k < g.inputs; ++k) g.in.push_back(source());
  }
  for (NestedSpec& n : d.nested) {
    for (int k = 0; k < lower[n.def].inputs; ++k) n.in.push_back(source());
  }
  // Taking outputs from gates only means that a nested output resolves in one step to a gate
  // inside that part, so following sources cannot go round in a circle.
  for (int k = 0; k < outputs; ++k)
    d.out.push_back({Src::Gate, pick(static_cast<int>(d.gates.size())), 0});
}

// One '1' per pin wanted: ones(3) is "111" and gives a chip three pins on that side.
std::string ones(int n) { return std::string(static_cast<std::size_t>(n), '1'); }

// The parts of a definition in order: switches, gates, nested parts, indicators.
struct PartNumbers {
  // Numbers start at 1. With 2 inputs, 3 gates and 1 nested part, the switches are 1 and 2, the
  // gates 3 to 5, the nested part 6 and the first indicator 7. The definition is held by reference
  // and must outlive this object.
  const DefSpec& d;
  int sw(int k) const { return 1 + k; }
  int gate(int g) const { return 1 + d.inputs + g; }
  int nested(int n) const { return 1 + d.inputs + static_cast<int>(d.gates.size()) + n; }
  int ind(int k) const {
    return 1 + d.inputs + static_cast<int>(d.gates.size() + d.nested.size()) + k;
  }
};

// Nets as a schematic holds them: one per source that has sinks, the source first.
std::vector<TConns> netsOf(const DefSpec& d, const std::vector<DefSpec>& lower,
                           const std::function<TConn(const Src&)>& sourcePin,
                           const std::function<TConn(int)>& outputSink) {
  // Sinks with the same source share a key and so land in one net. The map's sorted keys also fix
  // the order of the nets, whatever the order in which sinks are added.
  std::map<std::tuple<int, int, int>, TConns> bySource;
  const auto add = [&](const Src& s, TConn sink) {
    if (s.kind == Src::None) return;
    TConns& net = bySource[{s.kind, s.a, s.b}];
    // The source pin goes in only when the net is new, which keeps it at the front; expectSame
    // reads front() to learn what drives a net.
    if (net.empty()) net.push_back(sourcePin(s));
    net.push_back(sink);
  };
  // The loops below add sinks for gate and nested inputs, whose pin index equals the input index.
  // The sinks of the circuit's outputs differ between a definition and the placed top circuit, so
  // the caller supplies them.
  const PartNumbers p{d};
  for (std::size_t g = 0; g < d.gates.size(); ++g) {
    for (std::size_t k = 0; k < d.gates[g].in.size(); ++k)
      add(d.gates[g].in[k], {p.gate(static_cast<int>(g)), static_cast<int>(k)});
  }
  for (std::size_t n = 0; n < d.nested.size(); ++n) {
    for (std::size_t k = 0; k < d.nested[n].in.size(); ++k)
      add(d.nested[n].in[k], {p.nested(static_cast<int>(n)), static_cast<int>(k)});
  }
  for (std::size_t k = 0; k < d.out.size(); ++k) add(d.out[k], outputSink(static_cast<int>(k)));
  std::vector<TConns> nets;
  for (auto& [key, net] : bySource) nets.push_back(std::move(net));
  (void)lower;
  return nets;
}

TPin pinAt(int dx, int dy) {
  TPin p;
  p.DX = dx;
  p.DY = dy;
  return p;
}

// Inputs come first, at DX 0, and outputs after them, at DX 6, so output k has pin index inputs +
// k. The source pins computed in makeDef depend on this order.
std::vector<TPin> pinsOf(int inputs, int outputs) {
  std::vector<TPin> pins;
  for (int k = 0; k < inputs; ++k) pins.push_back(pinAt(0, k + 1));
  for (int k = 0; k < outputs; ++k) pins.push_back(pinAt(6, k + 1));
  return pins;
}

class TestCatalog : public SubcircuitCatalog {
 public:
  std::map<std::string, std::shared_ptr<const SubcircuitDef>> defs;
  std::shared_ptr<const SubcircuitDef> definitionOf(const std::string& name) override {
    const auto it = defs.find(name);
    return it == defs.end() ? nullptr : it->second;
  }
};

std::shared_ptr<const SubcircuitDef> makeDef(const DefSpec& d, const std::vector<DefSpec>& lower,
                                             const TestCatalog& catalog) {
  // Parts must be pushed in the order PartNumbers counts them, as nets, inputs and outputs refer
  // to them by number. The catalog must already hold every nested definition: at() throws if one
  // is missing.
  auto def = std::make_shared<SubcircuitDef>();
  def->name = d.name;
  const PartNumbers p{d};
  for (int k = 0; k < d.inputs; ++k) {
    def->parts.push_back({"Переключатель" + std::to_string(k + 1), pinsOf(0, 1), {}, 0, 0, {}});
    def->inputs.push_back(p.sw(k));
  }
  for (std::size_t g = 0; g < d.gates.size(); ++g) {
    const GateSpec& gs = d.gates[g];
    def->parts.push_back(
        {"D" + std::to_string(g + 1), pinsOf(gs.inputs, 1), {"Y=" + gs.fn}, gs.lh, gs.hl, {}});
  }
  // Names start at D100, clear of the gates, which reach D8 at most. Delays are 0 because the
  // timing comes from the gates inside.
  for (std::size_t n = 0; n < d.nested.size(); ++n) {
    const DefSpec& inner = lower[d.nested[n].def];
    def->parts.push_back({"D" + std::to_string(100 + n),
                          pinsOf(inner.inputs, static_cast<int>(inner.out.size())),
                          {subcircuitScriptLine(inner.name)},
                          0,
                          0,
                          catalog.defs.at(inner.name)});
  }
  for (std::size_t k = 0; k < d.out.size(); ++k) {
    def->parts.push_back({"Индикатор" + std::to_string(k + 1), pinsOf(1, 0), {}, 0, 0, {}});
    def->outputs.push_back(p.ind(static_cast<int>(k)));
  }
  def->nets = netsOf(
      d, lower,
      [&](const Src& s) -> TConn {
        // An unconnected source never gets here, since netsOf drops it first, so the default case
        // is a nested part. A gate's single output follows its inputs: for two inputs it is pin 2.
        // Output 1 of a nested part with three inputs is pin 4.
        switch (s.kind) {
          case Src::Input:
            return {p.sw(s.a), 0};
          case Src::Gate:
            return {p.gate(s.a), d.gates[static_cast<std::size_t>(s.a)].inputs};
          default:
            return {p.nested(s.a), lower[d.nested[static_cast<std::size_t>(s.a)].def].inputs + s.b};
        }
      },
      [&](int k) -> TConn {
        return {p.ind(k), 0};
      });
  return def;
}

// Two definitions on the lowest level, two using them, and a top circuit using those, fed by
// generators and a switch, watched by oscilloscopes.
struct Circuits {
  // A level must be wired before the next one draws from it, so randomCircuits fills level0, then
  // level1, then top.
  std::vector<DefSpec> level0, level1;
  DefSpec top;
  std::vector<int> periods;  // generator k: low, high
};

Circuits randomCircuits(std::uint32_t seed) {
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  Circuits c;
  for (int k = 0; k < 2; ++k) {
    const int outs = 1 + pick(3);
    c.level0.push_back(randomDef(rng, "НИЗ" + std::to_string(k), 0, 1 + pick(3)));
    wire(rng, c.level0.back(), {}, outs);
  }
  for (int k = 0; k < 2; ++k) {
    const int outs = 1 + pick(3);
    c.level1.push_back(randomDef(rng, "СРЕДН" + std::to_string(k), 2, 1 + pick(3)));
    wire(rng, c.level1.back(), c.level0, outs);
  }
  // Three inputs and four outputs are fixed here because the placements supply exactly two
  // generators, one switch and four oscilloscopes. The numbers 3 and 4 used for elements in the
  // fixture follow from the three inputs.
  c.top = randomDef(rng, "top", 2, 3);
  wire(rng, c.top, c.level1, 4);
  // Each phase lasts 2 to 13 units. The values lie flat: entries 0 and 1 belong to the first
  // generator, 2 and 3 to the second.
  for (int k = 0; k < 2; ++k) {
    c.periods.push_back(2 + pick(12));
    c.periods.push_back(2 + pick(12));
  }
  return c;
}

// The top circuit placed with its subcircuits as chip elements: generators 1 and 2 and a
// switch for its three inputs, then its gates, its subcircuits and four oscilloscopes.
void placeWithSubcircuits(Schematic& s, const Circuits& c) {
  // The order of the add calls must follow PartNumbers: the generators and the switch take the
  // places of the three input switches, 1 to 3, gates start at 4, and the oscilloscopes stand
  // where a definition has its indicators.
  const DefSpec& d = c.top;
  addGenerator(s, "Генератор1", c.periods[0], c.periods[1]);
  addGenerator(s, "Генератор2", c.periods[2], c.periods[3]);
  addSwitch(s, "Переключатель1");
  for (std::size_t g = 0; g < d.gates.size(); ++g) {
    const GateSpec& gs = d.gates[g];
    addChip(s, "D" + std::to_string(g + 1), ones(gs.inputs), "1", "Y=" + gs.fn, gs.lh, gs.hl);
  }
  for (std::size_t n = 0; n < d.nested.size(); ++n) {
    const DefSpec& inner = c.level1[static_cast<std::size_t>(d.nested[n].def)];
    addChip(s, "D" + std::to_string(100 + n), ones(inner.inputs),
            ones(static_cast<int>(inner.out.size())), subcircuitScriptLine(inner.name), 0, 0);
  }
  for (std::size_t k = 0; k < d.out.size(); ++k) addScope(s, "Осциллограф" + std::to_string(k + 1));
  const PartNumbers p{d};
  s.NetList = netsOf(
      d, c.level1,
      [&](const Src& src) -> TConn {
        switch (src.kind) {
          case Src::Input:
            // Inputs 0, 1 and 2 become pins {1, 0}, {2, 1} and {3, 0}. FlatReference::resolve
            // holds the same mapping, and the two must stay equal or the circuits get different
            // stimuli.
            return {src.a + 1, src.a == 1 ? 1 : 0};  // the second generator's inverse output
          case Src::Gate:
            return {p.gate(src.a), d.gates[static_cast<std::size_t>(src.a)].inputs};
          default:
            return {
                p.nested(src.a),
                c.level1[static_cast<std::size_t>(d.nested[static_cast<std::size_t>(src.a)].def)]
                        .inputs +
                    src.b};
        }
      },
      [&](int k) -> TConn {
        return {p.ind(k), 0};
      });
  s.changed();
}

// The same gates placed flat: every gate of every instance is an element, each net joins a
// gate's (or generator's, or the switch's) output with every input that follows it down or up
// the nesting.
struct FlatReference {
  // One node per placed instance, so a definition used twice has two nodes with separate gate
  // numbers. A node owns its kids, and parent points back without owning; nodes must therefore
  // keep their address, which is why kids are held by pointer.
  struct Inst {
    const DefSpec* d;
    Inst* parent;
    int slot;  // nested part index in the parent
    std::vector<int> gates;
    std::vector<std::unique_ptr<Inst>> kids;
  };
  Inst top;
  std::map<std::pair<int, int>, TConns> nets;  // by source pin

  // Finds the real output pin behind a source as seen from one instance. A nested source goes down
  // into the kid's output, an input goes up to whatever feeds that pin in the parent. For example,
  // an input of a level0 part may lead to an input of its level1 parent and from there to the
  // top's generator 1, giving {1, 0}.
  static TConn resolve(const Inst& at, const Src& s, const Circuits& c) {
    switch (s.kind) {
      case Src::None:
        // Elements count from 1, so element 0 stands for no source. It also comes back when an
        // outer chip input on the way up is unconnected.
        return {0, 0};
      case Src::Gate:
        return {at.gates[static_cast<std::size_t>(s.a)],
                at.d->gates[static_cast<std::size_t>(s.a)].inputs};
      case Src::Nested: {
        const Inst& kid = *at.kids[static_cast<std::size_t>(s.a)];
        return resolve(kid, kid.d->out[static_cast<std::size_t>(s.b)], c);
      }
      case Src::Input:
        if (!at.parent) return {s.a + 1, s.a == 1 ? 1 : 0};
        return resolve(*at.parent,
                       at.parent->d->nested[static_cast<std::size_t>(at.slot)]
                           .in[static_cast<std::size_t>(s.a)],
                       c);
    }
    return {0, 0};
  }
};

void build(Schematic& s, const Circuits& c, FlatReference& ref) {
  addGenerator(s, "Генератор1", c.periods[0], c.periods[1]);
  addGenerator(s, "Генератор2", c.periods[2], c.periods[3]);
  addSwitch(s, "Переключатель1");
  // Numbers gates across all instances, so that gates from two copies of one definition still get
  // different names.
  int serial = 0;
  // A lambda cannot name itself, so it receives itself as the first argument. The walk is depth
  // first: an instance's gates become elements before those of its kids.
  const auto grow = [&](auto&& self, FlatReference::Inst& inst) -> void {
    for (const GateSpec& gs : inst.d->gates) {
      inst.gates.push_back(addChip(s, "D" + std::to_string(++serial), ones(gs.inputs), "1",
                                   "Y=" + gs.fn, gs.lh, gs.hl));
    }
    for (std::size_t n = 0; n < inst.d->nested.size(); ++n) {
      // Only the top uses level1. Level0 instances have no nested parts, so their lookup is never
      // made.
      const std::vector<DefSpec>& lower = inst.d == &c.top ? c.level1 : c.level0;
      auto kid = std::make_unique<FlatReference::Inst>();
      kid->d = &lower[static_cast<std::size_t>(inst.d->nested[n].def)];
      kid->parent = &inst;
      kid->slot = static_cast<int>(n);
      self(self, *kid);
      inst.kids.push_back(std::move(kid));
    }
  };
  ref.top.d = &c.top;
  ref.top.parent = nullptr;
  grow(grow, ref.top);
  // The oscilloscopes are added last, so they are the final elements; expectSame finds them by
  // counting back from ElementCount.
  std::vector<int> scopes;
  for (std::size_t k = 0; k < c.top.out.size(); ++k)
    scopes.push_back(addScope(s, "Осциллограф" + std::to_string(k + 1)));
  const auto sink = [&](const FlatReference::Inst& at, const Src& src, TConn to) {
    const TConn from = FlatReference::resolve(at, src, c);
    if (from.Element == 0) return;
    TConns& net = ref.nets[{from.Element, from.Pin}];
    if (net.empty()) net.push_back(from);
    net.push_back(to);
  };
  // Runs after the whole tree is grown, because a source may lie in an instance that is placed
  // later. Only gate inputs are sinks here: a chip's input pins have no element in the flat
  // schematic, and resolve passes through them.
  const auto connect = [&](auto&& self, const FlatReference::Inst& inst) -> void {
    for (std::size_t g = 0; g < inst.d->gates.size(); ++g) {
      for (std::size_t k = 0; k < inst.d->gates[g].in.size(); ++k)
        sink(inst, inst.d->gates[g].in[k], {inst.gates[g], static_cast<int>(k)});
    }
    for (const auto& kid : inst.kids) self(self, *kid);
  };
  connect(connect, ref.top);
  for (std::size_t k = 0; k < c.top.out.size(); ++k) sink(ref.top, c.top.out[k], {scopes[k], 0});
  for (auto& [key, net] : ref.nets) s.NetList.push_back(net);
  s.changed();
}

// Each variable's changes in a dump, by the variable's name in the schematic's scope: the
// stamp and the value of every change.
std::map<std::string, std::vector<std::pair<long long, char>>> changesByName(
    const std::string& vcd) {
  // Only variables at scope depth 1 are kept, which leaves out those in deeper scopes. A code
  // declared more than once goes to the last name read.
  std::map<std::string, std::string> nameOf;  // code to name
  std::istringstream in(vcd);
  std::string l;
  int depth = 0;
  while (std::getline(in, l) && l != "$enddefinitions $end") {
    if (l.rfind("$scope", 0) == 0) ++depth;
    if (l.rfind("$upscope", 0) == 0) --depth;
    // A declaration reads like "$var wire 1 ! name $end": keyword, type, width, code, name.
    std::istringstream words(l);
    std::string var, wire, width, code, name;
    if (depth == 1 && (words >> var >> wire >> width >> code >> name) && var == "$var")
      nameOf[code] = name;
  }
  std::map<std::string, std::vector<std::pair<long long, char>>> out;
  long long stamp = 0;
  // After the header, "#25" sets the time for the lines that follow, and "1!" gives the variable
  // with code "!" the value 1. Lines that start otherwise, such as keywords or unknown values, are
  // skipped.
  while (std::getline(in, l)) {
    if (l.empty()) continue;
    if (l[0] == '#') {
      stamp = std::stoll(l.substr(1));
    } else if (l[0] == '0' || l[0] == '1') {
      const auto it = nameOf.find(l.substr(1));
      if (it != nameOf.end()) out[it->second].push_back({stamp, l[0]});
    }
  }
  return out;
}

class Equivalence : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override {
    c = randomCircuits(GetParam());
    // Level0 goes into the catalog first, since makeDef looks up the nested definitions of level1
    // there.
    for (const DefSpec& d : c.level0) catalog.defs[d.name] = makeDef(d, {}, catalog);
    for (const DefSpec& d : c.level1) catalog.defs[d.name] = makeDef(d, c.level0, catalog);
    placeWithSubcircuits(nested, c);
    build(flat, c, ref);
    // The catalog is set before the reset, so the run starts with the subcircuit chips resolved.
    withSubs.setCatalog(&catalog);
    withSubs.SimReset();
    plain.SimReset();
  }

  // Every gate of the nested run against its flat twin, the oscilloscopes' traces and the
  // outer nets' levels against the flat nets with the same source.
  void expectSame(const std::string& when) {
    const FlatCircuit& fc = withSubs.flatCircuit();
    // The void return type is needed by the ASSERT macros, which leave only the current call when
    // they fail. The callers carry on after that, so each test checks HasFatalFailure itself.
    const auto compareInst = [&](auto&& self, const FlatReference::Inst& r,
                                 const SubcircuitInstance& inst) -> void {
      for (std::size_t g = 0; g < r.gates.size(); ++g) {
        // The parts of an instance are indexed from 0 with its input switches first, so gate g is
        // at inputs + g. Nested parts come after the gates, as computed for q below.
        const TElement& a = inst.parts[static_cast<std::size_t>(r.d->inputs) + g];
        const TElement& b = flat.element(r.gates[g]);
        ASSERT_EQ(a.Pins, b.Pins) << when << ", gate " << b.Name;
      }
      for (std::size_t n = 0; n < r.kids.size(); ++n) {
        const std::size_t q = static_cast<std::size_t>(r.d->inputs) + r.d->gates.size() + n;
        ASSERT_TRUE(inst.nested[q]);
        self(self, *r.kids[n], *inst.nested[q]);
      }
    };
    for (std::size_t g = 0; g < ref.top.gates.size(); ++g) {
      ASSERT_EQ(nested.element(4 + static_cast<int>(g)).Pins, flat.element(ref.top.gates[g]).Pins)
          << when;
    }
    const int firstSub = 4 + static_cast<int>(c.top.gates.size());
    for (std::size_t n = 0; n < ref.top.kids.size(); ++n) {
      const SubcircuitInstance* inst = fc.instance(firstSub + static_cast<int>(n));
      ASSERT_NE(inst, nullptr);
      compareInst(compareInst, *ref.top.kids[n], *inst);
    }
    for (std::size_t k = 0; k < c.top.out.size(); ++k) {
      const int scope = firstSub + static_cast<int>(c.top.nested.size() + k);
      // With 40 elements and four outputs, k = 0 gives 37 and k = 3 gives 40.
      const int twin = flat.ElementCount - static_cast<int>(c.top.out.size() - k) + 1;
      ASSERT_EQ(nested.element(scope).Trace, flat.element(twin).Trace) << when;
      ASSERT_EQ(nested.element(scope).State, flat.element(twin).State) << when;
    }
    // The two schematics list their nets in different orders, so each outer net is matched by its
    // source and not by its index.
    for (std::size_t n = 0; n < nested.NetList.size(); ++n) {
      const TConn src = nested.NetList[n].front();
      // The flat net whose source is the same gate or generator.
      const TConn flatSrc = [&]() -> TConn {
        const DefSpec& d = c.top;
        // The generators and the switch have numbers 1 to 3 in both schematics.
        if (src.Element <= 3) return src;
        const int g = src.Element - 4;
        if (g < static_cast<int>(d.gates.size()))
          return {ref.top.gates[static_cast<std::size_t>(g)], src.Pin};
        const int kid = g - static_cast<int>(d.gates.size());
        const DefSpec& inner = *ref.top.kids[static_cast<std::size_t>(kid)]->d;
        // The pin minus the part's input count is the output index: pin 4 of a part with three
        // inputs is output 1.
        return FlatReference::resolve(*ref.top.kids[static_cast<std::size_t>(kid)],
                                      inner.out[static_cast<std::size_t>(src.Pin - inner.inputs)],
                                      c);
      }();
      // Finding no match is not an error: an outer net may end at a chip input that feeds no gate
      // inside, and then the flat schematic has no such net.
      for (std::size_t m = 0; m < flat.NetList.size(); ++m) {
        if (flat.NetList[m].front() == flatSrc) {
          ASSERT_EQ(withSubs.NetLevels[n], plain.NetLevels[m]) << when << ", net " << n;
        }
      }
    }
  }

  Circuits c;
  TestCatalog catalog;
  // The schematics and the catalog are declared before the simulations that refer to them, so they
  // are built earlier and destroyed later.
  Schematic nested, flat;
  FlatReference ref;
  Simulation withSubs{nested}, plain{flat};
};

TEST_P(Equivalence, StepByStepTheNestedCircuitIsTheFlatOne) {
  // A unit is two steps, and SimStep does not move the clock, so the test advances SimTime itself
  // after the second. Comparing after the first step too shows a level that arrives one step early
  // or late, even if it evens out by the end of the unit.
  for (int unit = 0; unit < 300; ++unit) {
    if (unit == 97) {
      nested.element(3).State = flat.element(3).State = true;
    }
    withSubs.SimStep();
    plain.SimStep();
    expectSame("unit " + std::to_string(unit) + " first step");
    withSubs.SimStep();
    plain.SimStep();
    withSubs.SimTime = nextTime(withSubs.SimTime);
    plain.SimTime = nextTime(plain.SimTime);
    expectSame("unit " + std::to_string(unit));
    if (HasFatalFailure()) return;
  }
}

TEST_P(Equivalence, HeadlessRunsWithJumpsAgree) {
  // Short and long runs are mixed so that the runs end at varied times: 1, 6, 46, 257, 260 and
  // 1260.
  for (std::int64_t units : {1, 5, 40, 211, 3, 1000}) {
    withSubs.runUnits(units);
    plain.runUnits(units);
    ASSERT_EQ(withSubs.SimTime, plain.SimTime);
    expectSame("after " + std::to_string(withSubs.SimTime));
    if (HasFatalFailure()) return;
    // Both switches take the inverse of the flat one's state, so they change together between
    // runs.
    nested.element(3).State = flat.element(3).State = !flat.element(3).State;
  }
}

// The dumps agree on every oscilloscope and on the nets the generators and the switch drive.
TEST_P(Equivalence, TheDumpsShowTheSameChanges) {
  // The streams outlive the writers, and their text is read only after the inner block has
  // destroyed the writers.
  std::ostringstream a, b;
  {
    VcdWriter wa(withSubs, a), wb(plain, b);
    withSubs.flatCircuit();
    wa.sample(0, true);
    wb.sample(0, true);
    withSubs.setObserver(&wa);
    plain.setObserver(&wb);
    withSubs.runUnits(500);
    plain.runUnits(500);
    nested.element(3).State = flat.element(3).State = true;
    withSubs.runUnits(500);
    plain.runUnits(500);
    // The observers are detached before the writers go out of scope, as the simulations live on
    // past this block.
    withSubs.setObserver(nullptr);
    plain.setObserver(nullptr);
  }
  const auto ca = changesByName(a.str()), cb = changesByName(b.str());
  int compared = 0;
  for (const char* name : {"Осциллограф1", "Осциллограф2", "Осциллограф3", "Осциллограф4",
                           "Генератор1_out1", "Генератор2_out2", "Переключатель1_out1"}) {
    const auto x = ca.find(name), y = cb.find(name);
    // A name may be absent from both dumps, for instance when nothing is wired to that output, but
    // not from just one.
    ASSERT_EQ(x == ca.end(), y == cb.end()) << name;
    if (x == ca.end()) continue;
    EXPECT_EQ(x->second, y->second) << name;
    ++compared;
  }
  // Without this minimum the test could pass by skipping every name.
  EXPECT_GE(compared, 4);
}

// The end of the range is excluded, so the seeds are 1 to 12.
INSTANTIATE_TEST_SUITE_P(Seeds, Equivalence, ::testing::Range<std::uint32_t>(1, 13),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

// A switch wired straight to an indicator inside: the nets outside on its input and its
// output become one, as if the wire ran through the chip.
TEST(FlatCircuit, AWireThroughASubcircuitJoinsTheNetsOnBothSides) {
  TestCatalog catalog;
  auto def = std::make_shared<SubcircuitDef>();
  def->name = "ПРОВОД";
  def->parts = {{"Переключатель1", pinsOf(0, 1), {}, 0, 0, {}},
                {"Индикатор1", pinsOf(1, 0), {}, 0, 0, {}}};
  // The definition has one net and no gate, so nothing inside adds a delay and the two traces can
  // be required to match exactly.
  def->nets = {{{1, 0}, {2, 0}}};
  def->inputs = {1};
  def->outputs = {2};
  catalog.defs["ПРОВОД"] = def;

  // The chip shifts the numbers: the oscilloscope is element 3 in one schematic and element 2 in
  // the other.
  Schematic with, without;
  for (Schematic* s : {&with, &without}) addGenerator(*s, "Генератор1", 7, 5);
  const int sub = addChip(with, "D1", "1", "1", subcircuitScriptLine("ПРОВОД"), 0, 0);
  for (Schematic* s : {&with, &without}) addScope(*s, "Осциллограф1");
  addNet(with, {{1, 0}, {sub, 0}});
  addNet(with, {{sub, 1}, {3, 0}});
  addNet(without, {{1, 0}, {2, 0}});
  Simulation a(with), b(without);
  a.setCatalog(&catalog);
  a.SimReset();
  b.SimReset();
  a.runUnits(100);
  b.runUnits(100);
  EXPECT_EQ(with.element(3).Trace, without.element(2).Trace);
  // Two empty traces would also be equal, so one must be shown to hold changes.
  EXPECT_FALSE(without.element(2).Trace.empty());
  EXPECT_EQ(a.NetLevels[1], a.NetLevels[0]);  // the output's net shows the joined level
  EXPECT_EQ(with.element(sub).Pins[1].Value, with.element(1).Pins[0].Value);
}

TEST(FlatCircuit, WithoutCatalogASubcircuitChipIsAGateThatWantsHigh) {
  Schematic s;
  // The delays are 1 here, not 0 as for the chips above, because the chip itself acts as the gate;
  // the five units leave its output time to rise and reach the indicator.
  const int sub = addChip(s, "D1", "1", "1", subcircuitScriptLine("X"), 1, 1);
  const int ind = addIndicator(s, "Индикатор1");
  addNet(s, {{sub, 1}, {ind, 0}});
  Simulation sim(s);
  sim.SimReset();
  sim.runUnits(5);
  EXPECT_TRUE(s.element(ind).State);
}

}  // namespace
}  // namespace korvex
