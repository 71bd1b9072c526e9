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
    const Special special{&e, base, static_cast<std::int32_t>(i), -1, false};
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
        Chip chip{it->second, 0, 0, 0, 0, static_cast<std::uint32_t>(outs_.size()), 0, 0};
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
        const std::size_t outs = outs_.size() - chip.out;
        if (outs == 0) break;  // nothing to drive
        if (outs > 0xFFFF) plain_ = true;
        chip.outs = static_cast<std::uint16_t>(outs);
        if (inputs[6] >= 0 || inputs[7] >= 0) {
          chip.bits |= kWide;
        } else {
          chip.table = tables_[it->second].words[0];
        }
        if (outs == 1) {
          chip.out = outs_[chip.out];
          chip.chg = pins_[chip.out].chg;
          if (pins_[chip.out].nxt) chip.bits |= kNext;
          if (pins_[chip.out].val) chip.bits |= kValue;
        } else {
          chip.bits |= kSeveral;
        }
        setDelays(chip, e.TimeLH, e.TimeHL);
        const auto c = static_cast<std::int32_t>(chips_.size());
        for (std::size_t n = 0; n < 8; ++n) {
          if (inputs[n] < 0) continue;
          const std::uint32_t pin = base + static_cast<std::uint32_t>(inputs[n]);
          chipOf[pin] = c;
          bitOf[pin] = static_cast<std::uint8_t>(1U << n);
          if (pins_[pin].val) chip.bits = static_cast<std::uint16_t>(chip.bits | (1U << n));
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
  std::vector<std::int32_t> deliveryOf(pins, -1);
  {
    std::vector<std::uint32_t> fill(netInStart.begin(), netInStart.end() - 1);
    for (std::size_t p = 0; p < pins; ++p) {
      if (lastNet[p] < 0) continue;
      Delivery d{0, 0, kNone, pins_[p].val};
      if (chipOf[p] >= 0 && bitOf[p]) {
        d = {static_cast<std::uint32_t>(chipOf[p]), bitOf[p], kToChip, pins_[p].val};
      } else if (probeOf[p] >= 0) {
        d = {static_cast<std::uint32_t>(probeOf[p]), 0, kToProbe, pins_[p].val};
        probes_[static_cast<std::size_t>(probeOf[p])].delivery =
            static_cast<std::int32_t>(fill[static_cast<std::size_t>(lastNet[p])]);
      }
      deliveryOf[p] = static_cast<std::int32_t>(fill[static_cast<std::size_t>(lastNet[p])]);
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

  outChip_.assign(pins + 1, -1);
  chipOut_.assign(chips_.size(), 0);
  std::vector<std::int32_t>& chipOfOut = outChip_;
  std::vector<std::uint32_t> fedBy(chips_.size(), 0);
  for (std::uint32_t c = 0; c < chips_.size(); ++c) {
    Chip& chip = chips_[c];
    if (chip.bits & kSeveral) continue;
    const std::uint32_t out = chip.out;
    chipOut_[c] = out;
    chipOfOut[out] = static_cast<std::int32_t>(c);
    if (pins_[out + 1].driven - pins_[out].driven != 1) continue;
    const std::uint32_t n = drivenNets_[pins_[out].driven];
    if (nets_[n + 1].inStart - nets_[n].inStart > kFanCount) continue;
    chip.bits |= kOneNet;
    chip.net = n;
    chip.out = nets_[n].inStart;
    chip.outs = static_cast<std::uint16_t>(nets_[n + 1].inStart - nets_[n].inStart);
    // Each chip it feeds can then be turned as soon as its input has the new level.
    bool alone = true;
    for (std::uint32_t k = chip.out; k < chip.out + chip.outs; ++k) {
      const Delivery& d = deliveries_[k];
      if (d.kind == kToProbe) alone = false;
      if (d.kind != kToChip) continue;
      if (fedBy[d.target] == c + 1) alone = false;
      fedBy[d.target] = c + 1;
    }
    if (alone) chip.outs |= kAloneFan;
  }
  writeBack_.clear();
  for (std::size_t p = 0; p < pins; ++p) {
    if (deliveryOf[p] >= 0) {
      writeBack_.push_back({pinRef_[p], static_cast<std::uint32_t>(deliveryOf[p]), kFromDelivery});
    } else if (chipOfOut[p] >= 0) {
      writeBack_.push_back({pinRef_[p], static_cast<std::uint32_t>(chipOfOut[p]), kFromChip});
    } else if (pinRef_[p]->DX != 0) {
      writeBack_.push_back({pinRef_[p], static_cast<std::uint32_t>(p), kFromPin});
    }
  }

  known_.assign(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(nets));
  netLevel_.assign(nets, false);
  for (std::size_t n = 0; n < nets; ++n) netLevel_[n] = levels[n] != 0;
  pendingNets_.clear();
  drivenBy_.clear();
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
  fetchAhead_ = chips_.size() >= kFetchAheadChips;
  lazyAt_.assign(chips_.size(), -1);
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
      netLevel_[n] = levels[n] != 0;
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
    if (probeLevel(probes_[k]) != probes_[k].element->State) probesDue_.push_back(k);
  }
  if (!switchesNow_.empty() || !probesDue_.empty() || !recollect_.empty()) rare_ = true;
  for (std::uint32_t c = 0; c < chips_.size(); ++c) {
    Chip& chip = chips_[c];
    const TElement& e = *chipElement_[c];
    if (timeLH(chip) == e.TimeLH && timeHL(chip) == e.TimeHL) continue;
    setDelays(chip, e.TimeLH, e.TimeHL);
    // An output kept implicit moves by the new delay from now on.
    if (chip.bits & kLazy) {
      materialize(c);
      dropLazy(c);
      wheel_.cancel(c);
      visitNext_.push_back(c);
    }
  }
}

void FastStepper::endCalls(Simulation& sim) {
  if (plain_) return;
  std::uint8_t* levels = sim.NetLevels.data();
  for (std::size_t n = 0; n < planNets_; ++n) {
    levels[n] = netLevel_[n];
    known_[n] = levels[n];
  }
  for (std::uint32_t c : lazy_) materialize(c);
  for (const WriteBack& w : writeBack_) {
    TPin& p = *w.pin;
    switch (w.kind) {
      case kFromDelivery:
        p.Value = deliveries_[w.from].val;
        break;
      case kFromChip: {
        const Chip& chip = chips_[w.from];
        p.Value = (chip.bits & kValue) != 0;
        p.NextValue = (chip.bits & kNext) != 0;
        p.ChangeTime = chip.chg;
        break;
      }
      default:
        p.Value = pins_[w.from].val;
        p.NextValue = pins_[w.from].nxt;
        p.ChangeTime = pins_[w.from].chg;
        break;
    }
  }
}

void FastStepper::materialize(std::uint32_t c) {
  const std::int32_t chg = addTime(low32(lastStep_), lazyDelay_[c]);
  if (chips_[c].bits & kSeveral) {
    pins_[lazyOut_[c]].chg = chg;
  } else {
    chips_[c].chg = chg;
  }
}

void FastStepper::dropLazy(std::uint32_t c) {
  const auto at = static_cast<std::size_t>(lazyAt_[c]);
  const std::uint32_t last = lazy_.back();
  lazy_[at] = last;
  lazyAt_[last] = static_cast<std::int32_t>(at);
  lazy_.pop_back();
  lazyAt_[c] = -1;
  chips_[c].bits &= static_cast<std::uint16_t>(~kLazy);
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
    endCalls(sim);
    showOutside(sim);
    throw;
  }
  endCalls(sim);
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
  std::sort(changedElements_.begin(), changedElements_.end());
  observer_->stepMade(t, stepOfUnit, {changedNets_.begin(), changedNets_.size()}, changedElements_);
  changedNets_.clear();
  changedElements_.clear();
}

