#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/schematic.h"
#include "sim/logic.h"

namespace korvex {

// What a step shows: the status text and an indicator's new picture.
class SimDisplay {
 public:
  virtual ~SimDisplay() = default;
  virtual void showStatus(const std::string& text) = 0;
  // Replace the indicator's picture by the high or the low one.
  virtual void showIndicator(TElement& e, bool high) = 0;
};

// "Время: " followed by the time in decimal.
std::string timeText(std::int32_t simTime);

// Simulation clock, net levels and the step over the one schematic.
class Simulation {
 public:
  explicit Simulation(Schematic& schematic) : schematic_(schematic) {}

  std::int32_t SimTime = 0;
  std::vector<std::uint8_t> NetLevels;
  bool StopRequested = false;
  bool Paused = false;

  void setDisplay(SimDisplay* display) { display_ = display; }
  Schematic& schematic() { return schematic_; }

  void SimReset();

  // One step: status text, nets to inputs, elements, outputs to nets. Throws SimError for
  // a chip whose script has no line; the elements before it have then made their step.
  void SimStep();

  // One time unit as the run loop makes it: two steps, then the clock advances.
  void advance();

 private:
  // Pin fields as the step works on them: one compact copy per pin, written through to the
  // pin itself on every change, so that the schematic always shows the current levels.
  struct PinShadow {
    bool value;
    bool next;
    std::int32_t changeTime;
  };
  // Within the element phase of a step no element reads what another writes (inputs were
  // delivered before, outputs are collected after), so elements run grouped by kind and
  // function; only indicators keep their order, for the display.
  struct ChipOp {
    TElement* element;
    LogicFunction function;
    std::uint32_t order;        // position in element order
    std::uint32_t firstOutput;  // range in outputs_
    std::uint32_t endOutput;
    std::array<std::int32_t, 8> inputs;  // shadow index of input Number n + 1, -1 for none
  };
  struct SpecialOp {
    TElement* element;
    std::uint32_t order;
    std::uint32_t firstPin;  // shadow index of Pins[0]
  };
  struct NetPin {
    std::uint32_t net;
    std::uint32_t pin;  // shadow index
  };

  void ensurePlan();
  void compile();
  // One chip's turn; true when it is left quiet: nothing pending and every output agreeing
  // with its function. A quiet chip whose inputs do not change makes no move until the clock
  // reads 0 again, so only chips that are not quiet, or whose inputs changed, are visited.
  bool stepChip(const ChipOp& op);
  void activate(std::uint32_t chip) {
    if (!isActive_[chip]) {
      isActive_[chip] = 1;
      active_.push_back(chip);
    }
  }
  void setValue(std::uint32_t pin, bool v) {
    if (shadow_[pin].value != v) {
      shadow_[pin].value = v;
      pinRef_[pin]->Value = v;
      if (drives_[pin] && !isDirty_[pin]) {
        isDirty_[pin] = 1;
        dirty_.push_back(pin);
      }
    }
  }
  void setChange(std::uint32_t pin, std::int32_t time, bool next) {
    shadow_[pin].changeTime = time;
    shadow_[pin].next = next;
    pinRef_[pin]->ChangeTime = time;
    pinRef_[pin]->NextValue = next;
  }

  Schematic& schematic_;
  SimDisplay* display_ = nullptr;

  // The schematic compiled into flat lists; rebuilt when it changes or on a reset. Between
  // rebuilds nothing but the step writes the pins' simulation fields or the levels of nets
  // that an output drives.
  bool planValid_ = false;
  std::uint64_t planRevision_ = 0;
  std::int32_t planElements_ = 0;
  std::size_t planNets_ = 0;
  std::vector<PinShadow> shadow_;
  std::vector<TPin*> pinRef_;
  std::vector<NetPin> toInputs_;
  // The inputs of each net (CSR over toInputs_), and the level last delivered to them: a net
  // whose level did not change since has nothing to deliver.
  std::vector<std::uint32_t> netInputsStart_;
  std::vector<std::uint8_t> delivered_;
  bool deliverAll_ = true;
  bool firstDelivery_ = true;
  std::vector<NetPin> fromOutputs_;
  // Outputs that decide a net's level, and those of them that changed since the last
  // collection: after the first full pass only their nets are written.
  std::vector<std::uint8_t> drives_;
  std::vector<std::uint32_t> drivenStart_;  // CSR over fromOutputs_ (sorted by pin)
  std::vector<std::uint32_t> dirty_;
  std::vector<std::uint8_t> isDirty_;
  bool collectAll_ = true;
  std::vector<ChipOp> chips_;
  std::vector<std::int32_t> inputOf_;  // chip fed by each shadow pin, -1 for none
  std::vector<std::uint32_t> active_;
  std::vector<std::uint8_t> isActive_;
  std::vector<SpecialOp> switches_, generators_, scopes_, indicators_;
  std::uint32_t firstBroken_ = 0;  // order of the first chip without a script line
  TElement* broken_ = nullptr;
  std::vector<std::uint32_t> outputs_;
};

}  // namespace korvex
