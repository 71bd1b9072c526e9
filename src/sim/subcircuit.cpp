/*
 * Flattens placed subcircuits into one list of elements and one of nets, so that a step can treat
 * gates at any depth like the schematic's own. build makes or reuses a tree of instances, numbers
 * all nets as nodes, merges those joined through pins and then hands out flat indices and levels.
 * showOutside later carries levels back to merged outer nets and subcircuit pins, using tables the
 * last build left. These hold raw pointers into the schematic and the instances, so build has to
 * run again once elements or pins have moved.
 */
#include "sim/subcircuit.h"

#include <algorithm>
#include <numeric>

#include "base/error.h"
#include "sim/logic.h"

namespace korvex {
namespace {

// What the reset gives every pin: inputs on the left edge, numbered apart from the outputs.
void resetPins(TElement& e) {
  std::int32_t inputs = 1, outputs = 1;
  for (TPin& p : e.Pins) {
    p.IsInput = p.DX == 0;
    p.Number = p.IsInput ? inputs++ : outputs++;
    p.ChangeTime = 0;
  }
}

// Input or output number of pin p, counted as the reset counts them; 0 for no such pin.
int pinNumber(const std::vector<TPin>& pins, int p, bool& input) {
  if (p < 0 || static_cast<std::size_t>(p) >= pins.size()) return 0;
  input = pins[static_cast<std::size_t>(p)].DX == 0;
  // Counts the pins of the same side up to and including p: with DX 0, 8, 0 pin 2 gives input
  // number 2 and pin 1 output number 1.
  int n = 0;
  for (int k = 0; k <= p; ++k) n += (pins[static_cast<std::size_t>(k)].DX == 0) == input;
  return n;
}

// The definition's element behind pin p of a subcircuit: its switch or its indicator.
int innerEnd(const SubcircuitDef& def, const std::vector<TPin>& pins, int p) {
  bool input = false;
  const int n = pinNumber(pins, p, input);
  const std::vector<int>& ends = input ? def.inputs : def.outputs;
  // Pin numbers start at 1, the ends at index 0. A pin beyond the definition's switches or
  // indicators gives 0, which callers take as no connection.
  if (n < 1 || static_cast<std::size_t>(n) > ends.size()) return 0;
  return ends[static_cast<std::size_t>(n - 1)];
}

struct UnionFind {
  std::vector<std::uint32_t> up;
  explicit UnionFind(std::size_t n) : up(n) { std::iota(up.begin(), up.end(), 0U); }
  std::uint32_t find(std::uint32_t x) {
    while (up[x] != x) x = up[x] = up[up[x]];
    return x;
  }
  // The smaller node leads, so an outer net leads every group it is in.
  void join(std::uint32_t a, std::uint32_t b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    if (a < b) {
      up[b] = a;
    } else {
      up[a] = b;
    }
  }
};

}  // namespace

std::unique_ptr<SubcircuitInstance> FlatCircuit::makeInstance(
    std::shared_ptr<const SubcircuitDef> def) {
  auto inst = std::make_unique<SubcircuitInstance>();
  inst->parts.resize(def->parts.size());
  inst->nested.resize(def->parts.size());
  // Each instance gets its own copies of the parts, script included, because State, Trace and the
  // pins' values differ between two placements of one definition.
  for (std::size_t q = 0; q < def->parts.size(); ++q) {
    const SubcircuitPart& part = def->parts[q];
    TElement& e = inst->parts[q];
    e.Name = part.name;
    e.Pins = part.pins;
    e.Script = std::make_unique<std::vector<std::string>>(part.script);
    e.TimeLH = part.timeLH;
    e.TimeHL = part.timeHL;
    resetPins(e);
    if (part.inside) inst->nested[q] = makeInstance(part.inside);
  }
  inst->netOf.assign(def->nets.size(), 0);
  inst->def = std::move(def);
  return inst;
}

void FlatCircuit::build(std::vector<std::uint8_t>& levels) {
  Schematic& s = schematic_;
  const auto outerNets = static_cast<std::uint32_t>(s.NetList.size());

  // Levels inside, by instance, before the nets are numbered again.
  const auto keep = [&](auto&& self, SubcircuitInstance& inst) -> void {
    // Here levels still follows the numbering of the previous build, so this has to run before
    // netOf is overwritten. A net index beyond levels is kept as low.
    inst.kept.assign(inst.netOf.size(), 0);
    for (std::size_t j = 0; j < inst.netOf.size(); ++j) {
      if (inst.netOf[j] < levels.size()) inst.kept[j] = levels[inst.netOf[j]];
    }
    for (auto& n : inst.nested) {
      if (n) self(self, *n);
    }
  };
  for (auto& [index, inst] : placed_) keep(keep, *inst);

  // The placed subcircuits, with their state kept by picture.
  std::unordered_map<std::uint64_t, std::unique_ptr<SubcircuitInstance>> before;
  // The old instances stay alive in `before` until build ends; those no element claims are
  // destroyed with it.
  before.swap(instances_);
  placed_.clear();
  elements_.assign(static_cast<std::size_t>(s.ElementCount) + 1, nullptr);
  holders_.clear();
  // elements_ takes pointers to the holders, so the vector must not reallocate while it grows.
  // There is at most one holder for each element, which this reserve covers.
  holders_.reserve(static_cast<std::size_t>(s.ElementCount));
  for (int i = 1; i <= s.ElementCount; ++i) {
    TElement& e = s.element(i);
    elements_[static_cast<std::size_t>(i)] = &e;
    if (!catalog_ || e.kind() != ElementKind::Chip || !e.Script) continue;
    const auto ref = subcircuitReference(*e.Script);
    if (!ref) continue;
    std::shared_ptr<const SubcircuitDef> def;
    try {
      def = catalog_->definitionOf(*ref);
    } catch (const Error& error) {
      throw SimError("Элемент " + e.Name + ": " + error.what());
    }
    if (!def) continue;
    const std::uint64_t id = e.Image ? e.Image->Id : 0;
    auto old = before.find(id);
    std::unique_ptr<SubcircuitInstance> inst;
    // State carries over only when the picture has an id and the catalog returns the very same
    // definition object; a replaced definition starts with a fresh instance.
    if (id != 0 && old != before.end() && old->second->def == def) {
      inst = std::move(old->second);
    } else {
      inst = makeInstance(def);
    }
    placed_.emplace_back(i, inst.get());
    holders_.emplace_back();
    elements_[static_cast<std::size_t>(i)] = &holders_.back();
    // A slot without a picture gets a key of its own that no picture has.
    instances_[id != 0 ? id : (std::uint64_t{1} << 63) + static_cast<std::uint64_t>(i)] =
        std::move(inst);
  }
  subcircuits_ = !placed_.empty();
  aliases_.clear();
  shownPins_.clear();
  nets_.clear();
  if (!subcircuits_) return;

  // Every net is a node: the outer ones first, then each instance's in depth-first order.
  struct Visit {
    SubcircuitInstance* inst;
    std::uint32_t firstNode;
    std::vector<int> flatOf;  // flat element of each gate part, 0 for the others
  };
  std::vector<Visit> visits;
  std::uint32_t nodes = outerNets;
  std::vector<SubcircuitInstance*> outerInst(static_cast<std::size_t>(s.ElementCount) + 1, nullptr);
  const auto enumerate = [&](auto&& self, SubcircuitInstance& inst) -> void {
    // With 10 outer nets, a first instance of 4 nets takes nodes 10 to 13, one nested in it with 3
    // nets takes 14 to 16, and the next placed one starts at 17.
    visits.push_back({&inst, nodes, std::vector<int>(inst.parts.size(), 0)});
    nodes += static_cast<std::uint32_t>(inst.def->nets.size());
    for (auto& n : inst.nested) {
      if (n) self(self, *n);
    }
  };
  for (auto& [index, inst] : placed_) {
    outerInst[static_cast<std::size_t>(index)] = inst;
    enumerate(enumerate, *inst);
  }
  std::unordered_map<const SubcircuitInstance*, std::size_t> visitOf;
  for (std::size_t v = 0; v < visits.size(); ++v) visitOf[visits[v].inst] = v;

  UnionFind groups(nodes);
  // The nets of `inner` that hold the switch or indicator behind pin p of its element join
  // node `outer`.
  const auto joinEnd = [&](std::uint32_t outer, const SubcircuitInstance& inner,
                           const std::vector<TPin>& pins, int p) {
    const int end = innerEnd(*inner.def, pins, p);
    if (end == 0) return;
    const Visit& v = visits[visitOf.at(&inner)];
    // Goes through all nets of the definition, since an end listed in several of them ties these
    // together as well. The break only leaves the net just matched.
    for (std::size_t j = 0; j < inner.def->nets.size(); ++j) {
      for (const TConn& m : inner.def->nets[j]) {
        if (m.Element == end) {
          groups.join(outer, v.firstNode + static_cast<std::uint32_t>(j));
          break;
        }
      }
    }
  };
  for (std::uint32_t n = 0; n < outerNets; ++n) {
    for (const TConn& m : s.NetList[n]) {
      if (!s.validElement(m.Element)) continue;
      if (const SubcircuitInstance* inner = outerInst[static_cast<std::size_t>(m.Element)])
        joinEnd(n, *inner, s.element(m.Element).Pins, m.Pin);
    }
  }
  // The same joining for subcircuits nested in others, with a net of the parent instance in the
  // role of the outer net. m.Element counts from 1 and the parts from 0, hence the shift.
  for (const Visit& v : visits) {
    const SubcircuitDef& def = *v.inst->def;
    for (std::size_t j = 0; j < def.nets.size(); ++j) {
      for (const TConn& m : def.nets[j]) {
        const auto q = static_cast<std::size_t>(m.Element - 1);
        if (m.Element < 1 || q >= def.parts.size() || !v.inst->nested[q]) continue;
        joinEnd(v.firstNode + static_cast<std::uint32_t>(j), *v.inst->nested[q],
                v.inst->parts[q].Pins, m.Pin);
      }
    }
  }

  // The gates inside take the slots after the schematic's own.
  for (Visit& v : visits) {
    for (std::size_t q = 0; q < v.inst->parts.size(); ++q) {
      TElement& e = v.inst->parts[q];
      // Switches and indicators inside get no slot: their flatOf stays 0, which drops their
      // connections when the nets are filled. A nested subcircuit gets none either, as its gates
      // come with its own visit.
      if (v.inst->nested[q] || e.kind() != ElementKind::Chip) continue;
      v.flatOf[q] = static_cast<int>(elements_.size());
      elements_.push_back(&e);
    }
  }

  // Flat nets: an outer net keeps its index, a group of nets inside only gets the next one.
  std::vector<std::uint32_t> flatOfNode(nodes, 0);
  std::uint32_t next = outerNets;
  // The lead is the smallest node of its group, so its flat index is set before a follower asks
  // for it. With 3 outer nets, nodes 2 and 3 joined to 1 and node 4 alone, nodes 0 to 4 get 0, 1,
  // 1, 1, 3.
  for (std::uint32_t node = 0; node < nodes; ++node) {
    const std::uint32_t lead = groups.find(node);
    if (lead == node) {
      flatOfNode[node] = node < outerNets ? node : next++;
    } else {
      flatOfNode[node] = flatOfNode[lead];
    }
  }
  nets_.assign(next, {});
  for (std::uint32_t n = 0; n < outerNets; ++n) {
    TConns& net = nets_[flatOfNode[n]];
    for (const TConn& m : s.NetList[n]) {
      // The subcircuit's own pins drop out, as its slot holds a pinless element; its gates enter
      // through the loop over visits.
      if (s.validElement(m.Element) && outerInst[static_cast<std::size_t>(m.Element)]) continue;
      net.push_back(m);
    }
    // An absorbed outer net keeps its index with an empty list, since its connections went to the
    // lead. The alias lets showOutside copy the level back.
    if (flatOfNode[n] != n) aliases_.emplace_back(n, flatOfNode[n]);
  }
  for (const Visit& v : visits) {
    const SubcircuitDef& def = *v.inst->def;
    for (std::size_t j = 0; j < def.nets.size(); ++j) {
      const std::uint32_t flat = flatOfNode[v.firstNode + j];
      v.inst->netOf[j] = flat;
      for (const TConn& m : def.nets[j]) {
        const auto q = static_cast<std::size_t>(m.Element - 1);
        if (m.Element < 1 || q >= v.flatOf.size() || v.flatOf[q] == 0) continue;
        nets_[flat].push_back({v.flatOf[q], m.Pin});
      }
    }
  }

  // Levels inside come back where their nets went; nets new to the layout start low.
  if (levels.size() > outerNets) levels.resize(outerNets);
  levels.resize(nets_.size(), 0);
  for (const Visit& v : visits) {
    // A newly made instance has nothing kept yet, so the sizes differ and it is passed over.
    if (v.inst->kept.size() != v.inst->netOf.size()) continue;
    for (std::size_t j = 0; j < v.inst->netOf.size(); ++j) {
      // Only nets wholly inside are restored; one merged into an outer net goes by the level of
      // that net.
      if (v.inst->netOf[j] >= outerNets) levels[v.inst->netOf[j]] = v.inst->kept[j];
    }
  }

  // The pins of each subcircuit show its nets: an input the last net that lists it, an
  // output the last net inside that lists its indicator.
  const auto showInner = [&](const SubcircuitInstance& inner, std::vector<TPin>& pins,
                             const std::vector<std::int32_t>& inputNet) {
    for (std::size_t p = 0; p < pins.size(); ++p) {
      if (pins[p].DX == 0) {
        if (inputNet[p] >= 0)
          shownPins_.emplace_back(&pins[p], static_cast<std::uint32_t>(inputNet[p]));
        continue;
      }
      const int end = innerEnd(*inner.def, pins, static_cast<int>(p));
      std::int32_t net = -1;
      for (std::size_t j = 0; j < inner.def->nets.size(); ++j) {
        for (const TConn& m : inner.def->nets[j]) {
          if (m.Element == end) net = static_cast<std::int32_t>(inner.netOf[j]);
        }
      }
      // With end 0 a connection whose Element is 0 would match in the loop above, hence the test
      // on end as well as on net.
      if (end != 0 && net >= 0) shownPins_.emplace_back(&pins[p], static_cast<std::uint32_t>(net));
    }
  };
  for (auto& [index, inst] : placed_) {
    TElement& e = s.element(index);
    std::vector<std::int32_t> inputNet(e.Pins.size(), -1);
    for (std::uint32_t n = 0; n < outerNets; ++n) {
      for (const TConn& m : s.NetList[n]) {
        if (m.Element == index && m.Pin >= 0 && static_cast<std::size_t>(m.Pin) < e.Pins.size())
          inputNet[static_cast<std::size_t>(m.Pin)] = static_cast<std::int32_t>(flatOfNode[n]);
      }
    }
    showInner(*inst, e.Pins, inputNet);
  }
  for (const Visit& v : visits) {
    const SubcircuitDef& def = *v.inst->def;
    for (std::size_t q = 0; q < def.parts.size(); ++q) {
      if (!v.inst->nested[q]) continue;
      std::vector<TPin>& pins = v.inst->parts[q].Pins;
      std::vector<std::int32_t> inputNet(pins.size(), -1);
      for (std::size_t j = 0; j < def.nets.size(); ++j) {
        for (const TConn& m : def.nets[j]) {
          if (static_cast<std::size_t>(m.Element) == q + 1 && m.Pin >= 0 &&
              static_cast<std::size_t>(m.Pin) < pins.size())
            inputNet[static_cast<std::size_t>(m.Pin)] = static_cast<std::int32_t>(v.inst->netOf[j]);
        }
      }
      showInner(*v.inst->nested[q], pins, inputNet);
    }
  }
}

void FlatCircuit::resetInside() {
  const auto reset = [](auto&& self, SubcircuitInstance& inst) -> void {
    for (TElement& e : inst.parts) {
      e.Trace.clear();
      e.State = false;
      resetPins(e);
    }
    for (auto& n : inst.nested) {
      if (n) self(self, *n);
    }
  };
  // Covers the instances at every depth but leaves the net levels alone, as those live in the
  // caller's vector.
  for (auto& [id, inst] : instances_) reset(reset, *inst);
}

void FlatCircuit::showOutside(std::vector<std::uint8_t>& levels) {
  // A lead is not itself an alias, so one pass is enough in whatever order: with alias 2 following
  // 1, levels[2] takes levels[1].
  for (const auto& [alias, lead] : aliases_) {
    if (alias < levels.size() && lead < levels.size()) levels[alias] = levels[lead];
  }
  for (const auto& [pin, net] : shownPins_) {
    if (net < levels.size()) pin->Value = levels[net] != 0;
  }
}

const SubcircuitInstance* FlatCircuit::instance(int i) const {
  for (const auto& [index, inst] : placed_) {
    if (index == i) return inst;
  }
  return nullptr;
}

}  // namespace korvex
