#include "sim/fast_stepper.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace korvex {
namespace {

// Delays and phases come from files and dialogs; the clock wraps like a 32-bit counter.
std::int32_t addTime(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Units from t until the clock next reads `at`, 0 when it reads it now.
std::int64_t unitsUntil(std::int32_t at, std::int32_t t) {
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(at) - static_cast<std::uint32_t>(t));
}

std::int32_t low32(std::int64_t t) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(t));
}

}  // namespace

std::string timeText(std::int32_t simTime) {
  return std::string("Время: ").append(std::to_string(simTime));
}

void FastStepper::ensurePlan(Simulation& sim) {
  const Schematic& s = sim.schematic();
  if (!planValid_ || planRevision_ != s.revision() || planElements_ != s.ElementCount ||
      planOuterNets_ != s.NetList.size()) {
    compile(sim);
  }
}

void FastStepper::compile(Simulation& sim) {
  // Until the plan is whole, nothing may be written through the old one's pins.
  planValid_ = false;
  plain_ = true;
  touchedPins_.clear();
  lazy_.clear();
  std::vector<std::uint8_t>& levels = sim.NetLevels;
  const std::size_t outerNets = sim.schematic().NetList.size();
  if (levels.size() < outerNets) levels.resize(outerNets, 0);
  FlatCircuit& schematic = flat(sim);
  schematic.setCatalog(catalog_);
  schematic.build(levels);
  const FlatCircuit& s = schematic;
  const auto elements = static_cast<std::size_t>(s.count());
  const std::vector<TConns>& netList = s.nets();
  const std::size_t nets = netList.size();
  if (levels.size() < nets) levels.resize(nets, 0);

  pinRef_.clear();
  std::vector<std::uint32_t> firstPin(elements + 2, 0);
  for (std::size_t i = 1; i <= elements; ++i) {
    firstPin[i] = static_cast<std::uint32_t>(pinRef_.size());
    for (TPin& p : schematic.element(static_cast<int>(i)).Pins) pinRef_.push_back(&p);
  }
  firstPin[elements + 1] = static_cast<std::uint32_t>(pinRef_.size());
  const std::size_t pins = pinRef_.size();
  pins_.assign(pins + 1, PinState{});  // and one past the last, for the ranges
  for (std::size_t p = 0; p < pins; ++p) {
    pins_[p].chg = pinRef_[p]->ChangeTime;
    pins_[p].val = pinRef_[p]->Value;
    pins_[p].nxt = pinRef_[p]->NextValue;
  }
  touchedPins_.clear();

  // An input takes the level of the last net that lists it; a net takes the level of its
  // last output.
  std::vector<std::int32_t> lastNet(pins, -1);
  netDriver_.assign(nets, -1);
  for (std::size_t n = 0; n < nets; ++n) {
    for (const TConn& m : netList[n]) {
      if (!s.valid(m.Element)) continue;
      const TElement& e = s.element(m.Element);
      if (m.Pin < 0 || static_cast<std::size_t>(m.Pin) >= e.Pins.size()) continue;
      const std::uint32_t pin =
          firstPin[static_cast<std::size_t>(m.Element)] + static_cast<std::uint32_t>(m.Pin);
      if (e.Pins[static_cast<std::size_t>(m.Pin)].DX == 0) {
        lastNet[pin] = static_cast<std::int32_t>(n);
      } else {
        netDriver_[n] = static_cast<std::int32_t>(pin);
      }
    }
  }

  // Elements. The fast step relies on each pin being either fed by nets or written by its
  // element; anything else goes by the plain rules.
  plain_ = false;
  tables_.clear();
  chips_.clear();
  chipElement_.clear();
  outs_.clear();
  generators_.clear();
  switches_.clear();
  probes_.clear();
  elementTable_.assign(elements + 1, 0);
  elementInputs_.assign(elements + 1, {});
  std::vector<std::int32_t> chipOf(pins, -1), probeOf(pins, -1);
  std::vector<std::uint8_t> bitOf(pins, 0);
  std::map<std::string, std::uint32_t> tableOf;
  for (std::size_t i = 1; i <= elements; ++i) {
    TElement& e = schematic.element(static_cast<int>(i));
    const std::uint32_t base = firstPin[i];
    const Special special{&e, base, static_cast<std::int32_t>(i), false};
    const SimRole role = kindInfo(e.kind()).role;
    switch (role) {
      case SimRole::Gate: {
        if (!e.Script || e.Script->empty()) {
          plain_ = true;
          break;
        }
        const std::string fs = functionString(e.Script->front());
        auto [it, added] = tableOf.try_emplace(fs, static_cast<std::uint32_t>(tables_.size()));
        if (added) tables_.push_back(compileFunction(fs));
        elementTable_[i] = it->second;
        std::array<std::int32_t, 8>& inputs = elementInputs_[i];
        inputs.fill(-1);
        Chip chip{
            it->second, static_cast<std::uint32_t>(outs_.size()), 0, e.TimeLH, e.TimeHL, 0, -1, 0,
            0};
        for (std::size_t k = 0; k < e.Pins.size(); ++k) {
          const TPin& p = e.Pins[k];
          if (p.IsInput != (p.DX == 0)) plain_ = true;
          if (!p.IsInput) {
            outs_.push_back(base + static_cast<std::uint32_t>(k));
          } else if (p.Number >= 1 && p.Number <= 8 &&
                     inputs[static_cast<std::size_t>(p.Number - 1)] < 0) {
            inputs[static_cast<std::size_t>(p.Number - 1)] = static_cast<std::int32_t>(k);
          }
        }
        const std::size_t outs = outs_.size() - chip.firstOut;
        if (outs == 0) break;  // nothing to drive
        if (outs > 0xFFFF) plain_ = true;
        chip.outs = static_cast<std::uint16_t>(outs);
        chip.out = outs_[chip.firstOut];
        const auto c = static_cast<std::int32_t>(chips_.size());
        for (std::size_t n = 0; n < 8; ++n) {
          if (inputs[n] < 0) continue;
          const std::uint32_t pin = base + static_cast<std::uint32_t>(inputs[n]);
          chipOf[pin] = c;
          bitOf[pin] = static_cast<std::uint8_t>(1U << n);
          if (pins_[pin].val) chip.inputs = static_cast<std::uint8_t>(chip.inputs | (1U << n));
        }
        chips_.push_back(chip);
        chipElement_.push_back(&e);
        break;
      }
      case SimRole::Level:
        if (e.Pins.empty()) break;
        if (e.Pins[0].DX == 0) plain_ = true;
        switches_.push_back(special);
        break;
      case SimRole::Clock:
        if (e.Pins.size() < 2) break;
        if (e.Pins[0].DX == 0 || e.Pins[1].DX == 0) plain_ = true;
        generators_.push_back({&e, base});
        break;
      case SimRole::Lamp:
      case SimRole::Recorder:
        if (e.Pins.empty()) break;
        probeOf[base] = static_cast<std::int32_t>(probes_.size());
        probes_.push_back(special);
        probes_.back().indicator = role == SimRole::Lamp;
        break;
      case SimRole::None:
        break;
    }
  }

  std::vector<std::uint32_t> netInStart(nets + 1, 0);
  for (std::size_t p = 0; p < pins; ++p) {
    if (lastNet[p] >= 0) ++netInStart[static_cast<std::size_t>(lastNet[p]) + 1];
  }
  for (std::size_t n = 0; n < nets; ++n) netInStart[n + 1] += netInStart[n];
  nets_.assign(nets + 1, NetState{});
  for (std::size_t n = 0; n <= nets; ++n) nets_[n].inStart = netInStart[n];
  deliveries_.assign(netInStart[nets], {});
  {
    std::vector<std::uint32_t> fill(netInStart.begin(), netInStart.end() - 1);
    for (std::size_t p = 0; p < pins; ++p) {
      if (lastNet[p] < 0) continue;
      Delivery d{static_cast<std::uint32_t>(p), 0, 0, kNone};
      if (chipOf[p] >= 0 && bitOf[p]) {
        d = {static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(chipOf[p]), bitOf[p],
             kToChip};
      } else if (probeOf[p] >= 0) {
        d = {static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(probeOf[p]), 0, kToProbe};
      }
      deliveries_[fill[static_cast<std::size_t>(lastNet[p])]++] = d;
    }
  }
  std::vector<std::uint32_t> drivenStart(pins + 1, 0);
  for (std::size_t n = 0; n < nets; ++n) {
    if (netDriver_[n] >= 0) ++drivenStart[static_cast<std::size_t>(netDriver_[n]) + 1];
  }
  for (std::size_t p = 0; p < pins; ++p) drivenStart[p + 1] += drivenStart[p];
  for (std::size_t p = 0; p <= pins; ++p) pins_[p].driven = drivenStart[p];
  drivenNets_.assign(drivenStart[pins], 0);
  {
    std::vector<std::uint32_t> fill(drivenStart.begin(), drivenStart.end() - 1);
    for (std::size_t n = 0; n < nets; ++n) {
      if (netDriver_[n] >= 0)
        drivenNets_[fill[static_cast<std::size_t>(netDriver_[n])]++] =
            static_cast<std::uint32_t>(n);
    }
  }

  known_.assign(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(nets));
  pendingNets_.clear();
  recollect_.clear();
  dirtyPins_.clear();
  visitNow_.clear();
  visitNext_.clear();
  genNow_.clear();
  genNext_.clear();
  probeNow_.clear();
  switchesNow_.clear();
  probesDue_.clear();
  genMark_.assign(generators_.size(), 0);
  probeMark_.assign(probes_.size(), 0);
  serial_ = 0;
  lazy_.clear();
  lazyOut_.assign(chips_.size(), 0);
  lazyDelay_.assign(chips_.size(), 0);
  indicatorShown_.assign(probes_.size(), false);
  shownIndicators_.clear();
  everything_ = true;
  allTimed_ = false;
  rare_ = true;
  lastStep_ = kNoStep;

  planValid_ = true;
  planRevision_ = sim.schematic().revision();
  planElements_ = sim.schematic().ElementCount;
  planNets_ = nets;
  planOuterNets_ = outerNets;
}

