#include "sim/simulation.h"

#include <algorithm>
#include <functional>

namespace korvex {
namespace {

// Delays and phases come from files and dialogs; the clock wraps like a 32-bit counter.
std::int32_t addTime(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

std::string timeText(std::int32_t simTime) { return std::string("Время: ").append(std::to_string(simTime)); }

void Simulation::SimReset() {
  SimTime = 0;
  NetLevels.assign(schematic_.NetList.size(), 0);
  for (int i = 1; i <= schematic_.ElementCount; ++i) {
    TElement& e = schematic_.element(i);
    e.Trace.clear();
    e.State = false;
    std::int32_t inputs = 1, outputs = 1;
    for (TPin& p : e.Pins) {
      p.IsInput = p.DX == 0;
      p.Number = p.IsInput ? inputs++ : outputs++;
      p.ChangeTime = 0;
    }
  }
  planValid_ = false;
}

void Simulation::ensurePlan() {
  if (!planValid_ || planRevision_ != schematic_.revision() ||
      planElements_ != schematic_.ElementCount || planNets_ != schematic_.NetList.size()) {
    compile();
  }
}

void Simulation::compile() {
  shadow_.clear();
  pinRef_.clear();
  toInputs_.clear();
  fromOutputs_.clear();
  outputs_.clear();

  std::vector<std::uint32_t> firstPin(static_cast<std::size_t>(schematic_.ElementCount) + 1, 0);
  for (int i = 1; i <= schematic_.ElementCount; ++i) {
    firstPin[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(shadow_.size());
    for (TPin& p : schematic_.element(i).Pins) {
      shadow_.push_back({p.Value, p.NextValue, p.ChangeTime});
      pinRef_.push_back(&p);
    }
  }

  const auto& nets = schematic_.NetList;
  for (std::size_t n = 0; n < nets.size(); ++n) {
    for (const TConn& m : nets[n]) {
      if (!schematic_.validElement(m.Element)) continue;
      const TElement& e = schematic_.element(m.Element);
      if (m.Pin < 0 || static_cast<std::size_t>(m.Pin) >= e.Pins.size()) continue;
      const NetPin np{static_cast<std::uint32_t>(n),
                      firstPin[static_cast<std::size_t>(m.Element)] + static_cast<std::uint32_t>(m.Pin)};
      (e.Pins[static_cast<std::size_t>(m.Pin)].DX == 0 ? toInputs_ : fromOutputs_).push_back(np);
    }
  }
  // Only the last delivery to an input and the last output of a net decide anything; with
  // one entry each, the lists can run in memory order.
  const auto keepLast = [](std::vector<NetPin>& list, auto key) {
    std::stable_sort(list.begin(), list.end(),
                     [&](const NetPin& a, const NetPin& b) { return key(a) < key(b); });
    std::vector<NetPin> last;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i + 1 == list.size() || key(list[i + 1]) != key(list[i])) last.push_back(list[i]);
    }
    std::sort(last.begin(), last.end(), [](const NetPin& a, const NetPin& b) { return a.pin < b.pin; });
    list.swap(last);
  };
  keepLast(toInputs_, [](const NetPin& np) { return np.pin; });
  keepLast(fromOutputs_, [](const NetPin& np) { return np.net; });
  std::stable_sort(toInputs_.begin(), toInputs_.end(),
                   [](const NetPin& a, const NetPin& b) { return a.net < b.net; });
  netInputsStart_.assign(nets.size() + 1, 0);
  for (const NetPin& np : toInputs_) ++netInputsStart_[np.net + 1];
  for (std::size_t n = 0; n < nets.size(); ++n) netInputsStart_[n + 1] += netInputsStart_[n];
  delivered_.assign(nets.size(), 0);
  firstDelivery_ = true;
  drives_.assign(shadow_.size(), 0);
  drivenStart_.assign(shadow_.size() + 1, 0);
  for (const NetPin& np : fromOutputs_) {
    drives_[np.pin] = 1;
    ++drivenStart_[np.pin + 1];
  }
  for (std::size_t p = 0; p < shadow_.size(); ++p) drivenStart_[p + 1] += drivenStart_[p];
  dirty_.clear();
  isDirty_.assign(shadow_.size(), 0);
  collectAll_ = true;

  chips_.clear();
  inputOf_.assign(shadow_.size(), -1);
  switches_.clear();
  generators_.clear();
  scopes_.clear();
  indicators_.clear();
  broken_ = nullptr;
  firstBroken_ = static_cast<std::uint32_t>(schematic_.ElementCount) + 1;
  for (int i = 1; i <= schematic_.ElementCount; ++i) {
    TElement& e = schematic_.element(i);
    const std::uint32_t base = firstPin[static_cast<std::size_t>(i)];
    const auto order = static_cast<std::uint32_t>(i);
    const SpecialOp special{&e, order, base};
    switch (e.kind()) {
      case ElementKind::Chip: {
        if (!e.Script || e.Script->empty()) {
          if (!broken_) {
            broken_ = &e;
            firstBroken_ = order;
          }
          break;
        }
        ChipOp op{&e, classify(functionString(e.Script->front())), order, 0, 0, {}};
        op.inputs.fill(-1);
        for (std::size_t k = e.Pins.size(); k-- > 0;) {  // the first pin with a number wins
          const TPin& p = e.Pins[k];
          if (p.IsInput && p.Number >= 1 && p.Number <= 8) {
            op.inputs[static_cast<std::size_t>(p.Number - 1)] = static_cast<std::int32_t>(base + k);
          }
        }
        op.firstOutput = static_cast<std::uint32_t>(outputs_.size());
        for (std::size_t k = 0; k < e.Pins.size(); ++k) {
          if (!e.Pins[k].IsInput) outputs_.push_back(base + static_cast<std::uint32_t>(k));
        }
        op.endOutput = static_cast<std::uint32_t>(outputs_.size());
        if (op.endOutput != op.firstOutput) {
          for (std::int32_t in : op.inputs) {
            if (in >= 0) inputOf_[static_cast<std::size_t>(in)] = static_cast<std::int32_t>(chips_.size());
          }
          chips_.push_back(op);
        }
        break;
      }
      case ElementKind::Switch:
        if (!e.Pins.empty()) switches_.push_back(special);
        break;
      case ElementKind::Indicator:
        if (!e.Pins.empty()) indicators_.push_back(special);
        break;
      case ElementKind::Oscilloscope:
        if (!e.Pins.empty()) scopes_.push_back(special);
        break;
      case ElementKind::Generator:
        if (e.Pins.size() >= 2) generators_.push_back(special);
        break;
      case ElementKind::None:
        break;
    }
  }
  // Skipping unchanged nets is exact only while no element writes a pin that nets feed,
  // which holds once a reset has told inputs from outputs.
  deliverAll_ = false;
  for (std::uint32_t o : outputs_) deliverAll_ = deliverAll_ || pinRef_[o]->DX == 0;
  for (const auto* list : {&switches_, &generators_}) {
    for (const SpecialOp& op : *list) {
      const TElement& e = *op.element;
      for (std::size_t k = 0; k < std::min<std::size_t>(2, e.Pins.size()); ++k) {
        deliverAll_ = deliverAll_ || e.Pins[k].DX == 0;
      }
    }
  }
  active_.clear();
  isActive_.assign(chips_.size(), 0);
  for (std::uint32_t c = 0; c < chips_.size(); ++c) activate(c);
  planValid_ = true;
  planRevision_ = schematic_.revision();
  planElements_ = schematic_.ElementCount;
  planNets_ = nets.size();
}

bool Simulation::stepChip(const ChipOp& op) {
  const std::int32_t now = SimTime;
  const std::uint32_t* const begin = outputs_.data() + op.firstOutput;
  const std::uint32_t* const end = outputs_.data() + op.endOutput;
  const TElement& e = *op.element;
  // Inputs do not change within the element's turn: one evaluation serves every output.
  const bool f = evaluateWith(op.function, [&](int n) {
    const std::int32_t p = op.inputs[static_cast<std::size_t>(n - 1)];
    return p >= 0 && shadow_[static_cast<std::size_t>(p)].value;
  });
  for (const std::uint32_t* out = begin; out != end; ++out) {
    const std::uint32_t o = *out;
    if (shadow_[o].changeTime == now) {
      setValue(o, shadow_[o].next);
      shadow_[o].changeTime = 0;
      pinRef_[o]->ChangeTime = 0;
      break;
    }
    const bool value = shadow_[o].value;
    if (shadow_[o].changeTime != 0) {
      if (f == value) setChange(o, addTime(now, value ? e.TimeLH : e.TimeHL), value);
      break;
    }
    if (f != value) setChange(o, addTime(now, value ? e.TimeHL : e.TimeLH), !value);
  }
  for (const std::uint32_t* out = begin; out != end; ++out) {
    if (shadow_[*out].changeTime != 0 || shadow_[*out].value != f) return false;
  }
  return true;
}

void Simulation::SimStep() {
  if (display_) display_->showStatus(timeText(SimTime));
  ensurePlan();
  if (NetLevels.size() < schematic_.NetList.size()) NetLevels.resize(schematic_.NetList.size(), 0);

  const auto deliver = [&](std::size_t n) {
    const bool level = NetLevels[n] != 0;
    delivered_[n] = NetLevels[n];
    for (std::uint32_t k = netInputsStart_[n]; k < netInputsStart_[n + 1]; ++k) {
      const std::uint32_t pin = toInputs_[k].pin;
      if (shadow_[pin].value == level) continue;
      setValue(pin, level);
      if (inputOf_[pin] >= 0) activate(static_cast<std::uint32_t>(inputOf_[pin]));
    }
  };
  const std::size_t nets = delivered_.size();
  if (deliverAll_ || firstDelivery_) {
    for (std::size_t n = 0; n < nets; ++n) deliver(n);
    firstDelivery_ = false;
  } else {
    // Only nets whose level changed since they were last delivered have anything to give.
    const std::uint8_t* levels = NetLevels.data();
    for (std::size_t n = 0;; ++n) {
      n = static_cast<std::size_t>(std::mismatch(levels + n, levels + nets, delivered_.data() + n).first - levels);
      if (n >= nets) break;
      deliver(n);
    }
  }

  // A chip without a script line ends the step there: only the elements before it move.
  const std::uint32_t before = firstBroken_;
  if (SimTime == 0) {
    // Outputs with nothing pending take their next level when the clock reads 0.
    for (std::uint32_t c = 0; c < chips_.size(); ++c) activate(c);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < active_.size(); ++i) {
    const std::uint32_t c = active_[i];
    const ChipOp& op = chips_[c];
    if (op.order < before && stepChip(op)) {
      isActive_[c] = 0;
    } else {
      active_[kept++] = c;
    }
  }
  active_.resize(kept);
  for (const SpecialOp& op : switches_) {
    if (op.order < before) setValue(op.firstPin, op.element->State);
  }
  for (const SpecialOp& op : generators_) {
    if (op.order >= before) continue;
    const std::uint32_t p0 = op.firstPin;
    if (shadow_[p0].changeTime <= SimTime) {
      const bool v = !shadow_[p0].value;
      setValue(p0, v);
      setValue(p0 + 1, !v);
      const std::int32_t t = addTime(SimTime, v ? op.element->TimeHL : op.element->TimeLH);
      shadow_[p0].changeTime = t;
      pinRef_[p0]->ChangeTime = t;
    }
  }
  for (const SpecialOp& op : scopes_) {
    TElement& e = *op.element;
    if (op.order < before && shadow_[op.firstPin].value != e.State) {
      e.State = shadow_[op.firstPin].value;
      e.Trace.push_back(SimTime);
    }
  }
  for (const SpecialOp& op : indicators_) {
    TElement& e = *op.element;
    if (op.order < before && shadow_[op.firstPin].value != e.State) {
      e.State = shadow_[op.firstPin].value;
      if (display_) display_->showIndicator(e, e.State);
      e.Selected = false;
    }
  }
  if (broken_) {
    throw SimError(std::string("Элемент ")
                       .append(broken_->Name)
                       .append(": логический скрипт пуст, моделирование остановлено"));
  }

  if (collectAll_) {
    for (const NetPin& np : fromOutputs_) NetLevels[np.net] = shadow_[np.pin].value ? 1 : 0;
    collectAll_ = false;
  } else {
    for (std::uint32_t pin : dirty_) {
      for (std::uint32_t k = drivenStart_[pin]; k < drivenStart_[pin + 1]; ++k) {
        NetLevels[fromOutputs_[k].net] = shadow_[pin].value ? 1 : 0;
      }
    }
  }
  for (std::uint32_t pin : dirty_) isDirty_[pin] = 0;
  dirty_.clear();
}

void Simulation::advance() {
  SimStep();
  SimStep();
  ++SimTime;
}

}  // namespace korvex
