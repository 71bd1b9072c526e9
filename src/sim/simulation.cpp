#include "sim/simulation.h"

#include "sim/fast_stepper.h"

namespace korvex {

Simulation::Simulation(Schematic& schematic)
    : schematic_(schematic), stepper_(std::make_unique<FastStepper>()) {}

Simulation::~Simulation() = default;

void Simulation::setDisplay(SimDisplay* display) { stepper_->setDisplay(display); }

void Simulation::setObserver(StepObserver* observer) { stepper_->setObserver(observer); }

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
    std::int32_t inputs = 1, outputs = 1;
    for (TPin& p : e.Pins) {
      p.IsInput = p.DX == 0;
      p.Number = p.IsInput ? inputs++ : outputs++;
      p.ChangeTime = 0;
    }
  }
  stepper_->reset();
}

void Simulation::SimStep() { stepper_->stepOnce(*this); }

void Simulation::advance() {
  SimStep();
  SimStep();
  SimTime = nextTime(SimTime);
}

std::int64_t Simulation::runUnits(std::int64_t units, const RunOptions& options) {
  return stepper_->runUnits(*this, units, options);
}

}  // namespace korvex