void FastStepper::beginCalls(Simulation& sim) {
  ensurePlan(sim);
  std::vector<std::uint8_t>& levels = sim.NetLevels;
  if (levels.size() < planNets_) levels.resize(planNets_, 0);
  if (plain_) return;
  if (planNets_ != 0 && std::memcmp(levels.data(), known_.data(), planNets_) != 0) {
    for (std::uint32_t n = 0; n < planNets_; ++n) {
      if (levels[n] == known_[n]) continue;
      known_[n] = levels[n];
      markNet(n);
      if (netDriver_[n] >= 0) recollect_.push_back(n);
    }
  }
  switchesNow_.clear();
  for (std::uint32_t k = 0; k < switches_.size(); ++k) {
    if (pins_[switches_[k].pin].val != switches_[k].element->State) switchesNow_.push_back(k);
  }
  probesDue_.clear();
  for (std::uint32_t k = 0; k < probes_.size(); ++k) {
    if (pins_[probes_[k].pin].val != probes_[k].element->State) probesDue_.push_back(k);
  }
  if (!switchesNow_.empty() || !probesDue_.empty() || !recollect_.empty()) rare_ = true;
  for (std::uint32_t c = 0; c < chips_.size(); ++c) {
    Chip& chip = chips_[c];
    const TElement& e = *chipElement_[c];
    if (chip.lh == e.TimeLH && chip.hl == e.TimeHL) continue;
    chip.lh = e.TimeLH;
    chip.hl = e.TimeHL;
    // An output kept implicit moves by the new delay from now on.
    if (chip.lazyAt >= 0) {
      materialize(c);
      dropLazy(c);
      wheel_.cancel(c);
      visitNext_.push_back(c);
    }
  }
}