void FastStepper::resync(std::int64_t now) {
  for (std::uint32_t c : lazy_) {
    materialize(c);
    lazyAt_[c] = -1;
    chips_[c].bits &= static_cast<std::uint16_t>(~kLazy);
  }
  lazy_.clear();
  wheel_.reset(chips_.size() + generators_.size(), now, fetchAhead_);
  visitNext_.clear();
  genNext_.clear();
  allTimed_ = true;
  rare_ = true;
}

bool FastStepper::quiet() const {
  return !rare_ && visitNext_.empty() && nothingToDeliver() && lastStep_ != kNoStep;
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
  if (!rare_ && nothingToDeliver() && visitNext_.empty() && t != 0) {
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
  nextSerial();
  // What is seldom there: each part is as the rules have it whether done once or twice, so
  // it goes before the common work.
  if (rare_) [[unlikely]]
    rareWork();

  // Nets to inputs.
  deliverChanged();

  // Elements: none reads what another writes in this phase, so they go in any order but
  // for the indicators, whose pictures change in element order.
  visitDue(now);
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
  turnListedSpecials(t, now);

  // Outputs to nets.
  collectOutputs();
  if (!recollect_.empty()) {
    for (std::uint32_t n : recollect_)
      collectNet(n, outLevel(static_cast<std::uint32_t>(netDriver_[n])));
    recollect_.clear();
  }
  rare_ = !genNext_.empty();
  lastStep_ = now;
}

inline void FastStepper::collectOutputs() {
  for (std::uint32_t pin : dirtyPins_) {
    for (std::uint32_t k = pins_[pin].driven; k < pins_[pin + 1].driven; ++k)
      collectNet(drivenNets_[k], outLevel(pin));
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

inline void FastStepper::deliver(std::uint32_t from, std::uint32_t to, bool level) {
  // The plan's bases held here: a list's growth is a call, after which they would be read again.
  Delivery* const deliveries = deliveries_.data();
  Chip* const chips = chips_.data();
  for (std::uint32_t k = from; k < to; ++k) {
    Delivery& d = deliveries[k];
    if (d.val == level) continue;
    d.val = level;
    if (d.kind == kToChip) {
      Chip& chip = chips[d.target];
      chip.bits ^= d.bit;
      visitChip(chip, d.target);
    } else if (d.kind == kToProbe) {
      visitProbe(d.target);
    }
  }
}

void FastStepper::deliverDrivenAhead() {
  const Chip* const chips = chips_.data();
  const Delivery* const deliveries = deliveries_.data();
  const std::uint32_t* const ids = drivenBy_.begin();
  const std::size_t n = drivenBy_.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (k + 8 < n) __builtin_prefetch(&deliveries[chips[ids[k + 8]].out]);
    if (k + 4 < n) {
      // A net without inputs has no first delivery to read; a probe's target is no chip, but a
      // prefetch of any address is harmless.
      const Chip& soon = chips[ids[k + 4]];
      if (soon.outs & kFanCount) __builtin_prefetch(&chips[deliveries[soon.out].target], 1);
    }
    deliverDriven(chips[ids[k]]);
  }
}

inline void FastStepper::collectNet(std::uint32_t n, bool v) {
  if (netLevel_[n] == v) return;
  netLevel_[n] = v;
  markNet(n);
  if (observer_) {
    levels_[n] = v;
    changedNets_.push_back(n);
  }
}

inline void FastStepper::wait(std::uint32_t c, std::int32_t changeTime, std::int32_t t,
                              std::int64_t now) {
  wheel_.schedule(c, now + unitsUntil(changeTime, t));
}

void FastStepper::goLazy(std::uint32_t c, std::uint32_t out, std::int32_t delay,
                         std::int32_t changeTime, std::int64_t now) {
  lazyAt_[c] = static_cast<std::int32_t>(lazy_.size());
  chips_[c].bits |= kLazy;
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
  if (chip.bits & kLazy) [[unlikely]]
    unlazy(c);
  chip.bits &= static_cast<std::uint16_t>(~(kListed | kFull));
  wheel_.cancel(c);
  const bool f = evaluate(chip);
  if (chip.bits & kSeveral) [[unlikely]] {
    turnOutputs(c, f, t, now);
    return;
  }
  const bool v = (chip.bits & kValue) != 0;
  const std::int32_t ct = chip.chg;
  if (ct == t) {
    const bool next = (chip.bits & kNext) != 0;
    chip.chg = 0;
    if (next != v) driveChip(c, next);
    if (next != f) visitNext_.push_back(c);
    return;
  }
  if (ct != 0) {
    if (f != v) {
      wait(c, ct, t, now);
      return;
    }
    const std::int32_t d = chip.back;
    const std::int32_t nc = addTime(t, d);
    chip.chg = nc;
    chip.bits = static_cast<std::uint16_t>(v ? chip.bits | kNext : chip.bits & ~kNext);
    if (nc == 0) return;
    if (d == 0 || d == 1) {
      visitNext_.push_back(c);
    } else {
      goLazy(c, chipOut_[c], d, nc, now);
    }
    return;
  }
  if (f == v) return;
  const std::int32_t nc = addTime(t, chip.away);
  chip.chg = nc;
  chip.bits = static_cast<std::uint16_t>(v ? chip.bits & ~kNext : chip.bits | kNext);
  if (nc == 0) {
    visitNext_.push_back(c);
  } else {
    wait(c, nc, t, now);
  }
}

// Woken by the wheel at its change time: the output takes its next level (rule 1). The
// wheel has already let go of it.
inline void FastStepper::fireChip(std::uint32_t c, std::int32_t t, std::int64_t now) {
  Chip& chip = chips_[c];
  if ((chip.bits & (kLazy | kSeveral)) || chip.chg != t) [[unlikely]] {
    turnChip(c, t, now);
    return;
  }
  chip.chg = 0;
  const bool next = (chip.bits & kNext) != 0;
  if (next != ((chip.bits & kValue) != 0)) driveChip(c, next, false);
  if (next != evaluate(chip)) visitNext_.push_back(c);
}

inline bool FastStepper::fireAlone(std::uint32_t c, std::int32_t t, std::int64_t now) {
  Chip& chip = chips_[c];
  if ((chip.bits & (kLazy | kSeveral)) || !(chip.outs & kAloneFan) || chip.chg != t) return false;
  const bool next = (chip.bits & kNext) != 0;
  // A change to the level it has, or against its function, leaves more to the second step.
  if (next == ((chip.bits & kValue) != 0) || next != evaluate(chip)) return false;
  chip.chg = 0;
  takeOtherLevel(chip);
  netLevel_[chip.net] = next;
  // The unit's first step is made: a lazy chip's change is moved by it.
  lastStep_ = now;
  const std::uint32_t to = chip.out + (chip.outs & kFanCount);
  for (std::uint32_t k = chip.out; k < to; ++k) {
    Delivery& d = deliveries_[k];
    if (d.val == next) continue;
    d.val = next;
    if (d.kind == kToChip) {
      chips_[d.target].bits ^= d.bit;
      turnFedChip(d.target, t, now);
    }
  }
  return true;
}

// An input changed: a change is scheduled when the function first disagrees (rule 3), and
// one pending waits while it still disagrees (rule 2's first half), where it is in the wheel.
// Inlined where a unit is made at once as well: the call cost a twentieth of such a unit.
[[gnu::always_inline]] inline void FastStepper::turnFedChip(std::uint32_t c, std::int32_t t,
                                                            std::int64_t now) {
  Chip& chip = chips_[c];
  const std::int32_t ct = chip.chg;
  if ((chip.bits & (kSeveral | kFull)) || ct == t) [[unlikely]] {
    turnChip(c, t, now);
    return;
  }
  const bool f = evaluate(chip);
  const bool v = (chip.bits & kValue) != 0;
  if (chip.bits & kLazy) [[unlikely]] {
    turnFedLazy(c, f != v, t, now);
    return;
  }
  chip.bits &= static_cast<std::uint16_t>(~kListed);
  if (ct != 0) {
    if (f != v) return;
    holdLevel(c, v, t, now);
    return;
  }
  if (f == v) return;
  const std::int32_t nc = addTime(t, chip.away);
  if (nc == 0) [[unlikely]] {
    turnChip(c, t, now);
    return;
  }
  chip.chg = nc;
  chip.bits = static_cast<std::uint16_t>(v ? chip.bits & ~kNext : chip.bits | kNext);
  // Nothing pending and not lazy: nothing in the wheel either.
  wheel_.scheduleUnscheduled(c, now + unitsUntil(nc, t));
}

// A lazy chip whose input changed: while its function still agrees it stays lazy; once it
// disagrees, the change pending since the step before waits in the wheel.
void FastStepper::turnFedLazy(std::uint32_t c, bool disagrees, std::int32_t t, std::int64_t now) {
  if (!disagrees) {
    // Its change moves on by this step as by any other, unless the move brings its time to 0,
    // which ends it (the wheel's wake-up in the unit's first step mostly sees to that first).
    if (addTime(t, lazyDelay_[c]) != 0) {
      chips_[c].bits &= static_cast<std::uint16_t>(~kListed);
      return;
    }
    turnChip(c, t, now);
    return;
  }
  chips_[c].bits &= static_cast<std::uint16_t>(~kListed);
  unlazy(c);
  const std::int32_t ct = chips_[c].chg;
  if (ct == t || ct == 0) [[unlikely]] {
    turnChip(c, t, now);
    return;
  }
  // In place of the wake-up it had while lazy.
  wheel_.schedule(c, now + unitsUntil(ct, t));
}

// The function came back to the level while a change was pending (rule 2's second half): a
// change to the same level is pending from now on, moved at every step while this lasts.
void FastStepper::holdLevel(std::uint32_t c, bool v, std::int32_t t, std::int64_t now) {
  Chip& chip = chips_[c];
  const std::int32_t d = chip.back;
  const std::int32_t nc = addTime(t, d);
  if (nc == 0 || d == 0 || d == 1) [[unlikely]] {
    turnChip(c, t, now);
    return;
  }
  chip.chg = nc;
  chip.bits = static_cast<std::uint16_t>(v ? chip.bits | kNext : chip.bits & ~kNext);
  // Its wake-up for the change that was pending is replaced by the lazy one.
  goLazy(c, chipOut_[c], d, nc, now);
}

void FastStepper::turnOutputs(std::uint32_t c, bool f, std::int32_t t, std::int64_t now) {
  const Chip& chip = chips_[c];
  for (std::uint32_t k = chip.out; k < chip.out + chip.outs; ++k) {
    const std::uint32_t o = outs_[k];
    const bool v = pins_[o].val != 0;
    if (pins_[o].chg == t) {
      pins_[o].chg = 0;
      if ((pins_[o].nxt != 0) != v) setOut(o, pins_[o].nxt != 0);
      break;
    }
    if (pins_[o].chg != 0) {
      if (f == v) setChange(o, addTime(t, v ? timeLH(chip) : timeHL(chip)), v);
      break;
    }
    if (f != v) setChange(o, addTime(t, v ? timeHL(chip) : timeLH(chip)), !v);
  }
  // What the next turn would do, so as to be left alone until then.
  for (std::uint32_t k = chip.out; k < chip.out + chip.outs; ++k) {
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
    const std::int32_t d = v ? timeLH(chip) : timeHL(chip);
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

inline void FastStepper::turnListedSpecials(std::int32_t t, std::int64_t now) {
  if (!genNow_.empty()) {
    for (std::uint32_t g : genNow_) turnGenerator(g, t, now);
    genNow_.clear();
  }
  if (!probeNow_.empty()) {
    if (probeNow_.size() > 1) std::sort(probeNow_.begin(), probeNow_.end());
    for (std::uint32_t p : probeNow_) turnProbe(p, t);
    probeNow_.clear();
  }
}

void FastStepper::turnProbe(std::uint32_t p, std::int32_t t) {
  const Special& probe = probes_[p];
  TElement& e = *probe.element;
  const bool v = probeLevel(probe);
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
    const bool common = !plain_ && (!display_ || !showEveryStep_);
    while (done < units && allowance > 0) {
      if (common && commonUnitNext(sim.SimTime)) {
        const std::int64_t n = runCommonUnits(sim, std::min(units - done, allowance),
                                              options.skipQuiet, options.jumped);
        done += n;
        allowance -= n;
        if (allowance <= 0 && options.budget && done < units)
          allowance = options.budget->moreUnits(done);
        if (n > 0) continue;
      }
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
    finishRun(sim);
    showOutside(sim);
    throw;
  }
  finishRun(sim);
  showOutside(sim);
  return done;
}

// Out of line: inlined, the second copy of the turn it holds made the step's loop slower at
// every size.
[[gnu::noinline]] void FastStepper::handOutFetchingAhead(std::int32_t t, std::int64_t now) {
  const auto chips = static_cast<std::uint32_t>(chips_.size());
  wheel_.advanceFetchingAhead(
      now, [&](std::uint32_t id) { fireWoken(id, chips, t, now); },
      [&](std::uint32_t due) { fetchWoken(due, chips); });
}

bool FastStepper::commonUnitNext(std::int32_t t) const {
  return quiet() && t != 0 && low32(lastStep_ + 1) == t;
}

std::int64_t FastStepper::runCommonUnits(Simulation& sim, std::int64_t units, bool skipQuiet,
                                         std::int64_t* jumped) {
  levels_ = sim.NetLevels.data();
  const auto chips = static_cast<std::uint32_t>(chips_.size());
  std::int64_t now = lastStep_ + 1;
  std::int32_t t = sim.SimTime;
  const std::int64_t start = now;
  // Not past the end, nor past the clock's 0, which has a step of its own.
  const std::int64_t end = now + std::min(units, unitsUntil(0, t));
  std::int64_t skipped = 0;
  const auto turn = [&](std::uint32_t id) { fireWoken(id, chips, t, now); };
  while (now < end) {
    if (skipQuiet) {
      // Whether the next unit is quiet is as good as random: no branch on it.
      const std::int64_t target = std::min(std::max(wheel_.nextDue(), now), end);
      skipped += target - now;
      now = target;
      lastStep_ = now - 1;
      if (now == end) break;
    }
    t = low32(now);
    // The first step: no input changed, so only what the wheel holds for now can move.
    std::uint32_t id;
    const int taken = wheel_.takeAlone(now, id);
    if (taken == 1) {
      wheel_.noteNext();
      if (id < chips && fireAlone(id, t, now)) {
        if (observer_) {
          // Its net is all the first step changes.
          const std::uint32_t n = chips_[id].net;
          levels_[n] = netLevel_[n];
          changedNets_.push_back(n);
          sim.SimTime = t;
          report(t, 0);
        }
        if (!dirtyPins_.empty()) [[unlikely]] {
          collectOutputs();
          if (observer_) report(t, 1);
        }
        ++now;
        if (!quiet()) break;
        continue;
      }
      turn(id);
    } else if (taken == 2) {
      wheel_.advance(now, turn, [&](std::uint32_t due) { fetchWoken(due, chips); });
    } else if (taken == 3) [[unlikely]] {
      handOutFetchingAhead(t, now);
    }
    if (!dirtyPins_.empty()) collectOutputs();
    lastStep_ = now;
    if (observer_) {
      // As a step made one at a time would leave it for the observer.
      sim.SimTime = t;
      report(t, 0);
    }
    if (!genNext_.empty()) [[unlikely]] {
      rare_ = true;
      sim.SimTime = t;
      fastStep(sim);
      if (observer_) report(t, 1);
    } else if (!nothingToDeliver() || !visitNext_.empty() || wheel_.dueNow()) {
      // The second: the nets that changed in the first reach their inputs.
      nextSerial();
      deliverChanged();
      if (!visitNext_.empty()) {
        // Chips whose output moved against their function: turned whether fed or not, by the
        // general rules when a change is pending, which is then not in the wheel.
        for (std::uint32_t c : visitNext_) {
          if (chips_[c].chg != 0) chips_[c].bits |= kFull;
          visitChip(c);
        }
        visitNext_.clear();
      }
      if (wheel_.dueNow()) [[unlikely]] {
        visitDue(now);
      }
      // Unrolled, so that each of the first few chips listed has branches of its own to be
      // foreseen: 9 % off the adder's time, 7 % off the rings'.
#pragma GCC unroll 4
      for (std::uint32_t c : visitNow_) turnFedChip(c, t, now);
      visitNow_.clear();
      turnListedSpecials(t, now);
      if (!dirtyPins_.empty()) collectOutputs();
      rare_ = !genNext_.empty();
      if (observer_) report(t, 1);
    }
    ++now;
    if (!quiet()) break;
  }
  if (jumped) *jumped += skipped;
  const std::int64_t done = now - start;
  sim.SimTime = low32(now);
  if (done > 0) {
    stepSeen_ = true;
    stepSeenTime_ = low32(lastStep_);
    stepSeenCount_ = 1;
    statusOwed_ = true;
    statusTime_ = low32(lastStep_);
  }
  return done;
}

void FastStepper::finishRun(Simulation& sim) {
  endCalls(sim);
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
