#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/schematic.h"
#include "sim/logic.h"

namespace korvex {

class FastStepper;
class FlatCircuit;
class SubcircuitCatalog;

// What a step shows: the status text and an indicator's new picture.
class SimDisplay {
 public:
  virtual ~SimDisplay() = default;
  virtual void showStatus(const std::string& text) = 0;
  // Replace the indicator's picture by the high or the low one.
  virtual void showIndicator(TElement& e, bool high) = 0;
};

// Told after every step that changed a net level or the State of an oscilloscope or an
// indicator; steps that changed neither are not reported.
class StepObserver {
 public:
  virtual ~StepObserver() = default;
  // stepOfUnit: 0 for the first step made at this SimTime, 1 for the next. The nets whose
  // level changed, in no particular order (sorting them cost a busy run a third of its time
  // on the desktop), and the elements whose State changed, in ascending order. Both lists
  // are the stepper's own, good for the call only.
  virtual void stepMade(std::int32_t simTime, int stepOfUnit, std::span<const std::uint32_t> nets,
                        const std::vector<std::int32_t>& elements) = 0;
};

// Asked between time units whether a run goes on.
class UnitBudget {
 public:
  virtual ~UnitBudget() = default;
  // How many more units may run before the next question; 0 ends the run. `done` counts
  // the units run so far.
  virtual std::int64_t moreUnits(std::int64_t done) = 0;
};

struct RunOptions {
  // Jump over time units in which nothing can change.
  bool skipQuiet = true;
  // false: the display sees the status of the last step and each indicator that changed
  // once, at the end of the run, instead of at every step.
  bool showEveryStep = true;
  UnitBudget* budget = nullptr;
  // When set, the units jumped over are added to it.
  std::int64_t* jumped = nullptr;
};

// "Время: " followed by the time in decimal.
std::string timeText(std::int32_t simTime);

// The clock after one more time unit; it wraps like a 32-bit counter.
inline std::int32_t nextTime(std::int32_t t) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + 1U);
}

// Simulation clock, net levels and the step over the one schematic.
//
// The pins' simulation fields, NetLevels, State and Trace read exactly as the unit-by-unit
// rules give them whenever one of the calls below has returned. Between such calls anyone
// may change SimTime, NetLevels, a switch's State, delays and the schematic itself (calling
// changed() for the latter); nothing but the step writes the pins' simulation fields.
class Simulation {
 public:
  explicit Simulation(Schematic& schematic);
  ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  std::int32_t SimTime = 0;
  std::vector<std::uint8_t> NetLevels;
  bool StopRequested = false;
  bool Paused = false;

  void setDisplay(SimDisplay* display);
  // The observer of the run's recording; the watchers below are told as well.
  void setObserver(StepObserver* observer);
  // Where placed subcircuit elements find their definitions; without one every chip is a gate.
  void setCatalog(SubcircuitCatalog* catalog);
  // The schematic as the step's plan takes it, with every placed subcircuit replaced by its
  // gates; built now when the plan is not. Throws SimError as a step would.
  const FlatCircuit& flatCircuit();
  // Further observers, told after the one set above, in the order added.
  void addWatcher(StepObserver* watcher);
  void removeWatcher(StepObserver* watcher);
  // The same as the plan now has it, or null when there is no plan.
  const FlatCircuit* builtFlatCircuit() const;
  Schematic& schematic() { return schematic_; }
  const Schematic& schematic() const { return schematic_; }

  void SimReset();
  // Run at the end of every SimReset, once the levels are back at their start.
  std::function<void()> afterReset;

  // One step: status text, nets to inputs, elements, outputs to nets. Throws SimError for
  // a chip whose script has no line; the elements before it have then made their step.
  void SimStep();

  // One time unit as the run loop makes it: two steps, then the clock advances.
  void advance();

  // `units` time units as advance() makes them, at a cost that follows the activity.
  // Returns the units run (fewer only when the budget ended the run).
  std::int64_t runUnits(std::int64_t units, const RunOptions& options = {});

 private:
  class FanOut;
  void rewire();

  Schematic& schematic_;
  std::unique_ptr<FastStepper> stepper_;  // the plan and the steps made over it
  StepObserver* observer_ = nullptr;
  std::vector<StepObserver*> watchers_;
  std::unique_ptr<FanOut> fanOut_;
};

}  // namespace korvex