void FastStepper::endCalls() {
  if (plain_) return;
  for (std::uint32_t c : lazy_) materialize(c);
  for (std::uint32_t pin : touchedPins_) {
    TPin& p = *pinRef_[pin];
    p.Value = pins_[pin].val != 0;
    p.NextValue = pins_[pin].nxt != 0;
    p.ChangeTime = pins_[pin].chg;
    pins_[pin].touched = 0;
  }
  touchedPins_.clear();
}

void FastStepper::materialize(std::uint32_t c) {
  const std::uint32_t o = lazyOut_[c];
  pins_[o].chg = addTime(low32(lastStep_), lazyDelay_[c]);
  touch(o);
}

void FastStepper::dropLazy(std::uint32_t c) {
  const auto at = static_cast<std::size_t>(chips_[c].lazyAt);
  const std::uint32_t last = lazy_.back();
  lazy_[at] = last;
  chips_[last].lazyAt = static_cast<std::int32_t>(at);
  lazy_.pop_back();
  chips_[c].lazyAt = -1;
}

int FastStepper::stepOfUnitFor(std::int32_t t) {
  if (stepSeen_ && t == stepSeenTime_) return ++stepSeenCount_;
  stepSeen_ = true;
  stepSeenTime_ = t;
  stepSeenCount_ = 0;
  return 0;
}

