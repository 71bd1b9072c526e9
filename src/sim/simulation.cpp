/*
 * Keeps the simulation clock and the net levels over one schematic and leaves the steps to a
 * FastStepper, which gets the Simulation itself as an argument. A change of observer or watchers
 * goes through rewire, which leaves the stepper one target: none, the lone observer or the FanOut.
 * SimReset puts clock, levels and elements back to their start before it resets the stepper and
 * calls afterReset.
 */
#include "sim/simulation.h"

#include "sim/fast_stepper.h"

namespace korvex {

// Several observers behind the stepper's one.
class Simulation::FanOut : public StepObserver {
 public:
  std::vector<StepObserver*> targets;
  void stepMade(std::int32_t simTime, int stepOfUnit, std::span<const std::uint32_t> nets,
                const std::vector<std::int32_t>& elements) override {
    for (StepObserver* o : targets) o->stepMade(simTime, stepOfUnit, nets, elements);
  }
};

Simulation::Simulation(Schematic& schematic)
    : schematic_(schematic),
      stepper_(std::make_unique<FastStepper>()),
      fanOut_(std::make_unique<FanOut>()) {}

Simulation::~Simulation() = default;

void Simulation::setDisplay(SimDisplay* display) { stepper_->setDisplay(display); }

void Simulation::setObserver(StepObserver* observer) {
  observer_ = observer;
  rewire();
}

void Simulation::addWatcher(StepObserver* watcher) {
  watchers_.push_back(watcher);
  rewire();
}

void Simulation::removeWatcher(StepObserver* watcher) {
  // Drops every entry for this watcher, so one added twice is gone after a single call; one that
  // is not listed changes nothing.
  std::erase(watchers_, watcher);
  rewire();
}

void Simulation::rewire() {
  fanOut_->targets.clear();
  if (observer_) fanOut_->targets.push_back(observer_);
  fanOut_->targets.insert(fanOut_->targets.end(), watchers_.begin(), watchers_.end());
  // One observer is told directly, none costs nothing.
  if (fanOut_->targets.empty()) {
    stepper_->setObserver(nullptr);
  } else if (fanOut_->targets.size() == 1) {
    stepper_->setObserver(fanOut_->targets.front());
  } else {
    stepper_->setObserver(fanOut_.get());
  }
}

void Simulation::setCatalog(SubcircuitCatalog* catalog) { stepper_->setCatalog(catalog); }

const FlatCircuit& Simulation::flatCircuit() { return stepper_->flatCircuit(*this); }

const FlatCircuit* Simulation::builtFlatCircuit() const { return stepper_->builtFlat(); }

void Simulation::SimReset() {
  SimTime = 0;
  NetLevels.assign(schematic_.NetList.size(), 0);
  for (int i = 1; i <= schematic_.ElementCount; ++i) {
    TElement& e = schematic_.element(i);
    e.Trace.clear();
    e.State = false;
    // Inputs and outputs count separately from 1: pins with DX 0, 8, 0 become input 1, output 1,
    // input 2.
    std::int32_t inputs = 1, outputs = 1;
    for (TPin& p : e.Pins) {
      p.IsInput = p.DX == 0;
      p.Number = p.IsInput ? inputs++ : outputs++;
      p.ChangeTime = 0;
    }
  }
  stepper_->reset();
  if (afterReset) afterReset();
}

void Simulation::SimStep() { stepper_->stepOnce(*this); }

void Simulation::advance() {
  // Both steps belong to the same SimTime, so the clock may move only after the second: a unit
  // that begins at 7 steps twice at 7 and ends at 8.
  SimStep();
  SimStep();
  SimTime = nextTime(SimTime);
}

std::int64_t Simulation::runUnits(std::int64_t units, const RunOptions& options) {
  return stepper_->runUnits(*this, units, options);
}

}  // namespace korvex
