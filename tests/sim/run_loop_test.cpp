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
  int timeScale() override { return scale; }
  void runStarted() override { ++started; }
  void runEnded() override { ++ended; }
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

// A clock that moves by a fixed amount whenever it is read.
class SteppingClock : public RunClock {
 public:
  std::int64_t now = 0;
  std::int64_t step = 700;
  std::int64_t microseconds() override { return now += step; }
};

class BatchHooks : public Hooks {
 public:
  SteppingClock clock;
  RunClock* runClock() override { return &clock; }
};

// Counts the turns by their single dispatch at the end.
class TurnPump : public EventPump {
 public:
  std::function<void(int turn)> onTurn;
  int waits = 0, turns = 0;
  void waitDispatching(int) override { ++waits; }
  void dispatchOnce() override {
    if (onTurn) onTurn(++turns);
  }
};

TEST(RunLoop, TimeScaleZeroRunsABatchPerTurnAndShowsItOnce) {
  Schematic s;
  Simulation sim{s};
  RecordingDisplay display;
  sim.setDisplay(&display);
  const int gen = addGenerator(s, "Генератор1", 3, 3);
  const int ind = addIndicator(s, "Индикатор1");
  addScope(s, "Осциллограф1");
  s.ScopeCount = 1;
  addNet(s, {{gen, 0}, {ind, 0}});
  BatchHooks hooks;
  hooks.scale = 0;
  TurnPump pump;
  RunLoop loop;
  std::vector<std::int32_t> times;
  std::size_t statusesBefore = 0;
  pump.onTurn = [&](int turn) {
    times.push_back(sim.SimTime);
    // One status per turn: the time of the last step made.
    EXPECT_EQ(display.statuses.size(), statusesBefore + (sim.Paused ? 0 : 1)) << turn;
    ASSERT_FALSE(display.statuses.empty());
    EXPECT_EQ(display.statuses.back(), "Время: " + std::to_string(sim.SimTime - 1));
    statusesBefore = display.statuses.size();
    if (turn == 2) sim.Paused = true;
    if (turn == 4) sim.Paused = false;
    if (turn == 5) sim.StopRequested = true;
  };
  loop.run(sim, pump, hooks);
  ASSERT_EQ(times.size(), 5U);
  EXPECT_GT(times[0], 1);  // many units in one turn
  EXPECT_GT(times[1], times[0]);
  EXPECT_EQ(times[2], times[1]);  // paused: no units
  EXPECT_EQ(times[3], times[1]);
  EXPECT_GT(times[4], times[3]);
  EXPECT_EQ(pump.waits, 0);
  EXPECT_EQ(hooks.plots, 5);  // once per turn, also while paused
  // The indicator's picture follows once per turn at most, with the level it ends on.
  EXPECT_LE(display.indicators.size(), 3U);
  ASSERT_FALSE(display.indicators.empty());
  EXPECT_EQ(display.indicators.back().second, s.element(ind).State);
}

// The clock stops at its last value instead of wrapping below zero, and the run ends there.
TEST(RunLoop, RunEndsWhenTheClockReachesItsLastValue) {
  for (const int scale : {0, 1}) {
    SCOPED_TRACE(scale);
    Schematic s;
    Simulation sim{s};
    const int gen = addGenerator(s, "Генератор1", 2, 3);
    addScope(s, "Осциллограф1");
    s.ScopeCount = 1;
    addNet(s, {{gen, 0}, {s.ElementCount, 0}});
    struct EndHooks : BatchHooks {
      int atEnd = 0;
      void clockAtEnd() override { ++atEnd; }
    } hooks;
    hooks.scale = scale;
    TurnPump pump;
    RunLoop loop;
    std::vector<std::int32_t> times;
    pump.onTurn = [&](int turn) {
      times.push_back(sim.SimTime);
      if (turn == 1) sim.SimTime = RunLoop::kEndOfTime - 3;
      if (turn == 50) sim.StopRequested = true;  // only if the loop did not stop
    };
    loop.run(sim, pump, hooks);
    EXPECT_EQ(sim.SimTime, RunLoop::kEndOfTime);
    EXPECT_EQ(hooks.atEnd, 1);
    EXPECT_LT(times.size(), 50U);
    for (std::int32_t t : times) EXPECT_GE(t, 0);
    const TraceHistory& trace = s.element(s.ElementCount).Trace;
    ASSERT_FALSE(trace.empty());
    EXPECT_LT(trace.back(), RunLoop::kEndOfTime);
    EXPECT_GE(trace.back(), RunLoop::kEndOfTime - 3);
  }
}

TEST(RunLoop, ScriptErrorInABatchEndsTheRunIdleShowingTheTimeItStopped) {
  Schematic s;
  Simulation sim{s};
  RecordingDisplay display;
  sim.setDisplay(&display);
  const int c = addChip(s, "D3", "01", "01", "Y=~1", 1, 1);
  s.element(c).Script->clear();
  BatchHooks hooks;
  hooks.scale = 0;
  TurnPump pump;
  RunLoop loop;
  sim.StopRequested = true;  // a run clears it
  EXPECT_THROW(loop.run(sim, pump, hooks), SimError);
  EXPECT_FALSE(loop.running());
  EXPECT_EQ(hooks.ended, 1);
  EXPECT_EQ(pump.turns, 0);
  EXPECT_EQ(display.statuses, std::vector<std::string>{"Время: 0"});
}

TEST(RunLoop, TimeScaleOneOrMoreKeepsOneUnitPerWaitWithAClock) {
  Schematic s;
  Simulation sim{s};
  addSwitch(s, "Переключатель1");
  BatchHooks hooks;
  hooks.scale = 1;
  ScriptedPump pump;
  RunLoop loop;
  pump.onTurn = [&](int turn) {
    if (turn == 4) sim.StopRequested = true;
  };
  loop.run(sim, pump, hooks);
  EXPECT_EQ(sim.SimTime, 4);
  EXPECT_EQ(pump.waits, (std::vector<int>{1, 1, 1, 1}));
}

TEST(RunUnits, AdvancesTwoStepsPerUnit) {
  Schematic s;
  Simulation sim{s};
  RecordingDisplay display;
  sim.setDisplay(&display);
  sim.SimReset();
  runUnits(sim, 3);
  EXPECT_EQ(sim.SimTime, 3);
  EXPECT_EQ(display.statuses, (std::vector<std::string>{"Время: 0", "Время: 0", "Время: 1",
                                                        "Время: 1", "Время: 2", "Время: 2"}));
}

}  // namespace
}  // namespace korvex