void FastStepper::stepOnce(Simulation& sim) {
  beginCalls(sim);
  try {
    step(sim, stepOfUnitFor(sim.SimTime));
  } catch (...) {
    endCalls();
    showOutside(sim);
    throw;
  }
  endCalls();
  showOutside(sim);
}

void FastStepper::showOutside(Simulation& sim) {
  if (planValid_ && flat_ && flat_->hasSubcircuits()) flat_->showOutside(sim.NetLevels);
}

void FastStepper::step(Simulation& sim, int stepOfUnit) {
  if (display_ && showEveryStep_) {
    display_->showStatus(timeText(sim.SimTime));
  } else {
    statusOwed_ = true;
    statusTime_ = sim.SimTime;
  }
  if (plain_) {
    try {
      plainStep(sim);
    } catch (...) {
      if (observer_) report(sim.SimTime, stepOfUnit);
      throw;
    }
  } else {
    fastStep(sim);
  }
  if (observer_) report(sim.SimTime, stepOfUnit);
}

void FastStepper::report(std::int32_t t, int stepOfUnit) {
  if (changedNets_.empty() && changedElements_.empty()) return;
  std::sort(changedNets_.begin(), changedNets_.end());
  std::sort(changedElements_.begin(), changedElements_.end());
  observer_->stepMade(t, stepOfUnit, changedNets_, changedElements_);
  changedNets_.clear();
  changedElements_.clear();
}

void FastStepper::resync(std::int64_t now) {
  for (std::uint32_t c : lazy_) {
    materialize(c);
    chips_[c].lazyAt = -1;
  }
  lazy_.clear();
  wheel_.reset(chips_.size() + generators_.size(), now);
  visitNext_.clear();
  genNext_.clear();
  allTimed_ = true;
  rare_ = true;
}

bool FastStepper::quiet() const {
  return !rare_ && visitNext_.empty() && pendingNets_.empty() && lastStep_ != kNoStep;
}

