#include "sim/run_loop.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/sim_fixture.h"

namespace korvex {
namespace {

using namespace korvex::testing;

// Runs scripted "user events" on the pump, as the desktop would between steps.
class ScriptedPump : public EventPump {
 public:
  std::vector<int> waits;
  int dispatches = 0;
  std::function<void(int turn)> onTurn;
  void waitDispatching(int ms) override {
    waits.push_back(ms);
    ++dispatches;
    if (onTurn) onTurn(static_cast<int>(waits.size()));
  }
  void dispatchOnce() override { ++dispatches; }
};

class Hooks : public RunHooks {
 public:
  int scale = 100;
  int started = 0, ended = 0, plots = 0;
  bool visible = true;
  int timeScale() override { return scale; }
  void runStarted() override { ++started; }
  void runEnded() override { ++ended; }
  bool scopesVisible() override { return visible; }
  void plotScopes() override { ++plots; }
};

TEST(RunLoop, TurnsUntilStopWithPauseAndReset) {
  Schematic s;
  Simulation sim{s};
  addScope(s, "Осциллограф1");
  s.ScopeCount = 1;
  ScriptedPump pump;
  Hooks hooks;
  RunLoop loop;
  sim.StopRequested = true;  // a run clears it
  sim.Paused = true;
  std::vector<int> times;
  pump.onTurn = [&](int turn) {
    times.push_back(sim.SimTime);
    if (turn == 3) sim.Paused = true;
    if (turn == 5) sim.Paused = false;
    if (turn == 6) hooks.scale = 0;
    if (turn == 8) sim.StopRequested = true;
    EXPECT_TRUE(loop.running());
  };
  loop.run(sim, pump, hooks);
  EXPECT_EQ(times, (std::vector<int>{0, 1, 2, 2, 2, 3, 4, 5}));
  EXPECT_EQ(sim.SimTime, 6);
  EXPECT_EQ(pump.waits, (std::vector<int>{100, 100, 100, 100, 100, 100, 0, 0}));
  EXPECT_EQ(pump.dispatches, 16);
  EXPECT_EQ(hooks.plots, 8);  // also while paused
  EXPECT_EQ(hooks.started, 1);
  EXPECT_EQ(hooks.ended, 1);
  EXPECT_FALSE(loop.running());
}

TEST(RunLoop, ScriptErrorEndsTheRunIdle) {
  Schematic s;
  Simulation sim{s};
  const int c = addChip(s, "D3", "01", "01", "Y=~1", 1, 1);
  s.element(c).Script->clear();
  ScriptedPump pump;
  Hooks hooks;
  RunLoop loop;
  EXPECT_THROW(loop.run(sim, pump, hooks), SimError);
  EXPECT_FALSE(loop.running());
  EXPECT_EQ(hooks.ended, 1);
  EXPECT_EQ(pump.waits.size(), 1U);
}

TEST(RunLoop, ResetDuringARunRestartsTheClock) {
  Schematic s;
  Simulation sim{s};
  const int sw = addSwitch(s, "Переключатель1");
  const int ind = addIndicator(s, "Индикатор1");
  ScriptedPump pump;
  Hooks hooks;
  hooks.visible = false;
  RunLoop loop;
  pump.onTurn = [&](int turn) {
    if (turn == 4) {
      addNet(s, {{sw, 0}, {ind, 0}});
      s.changed();
      sim.SimReset();  // a connection made while running
      EXPECT_EQ(sim.NetLevels.size(), 1U);
    }
    if (turn == 6) sim.StopRequested = true;
  };
  loop.run(sim, pump, hooks);
  EXPECT_EQ(sim.SimTime, 3);
  EXPECT_EQ(hooks.plots, 0);
}

TEST(RunUnits, AdvancesTwoStepsPerUnit) {
  Schematic s;
  Simulation sim{s};
  RecordingDisplay display;
  sim.setDisplay(&display);
  sim.SimReset();
  runUnits(sim, 3);
  EXPECT_EQ(sim.SimTime, 3);
  EXPECT_EQ(display.statuses,
            (std::vector<std::string>{"Время: 0", "Время: 0", "Время: 1", "Время: 1", "Время: 2",
                                      "Время: 2"}));
}

}  // namespace
}  // namespace korvex
