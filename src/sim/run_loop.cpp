/*
 * Drives a simulation in turns: each advances time, by a clock-limited batch or one paced unit,
 * then plots, dispatches events and tests for the end. DeadlineBudget sizes the batches from the
 * rate measured so far. Stop and pause are flags on the simulation, read afresh as the turns go
 * on.
 */
#include "sim/run_loop.h"

#include <algorithm>
#include <limits>

namespace korvex {

// With nothing done there is no rate yet, so one unit is granted to measure. At a limit of 10000,
// 100 units in 2000 microseconds give 8000 * 100 / 2000 / 2 = 200 more.
std::int64_t DeadlineBudget::moreUnits(std::int64_t done) {
  const std::int64_t elapsed = clock_.microseconds() - start_;
  if (elapsed >= limit_) return 0;
  if (done == 0) return 1;
  if (elapsed <= 0) return done;  // the clock has not moved yet: twice as many
  // Half of what the rate so far says would fill the rest, so as not to overshoot.
  return std::max<std::int64_t>(1, (limit_ - elapsed) * done / elapsed / 2);
}

void RunLoop::run(Simulation& sim, EventPump& pump, RunHooks& hooks) {
  if (running_) return;
  running_ = true;
  sim.StopRequested = false;
  sim.Paused = false;
  hooks.runStarted();
  try {
    sim.SimReset();
    hooks.runReset();
    do {
      const int scale = hooks.timeScale();
      RunClock* clock = scale <= 0 ? hooks.runClock() : nullptr;
      if (clock) {
        if (!sim.Paused) {
          DeadlineBudget budget(*clock, kBatchMicroseconds);
          RunOptions batch;
          batch.showEveryStep = false;
          batch.budget = &budget;
          batch.jumped = &jumped_;
          const std::int64_t units = std::min(std::int64_t{kEndOfTime} - sim.SimTime, kBatchUnits);
          if (sim.runUnits(units, batch) == kBatchUnits) {
            const std::int64_t left = kBatchMicroseconds - budget.elapsed();
            if (left >= 1000) pump.waitDispatching(static_cast<int>(left / 1000));
          }
        }
      } else {
        pump.waitDispatching(scale);
        const bool room = sim.SimTime < kEndOfTime;
        // Paused is read again before each part: a pause raised in the first step holds back the
        // second and the time advance.
        if (room && !sim.Paused) sim.SimStep();
        if (room && !sim.Paused) sim.SimStep();
        if (room && !sim.Paused) sim.SimTime = nextTime(sim.SimTime);
      }
      if (sim.schematic().ScopeCount > 0) hooks.plotScopes();
      pump.dispatchOnce();
      if (sim.SimTime == kEndOfTime && !sim.StopRequested) {
        sim.StopRequested = true;
        hooks.clockAtEnd();
      }
    } while (!sim.StopRequested);
  } catch (...) {
    // Cleared before rethrowing, or every later run would return at once.
    running_ = false;
    hooks.runEnded();
    throw;
  }
  running_ = false;
  hooks.runEnded();
}

void runUnits(Simulation& sim, int units) { sim.runUnits(units); }

}  // namespace korvex