inline void FastStepper::fastStep(Simulation& sim) {
  const std::int32_t t = sim.SimTime;
  levels_ = sim.NetLevels.data();
  const std::int64_t gap = unitsUntil(t, low32(lastStep_));
  std::int64_t now = lastStep_ + gap;
  if (gap > 1 || lastStep_ == kNoStep) [[unlikely]] {
    // First step of the plan, or the clock was set: count afresh from here.
    now = TimingWheel::kPeriod + static_cast<std::int64_t>(static_cast<std::uint32_t>(t));
    resync(now);
  }
  if (!rare_ && pendingNets_.empty() && visitNext_.empty() && t != 0) {
    // Most steps: no input changed, so only what the wheel holds for now can move, each
    // element once.
    wheel_.advance(now, [&](std::uint32_t id) {
      if (id < chips_.size()) {
        turnChip(id, t, now);
      } else {
        turnGenerator(id - static_cast<std::uint32_t>(chips_.size()), t, now);
      }
    });
    collectOutputs();
    rare_ = !genNext_.empty();
    lastStep_ = now;
    return;
  }
  if (++serial_ == 0) [[unlikely]] {
    for (Chip& chip : chips_) chip.mark = 0;
    std::fill(genMark_.begin(), genMark_.end(), 0);
    std::fill(probeMark_.begin(), probeMark_.end(), 0);
    serial_ = 1;
  }
  // What is seldom there: each part is as the rules have it whether done once or twice, so
  // it goes before the common work.
  if (rare_) [[unlikely]]
    rareWork();

  // Nets to inputs.
  for (std::uint32_t n : pendingNets_) {
    nets_[n].pending = false;
    deliverNet(n);
  }
  pendingNets_.clear();

  // Elements: none reads what another writes in this phase, so they go in any order but
  // for the indicators, whose pictures change in element order.
  wheel_.advance(now, [&](std::uint32_t id) {
    if (id < chips_.size()) {
      visitChip(id);
    } else {
      visitGenerator(id - static_cast<std::uint32_t>(chips_.size()));
    }
  });
  // Outputs with nothing pending take their next level whenever the clock reads 0.
  if (t == 0) [[unlikely]] {
    for (std::uint32_t c = 0; c < chips_.size(); ++c) visitChip(c);
  }
  if (!visitNext_.empty()) {
    for (std::uint32_t c : visitNext_) visitChip(c);
    visitNext_.clear();
  }
  for (std::uint32_t c : visitNow_) turnChip(c, t, now);
  visitNow_.clear();
  if (!genNow_.empty()) {
    for (std::uint32_t g : genNow_) turnGenerator(g, t, now);
    genNow_.clear();
  }
  if (!probeNow_.empty()) {
    if (probeNow_.size() > 1) std::sort(probeNow_.begin(), probeNow_.end());
    for (std::uint32_t p : probeNow_) turnProbe(p, t);
    probeNow_.clear();
  }

  // Outputs to nets.
  collectOutputs();
  if (!recollect_.empty()) {
    for (std::uint32_t n : recollect_) collectNet(n, static_cast<std::uint32_t>(netDriver_[n]));
    recollect_.clear();
  }
  rare_ = !genNext_.empty();
  lastStep_ = now;
}

inline void FastStepper::collectOutputs() {
  for (std::uint32_t pin : dirtyPins_) {
    for (std::uint32_t k = pins_[pin].driven; k < pins_[pin + 1].driven; ++k)
      collectNet(drivenNets_[k], pin);
  }
  dirtyPins_.clear();
}

void FastStepper::rareWork() {
  if (everything_) {
    for (std::uint32_t n = 0; n < planNets_; ++n) deliverNet(n);
    for (std::uint32_t k = 0; k < switches_.size(); ++k) switchesNow_.push_back(k);
    for (std::uint32_t p = 0; p < probes_.size(); ++p) visitProbe(p);
    for (std::uint32_t n = 0; n < planNets_; ++n) {
      if (netDriver_[n] >= 0) recollect_.push_back(n);
    }
  }
  if (everything_ || allTimed_) {
    for (std::uint32_t c = 0; c < chips_.size(); ++c) visitChip(c);
    for (std::uint32_t g = 0; g < generators_.size(); ++g) visitGenerator(g);
  }
  everything_ = false;
  allTimed_ = false;
  for (std::uint32_t k : switchesNow_) {
    const Special& sw = switches_[k];
    if (pins_[sw.pin].val != sw.element->State) setOut(sw.pin, sw.element->State);
  }
  switchesNow_.clear();
  for (std::uint32_t g : genNext_) visitGenerator(g);
  genNext_.clear();
  for (std::uint32_t p : probesDue_) visitProbe(p);
  probesDue_.clear();
}

inline void FastStepper::deliverNet(std::uint32_t n) {
  const std::uint8_t level = levels_[n] != 0;
  for (std::uint32_t k = nets_[n].inStart; k < nets_[n + 1].inStart; ++k) {
    const Delivery& d = deliveries_[k];
    if (pins_[d.pin].val == level) continue;
    pins_[d.pin].val = level;
    touch(d.pin);
    if (d.kind == kToChip) {
      chips_[d.target].inputs ^= d.bit;
      visitChip(d.target);
    } else if (d.kind == kToProbe) {
      visitProbe(d.target);
    }
  }
}

inline void FastStepper::collectNet(std::uint32_t n, std::uint32_t driver) {
  const std::uint8_t v = pins_[driver].val;
  if (levels_[n] == v) return;
  levels_[n] = v;
  known_[n] = v;
  markNet(n);
  if (observer_) changedNets_.push_back(n);
}

