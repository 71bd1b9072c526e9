#include "sim/run_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "sim/reference_twins.h"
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
    // Turn numbers start at 1. The callback runs inside the wait, before the turn's time unit, so
    // a pause set here already holds back that unit.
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
  // Cleared by the run as well: the clock reads 1 in turn 2, which a run that stayed paused could
  // not reach.
  sim.Paused = true;
  std::vector<int> times;
  pump.onTurn = [&](int turn) {
    times.push_back(sim.SimTime);
    // Turn 3 sees time 2 and its own unit is held back, so turns 3, 4 and 5 record 2. Turn 5 lifts
    // the pause before its unit, and turn 6 records 3.
    if (turn == 3) sim.Paused = true;
    if (turn == 5) sim.Paused = false;
    if (turn == 6) hooks.scale = 0;
    // The stop takes effect after the turn's unit: turn 8 begins at time 5 and the run ends at 6.
    if (turn == 8) sim.StopRequested = true;
    EXPECT_TRUE(loop.running());
  };
  loop.run(sim, pump, hooks);
  EXPECT_EQ(times, (std::vector<int>{0, 1, 2, 2, 2, 3, 4, 5}));
  EXPECT_EQ(sim.SimTime, 6);
  EXPECT_EQ(pump.waits, (std::vector<int>{100, 100, 100, 100, 100, 100, 0, 0}));
  // Eight turns, each with one waitDispatching and one dispatchOnce.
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
  // A chip without a script line makes its first step throw.
  s.element(c).Script->clear();
  ScriptedPump pump;
  Hooks hooks;
  RunLoop loop;
  EXPECT_THROW(loop.run(sim, pump, hooks), SimError);
  EXPECT_FALSE(loop.running());
  EXPECT_EQ(hooks.ended, 1);
  // The wait comes before the unit, so one is recorded although no unit completes.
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
  // Time passes through reads alone, 700 microseconds each, so the length of a batch does not
  // depend on the speed of the machine.
  std::int64_t microseconds() override { return now += step; }
};

// Supplying a clock is what lets scale 0 run batches; with plain Hooks the same scale gives one
// unit per wait of 0.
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
    // The count moves as the callback's argument is made, so turns are counted while a callback is
    // set, starting at 1.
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
    // SimTime has already ticked past the last step, hence the minus one.
    EXPECT_EQ(display.statuses.back(), "Время: " + std::to_string(sim.SimTime - 1));
    statusesBefore = display.statuses.size();
    // The flags change after the checks above, so turns 3 and 4 are the paused ones: turn 4 still
    // checks as paused and then lifts it for turn 5.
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
  // Turns 1, 2 and 5 make units, which is where the limit of three pictures comes from.
  ASSERT_FALSE(display.indicators.empty());
  EXPECT_EQ(display.indicators.back().second, s.element(ind).State);
}

// Slow generators into chains of inverters and NANDs, watched by oscilloscopes and an
// indicator: long quiet stretches between bursts of changes.
void buildQuietCircuit(Schematic& s) {
  for (int c = 0; c < 3; ++c) {
    const std::string n = std::to_string(c + 1);
    const int gen = addGenerator(s, "Генератор" + n, 300 + 170 * c, 450 - 60 * c);
    TConn prev{gen, c % 2};
    for (int k = 0; k < 12; ++k) {
      const bool nand = k % 4 == 3;
      const int g =
          nand ? addChip(s, "D" + n + std::to_string(k), "0101", "001", "Y=~1+~2", 5 + k % 3, 4 + c)
               : addChip(s, "D" + n + std::to_string(k), "01", "01", "Y=~1", 3 + c, 2 + k % 5);
      addNet(s, nand ? TConns{prev, {g, 0}, {g, 1}} : TConns{prev, {g, 0}});
      prev = {g, nand ? 2 : 1};
    }
    const int osc = addScope(s, "Осциллограф" + n);
    s.ScopeSlots[static_cast<std::size_t>(c + 1)] = osc;
    s.NetList.back().push_back({osc, 0});
  }
  s.ScopeCount = 3;
  const int sw = addSwitch(s, "Переключатель1");
  const int ind = addIndicator(s, "Индикатор1");
  addNet(s, {{sw, 0}, {ind, 0}});
}

// At time scale 0 the batches jump over the quiet units, and what every turn leaves (levels,
// pins, the oscilloscopes' traces, the indicators) is what stepping unit by unit gives.
TEST(RunLoop, TimeScaleZeroJumpsOverQuietUnitsAsSteppingWouldGo) {
  std::mt19937 rng(5);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::unique_ptr<Twins> w =
        round == 0 ? std::make_unique<Twins>(buildQuietCircuit)
                   : std::make_unique<Twins>(static_cast<std::uint32_t>(rng()), round % 2 == 0);
    RecordingDisplay display;
    w->sim.setDisplay(&display);
    BatchHooks hooks;
    hooks.scale = 0;
    TurnPump pump;
    RunLoop loop;
    pump.onTurn = [&](int turn) {
      ASSERT_GE(w->sim.SimTime, w->now);
      w->referenceUnits(w->sim.SimTime - w->now);
      expectSame(*w->fast, *w->slow, w->sim.NetLevels, w->levels, "turn " + std::to_string(turn));
      if (::testing::Test::HasFatalFailure()) w->sim.StopRequested = true;
      // A switch toggled between two turns, as a double-click does.
      if (turn % 5 == 0) {
        for (int e = 1; e <= w->fast->ElementCount; ++e) w->toggle(e);
      }
      if (turn == 40) w->sim.StopRequested = true;
    };
    loop.run(w->sim, pump, hooks);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(pump.turns, 40);
    EXPECT_GT(loop.unitsJumped(), 0);
    if (round == 0) {
      // Most of the time nothing can change.
      EXPECT_GT(loop.unitsJumped(), w->sim.SimTime / 2);
      EXPECT_GT(w->fast->element(w->fast->ScopeSlots[3]).Trace.size(), 4U);
    }
  }
}

// With nothing ever due a batch would reach the end of time at once: it stops at its
// number of units and waits out the rest of its time, dispatching events.
TEST(RunLoop, TimeScaleZeroOnAnIdleCircuitGoesOnAtABoundedRate) {
  Schematic s;
  Simulation sim{s};
  addNet(s, {{addSwitch(s, "Переключатель1"), 0}, {addIndicator(s, "Индикатор1"), 0}});
  BatchHooks hooks;
  hooks.scale = 0;
  hooks.clock.step = 1;
  TurnPump pump;
  RunLoop loop;
  pump.onTurn = [&](int turn) {
    EXPECT_EQ(sim.SimTime, turn * RunLoop::kBatchUnits);
    if (turn == 3) s.element(1).State = true;
    if (turn == 5) sim.StopRequested = true;
  };
  loop.run(sim, pump, hooks);
  EXPECT_EQ(pump.waits, 5);
  EXPECT_TRUE(s.element(2).State);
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
  // A batch shows one status for all its steps; when a step throws, that status still comes out,
  // once, before the error leaves the loop.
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
    // The unit of the stopping turn is still made, so four turns give time 4.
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
  // Both steps of a unit run at the same SimTime and the tick follows them, so each time shows
  // twice.
  EXPECT_EQ(display.statuses, (std::vector<std::string>{"Время: 0", "Время: 0", "Время: 1",
                                                        "Время: 1", "Время: 2", "Время: 2"}));
}

}  // namespace
}  // namespace korvex
