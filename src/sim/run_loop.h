#pragma once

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

// What a run needs of the windows around it.
class RunHooks {
 public:
  virtual ~RunHooks() = default;
  virtual int timeScale() { return 0; }       // milliseconds per time unit, read every turn
  virtual void runStarted() {}                // run button off, stop and pause on
  virtual void runEnded() {}                  // and back
  virtual bool scopesVisible() { return false; }
  virtual void plotScopes() {}
};

// Runs the simulation turn by turn until StopRequested, inside the caller's event handler.
// A SimError ends the run: the hooks see runEnded() and the error goes on to the caller.
class RunLoop {
 public:
  void run(Simulation& sim, EventPump& pump, RunHooks& hooks);
  bool running() const { return running_; }

 private:
  bool running_ = false;
};

// Headless: n time units as the run loop makes them, with no waiting.
void runUnits(Simulation& sim, int units);

}  // namespace korvex