inline void FastStepper::wait(std::uint32_t c, std::int32_t changeTime, std::int32_t t,
                              std::int64_t now) {
  wheel_.schedule(c, now + unitsUntil(changeTime, t));
}

void FastStepper::goLazy(std::uint32_t c, std::uint32_t out, std::int32_t delay,
                         std::int32_t changeTime, std::int64_t now) {
  chips_[c].lazyAt = static_cast<std::int32_t>(lazy_.size());
  lazy_.push_back(c);
  lazyOut_[c] = out;
  lazyDelay_[c] = delay;
  // The ChangeTime it is moved to reaches 0 in the step at -delay: nothing is pending then.
  wheel_.schedule(c, now + unitsUntil(0, changeTime));
}

void FastStepper::unlazy(std::uint32_t c) {
  materialize(c);
  dropLazy(c);
}

inline void FastStepper::turnChip(std::uint32_t c, std::int32_t t, std::int64_t now) {
  Chip& chip = chips_[c];
  if (chip.lazyAt >= 0) [[unlikely]]
    unlazy(c);
  wheel_.cancel(c);
  const bool f = tables_[chip.table].at(chip.inputs);
  if (chip.outs != 1) [[unlikely]] {
    turnOutputs(c, f, t, now);
    return;
  }
  const std::uint32_t o = chip.out;
  const bool v = pins_[o].val != 0;
  const std::int32_t ct = pins_[o].chg;
  if (ct == t) {
    const bool next = pins_[o].nxt != 0;
    pins_[o].chg = 0;
    touch(o);
    if (next != v) setOut(o, next);
    if (next != f) visitNext_.push_back(c);
    return;
  }
  if (ct != 0) {
    if (f != v) {
      wait(c, ct, t, now);
      return;
    }
    const std::int32_t d = v ? chip.lh : chip.hl;
    const std::int32_t nc = addTime(t, d);
    setChange(o, nc, v);
    if (nc == 0) return;
    if (d == 0 || d == 1) {
      visitNext_.push_back(c);
    } else {
      goLazy(c, o, d, nc, now);
    }
    return;
  }
  if (f == v) return;
  const std::int32_t nc = addTime(t, v ? chip.hl : chip.lh);
  setChange(o, nc, !v);
  if (nc == 0) {
    visitNext_.push_back(c);
  } else {
    wait(c, nc, t, now);
  }
}

void FastStepper::turnOutputs(std::uint32_t c, bool f, std::int32_t t, std::int64_t now) {
  const Chip& chip = chips_[c];
  for (std::uint32_t k = chip.firstOut; k < chip.firstOut + chip.outs; ++k) {
    const std::uint32_t o = outs_[k];
    const bool v = pins_[o].val != 0;
    if (pins_[o].chg == t) {
      pins_[o].chg = 0;
      touch(o);
      if ((pins_[o].nxt != 0) != v) setOut(o, pins_[o].nxt != 0);
      break;
    }
    if (pins_[o].chg != 0) {
      if (f == v) setChange(o, addTime(t, v ? chip.lh : chip.hl), v);
      break;
    }
    if (f != v) setChange(o, addTime(t, v ? chip.hl : chip.lh), !v);
  }
  // What the next turn would do, so as to be left alone until then.
  for (std::uint32_t k = chip.firstOut; k < chip.firstOut + chip.outs; ++k) {
    const std::uint32_t o = outs_[k];
    const bool v = pins_[o].val != 0;
    if (pins_[o].chg == 0) {
      if (v != f) {
        visitNext_.push_back(c);
        return;
      }
      continue;
    }
    if (f != v) {
      wait(c, pins_[o].chg, t, now);
      return;
    }
    const std::int32_t d = v ? chip.lh : chip.hl;
    if ((pins_[o].nxt != 0) == v && pins_[o].chg == addTime(t, d) && d != 0 && d != 1) {
      goLazy(c, o, d, pins_[o].chg, now);
    } else {
      visitNext_.push_back(c);
    }
    return;
  }
}

