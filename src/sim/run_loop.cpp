#include "sim/run_loop.h"

namespace korvex {

void RunLoop::run(Simulation& sim, EventPump& pump, RunHooks& hooks) {
  if (running_) return;
  running_ = true;
  sim.StopRequested = false;
  sim.Paused = false;
  hooks.runStarted();
  try {
    sim.SimReset();
    do {
      pump.waitDispatching(hooks.timeScale());
      if (!sim.Paused) sim.SimStep();
      if (!sim.Paused) sim.SimStep();
      if (!sim.Paused) ++sim.SimTime;
      if (sim.schematic().ScopeCount > 0 && hooks.scopesVisible()) hooks.plotScopes();
      pump.dispatchOnce();
    } while (!sim.StopRequested);
  } catch (...) {
    running_ = false;
    hooks.runEnded();
    throw;
  }
  running_ = false;
  hooks.runEnded();
}

void runUnits(Simulation& sim, int units) {
  for (int i = 0; i < units; ++i) sim.advance();
}

}  // namespace korvex
