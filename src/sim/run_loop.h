#pragma once

#include <cstdint>
#include <limits>

#include "sim/simulation.h"

namespace korvex {

// The desktop's event loop as the run loop needs it.
class EventPump {
 public:
  virtual ~EventPump() = default;
  // Returns once at least `milliseconds` have passed, dispatching user events meanwhile and
  // at least once (also for 0). It waits in the event loop rather than spinning.
  virtual void waitDispatching(int milliseconds) = 0;
  virtual void dispatchOnce() = 0;
};

// A monotonic clock; only differences of its readings are used.
class RunClock {
 public:
  virtual ~RunClock() = default;
  virtual std::int64_t microseconds() = 0;
};

// What a run needs of the windows around it.
class RunHooks {
 public:
  virtual ~RunHooks() = default;
  virtual int timeScale() { return 0; }  // milliseconds per time unit, read every turn
  virtual void runStarted() {}           // run button off, stop and pause on
  virtual void runReset() {}             // after the reset that starts the run
  virtual void runEnded() {}             // and back
  virtual void plotScopes() {}           // when the oscilloscopes show
  // With a clock, a turn at time scale 0 runs as many units as fit in kBatchMicroseconds,
  // jumping over units in which nothing can change, then shows the status, the indicators
  // that changed and the oscilloscopes once and dispatches events once. Without one every
  // turn is one unit, whatever the time scale.
  virtual RunClock* runClock() { return nullptr; }
  // The clock reached its last value, so the run ended by itself.
  virtual void clockAtEnd() {}
};

// Runs the simulation turn by turn until StopRequested, inside the caller's event handler, or
// until SimTime reaches kEndOfTime (a 32-bit clock would wrap below zero after it, and
// batches at time scale 0 get there within seconds). A SimError ends the run: the hooks see
// runEnded() and the error goes on to the caller.
class RunLoop {
 public:
  static constexpr std::int64_t kBatchMicroseconds = 10000;
  // At most this many units per batch: a circuit with nothing due would otherwise jump to
  // kEndOfTime at once. A batch that ends on it early waits out the rest of its time.
  static constexpr std::int64_t kBatchUnits = std::int64_t{1} << 23;
  static constexpr std::int32_t kEndOfTime = std::numeric_limits<std::int32_t>::max();

  void run(Simulation& sim, EventPump& pump, RunHooks& hooks);
  bool running() const { return running_; }
  // Units jumped over by the batches of the runs so far.
  std::int64_t unitsJumped() const { return jumped_; }

 private:
  bool running_ = false;
  std::int64_t jumped_ = 0;
};

// Units run until `limit` microseconds have passed on the clock since it was made, asking
// the clock a few times per batch rather than once per unit.
class DeadlineBudget : public UnitBudget {
 public:
  DeadlineBudget(RunClock& clock, std::int64_t limit)
      : clock_(clock), start_(clock.microseconds()), limit_(limit) {}
  std::int64_t moreUnits(std::int64_t done) override;
  std::int64_t elapsed() { return clock_.microseconds() - start_; }

 private:
  RunClock& clock_;
  std::int64_t start_;
  std::int64_t limit_;
};

// Headless: n time units as the run loop makes them, with no waiting.
void runUnits(Simulation& sim, int units);

}  // namespace korvex