void FastStepper::turnGenerator(std::uint32_t g, std::int32_t t, std::int64_t now) {
  const Generator& gen = generators_[g];
  const std::uint32_t o = gen.pin;
  if (pins_[o].chg <= t) {
    const bool v = pins_[o].val == 0;
    setOut(o, v);
    setOut(o + 1, !v);
    const std::int32_t nc = addTime(t, v ? gen.element->TimeHL : gen.element->TimeLH);
    pins_[o].chg = nc;
  }
  const auto id = static_cast<std::uint32_t>(chips_.size()) + g;
  if (pins_[o].chg <= t) {
    wheel_.cancel(id);
    genNext_.push_back(g);
  } else {
    wheel_.schedule(id, now + (static_cast<std::int64_t>(pins_[o].chg) - t));
  }
}

void FastStepper::turnProbe(std::uint32_t p, std::int32_t t) {
  const Special& probe = probes_[p];
  TElement& e = *probe.element;
  const bool v = pins_[probe.pin].val != 0;
  if (v == e.State) return;
  e.State = v;
  if (probe.indicator) {
    if (display_) {
      if (showEveryStep_) {
        display_->showIndicator(e, v);
      } else if (!indicatorShown_[p]) {
        indicatorShown_[p] = 1;
        shownIndicators_.push_back(p);
      }
    }
    e.Selected = false;
  } else {
    e.Trace.push_back(t);
  }
  if (observer_) changedElements_.push_back(probe.index);
}

void FastStepper::plainStep(Simulation& sim) {
  FlatCircuit& s = flat(sim);
  std::vector<std::uint8_t>& levels = sim.NetLevels;
  const std::int32_t now = sim.SimTime;
  const auto pinOf = [&](const TConn& m) -> TPin* {
    if (!s.valid(m.Element)) return nullptr;
    TElement& e = s.element(m.Element);
    if (m.Pin < 0 || static_cast<std::size_t>(m.Pin) >= e.Pins.size()) return nullptr;
    return &e.Pins[static_cast<std::size_t>(m.Pin)];
  };
  for (std::size_t i = 0; i < s.nets().size(); ++i) {
    for (const TConn& m : s.nets()[i]) {
      TPin* p = pinOf(m);
      if (p && p->DX == 0) p->Value = levels[i] != 0;
    }
  }
  for (int i = 1; i <= s.count(); ++i) {
    TElement& e = s.element(i);
    const SimRole role = kindInfo(e.kind()).role;
    switch (role) {
      case SimRole::Gate: {
        if (!e.Script || e.Script->empty()) {
          throw SimError(std::string("Элемент ")
                             .append(e.Name)
                             .append(": логический скрипт пуст, моделирование остановлено"));
        }
        unsigned inputs = 0;
        const auto& numbered = elementInputs_[static_cast<std::size_t>(i)];
        for (unsigned n = 0; n < 8; ++n) {
          if (numbered[n] >= 0 && e.Pins[static_cast<std::size_t>(numbered[n])].Value)
            inputs |= 1U << n;
        }
        const bool f = tables_[elementTable_[static_cast<std::size_t>(i)]].at(inputs);
        for (TPin& o : e.Pins) {
          if (o.IsInput) continue;
          if (o.ChangeTime == now) {
            o.Value = o.NextValue;
            o.ChangeTime = 0;
            break;
          }
          if (o.ChangeTime != 0) {
            if (f == o.Value) {
              o.ChangeTime = addTime(now, o.Value ? e.TimeLH : e.TimeHL);
              o.NextValue = o.Value;
            }
            break;
          }
          if (f == o.Value) continue;
          o.ChangeTime = addTime(now, o.Value ? e.TimeHL : e.TimeLH);
          o.NextValue = !o.Value;
        }
        break;
      }
      case SimRole::Level:
        if (!e.Pins.empty()) e.Pins[0].Value = e.State;
        break;
      case SimRole::Clock:
        if (e.Pins.size() >= 2 && e.Pins[0].ChangeTime <= now) {
          e.Pins[0].Value = !e.Pins[0].Value;
          e.Pins[1].Value = !e.Pins[0].Value;
          e.Pins[0].ChangeTime = addTime(now, e.Pins[0].Value ? e.TimeHL : e.TimeLH);
        }
        break;
      case SimRole::Recorder:
      case SimRole::Lamp:
        if (!e.Pins.empty() && e.Pins[0].Value != e.State) {
          e.State = e.Pins[0].Value;
          if (role == SimRole::Recorder) {
            e.Trace.push_back(now);
          } else {
            if (display_) {
              if (showEveryStep_) {
                display_->showIndicator(e, e.State);
              } else {
                // Shown at the end of the run, by element.
                for (std::uint32_t k = 0; k < probes_.size(); ++k) {
                  if (probes_[k].index == i && !indicatorShown_[k]) {
                    indicatorShown_[k] = 1;
                    shownIndicators_.push_back(k);
                  }
                }
              }
            }
            e.Selected = false;
          }
          if (observer_) changedElements_.push_back(i);
        }
        break;
      case SimRole::None:
        break;
    }
  }
  for (std::size_t i = 0; i < s.nets().size(); ++i) {
    const std::uint8_t before = levels[i];
    for (const TConn& m : s.nets()[i]) {
      const TPin* p = pinOf(m);
      if (p && p->DX != 0) levels[i] = p->Value;
    }
    if (observer_ && levels[i] != before) changedNets_.push_back(static_cast<std::uint32_t>(i));
  }
}

std::int64_t FastStepper::runUnits(Simulation& sim, std::int64_t units, const RunOptions& options) {
  if (units <= 0) return 0;
  showEveryStep_ = options.showEveryStep;
  std::int64_t done = 0;
  try {
    beginCalls(sim);
    std::int64_t allowance = options.budget ? options.budget->moreUnits(0) : units;
    while (done < units && allowance > 0) {
      if (options.skipQuiet && !plain_ && quiet() && low32(lastStep_ + 1) == sim.SimTime) {
        const std::int64_t next = lastStep_ + 1;
        // Not past the end of the run, nor past the clock's 0, which has a step of its own.
        // Differences, since a run without a limit passes the largest count.
        const std::int64_t room = std::min({units - done, allowance, unitsUntil(0, sim.SimTime)});
        std::int64_t target = wheel_.nextDue();
        if (target - next > room) target = next + room;
        if (target > next) {
          if (display_ && showEveryStep_) {
            for (std::int64_t u = next; u < target; ++u) {
              display_->showStatus(timeText(low32(u)));
              display_->showStatus(timeText(low32(u)));
            }
          } else {
            statusOwed_ = true;
            statusTime_ = low32(target - 1);
          }
          lastStep_ = target - 1;
          sim.SimTime = low32(target);
          done += target - next;
          allowance -= target - next;
          if (options.jumped) *options.jumped += target - next;
          if (allowance <= 0 && options.budget && done < units)
            allowance = options.budget->moreUnits(done);
          // The unit jumped to is stepped without looking again.
          if (done >= units || allowance <= 0) break;
        }
      }
      if (display_ || observer_ || plain_) {
        step(sim, stepOfUnitFor(sim.SimTime));
        step(sim, stepOfUnitFor(sim.SimTime));
      } else {
        fastStep(sim);
        fastStep(sim);
        stepSeen_ = true;
        stepSeenTime_ = sim.SimTime;
        stepSeenCount_ = 1;
      }
      sim.SimTime = nextTime(sim.SimTime);
      ++done;
      if (--allowance <= 0 && options.budget && done < units)
        allowance = options.budget->moreUnits(done);
    }
  } catch (...) {
    finishRun();
    showOutside(sim);
    throw;
  }
  finishRun();
  showOutside(sim);
  return done;
}

void FastStepper::finishRun() {
  endCalls();
  if (!showEveryStep_) {
    if (display_ && statusOwed_) display_->showStatus(timeText(statusTime_));
    std::sort(shownIndicators_.begin(), shownIndicators_.end());
    for (std::uint32_t p : shownIndicators_) {
      indicatorShown_[p] = 0;
      if (display_) display_->showIndicator(*probes_[p].element, probes_[p].element->State);
    }
  }
  shownIndicators_.clear();
  statusOwed_ = false;
  showEveryStep_ = true;
}

}  // namespace korvex
