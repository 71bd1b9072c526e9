#include "sim/simulation.h"

#include <gtest/gtest.h>

#include "sim/sim_fixture.h"

namespace korvex {
namespace {

using namespace korvex::testing;

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { sim.setDisplay(&display); }
  // First step of the current time unit only.
  void firstStep() { sim.SimStep(); }
  // Completes a time unit whose first step was made.
  void secondStepAndTick() {
    // SimStep leaves SimTime alone, so the tick has to be made here for the unit to match
    // advance().
    sim.SimStep();
    ++sim.SimTime;
  }
  Schematic s;
  Simulation sim{s};
  RecordingDisplay display;
};

TEST_F(SimTest, InverterRisesAfterItsDelayAndFallsAfterTheOther) {
  const int sw = addSwitch(s, "Переключатель1");
  const int inv = addChip(s, "D1", "01", "01", "Y=~1", 3, 5);
  const int ind = addIndicator(s, "Индикатор1");
  addNet(s, {{sw, 0}, {inv, 0}});
  addNet(s, {{inv, 1}, {ind, 0}});
  sim.SimReset();
  TPin& out = s.element(inv).Pins[1];

  sim.advance();  // time unit 0: the first output takes NextValue by rule 1
  firstStep();    // time unit 1 schedules the rise for 4
  // Seen in unit 1 with a rise delay of 3: 1 + 3.
  EXPECT_EQ(out.ChangeTime, 4);
  EXPECT_TRUE(out.NextValue);
  EXPECT_FALSE(out.Value);
  secondStepAndTick();
  sim.advance();
  sim.advance();
  EXPECT_FALSE(out.Value);
  firstStep();  // first step of time unit 4
  EXPECT_TRUE(out.Value);
  // Zero means that no change is pending.
  EXPECT_EQ(out.ChangeTime, 0);
  secondStepAndTick();
  EXPECT_TRUE(s.element(ind).State);  // the indicator saw it in the second step

  s.element(sw).State = true;
  firstStep();  // the switch drives its net high
  // The inverter still read the old low level in this step, so nothing is scheduled yet.
  EXPECT_EQ(out.ChangeTime, 0);
  secondStepAndTick();  // the inverter sees the high input in time unit 5
  EXPECT_EQ(out.ChangeTime, 5 + 5);
  EXPECT_FALSE(out.NextValue);
  // Units 6 to 9 pass with the output still high; the fall comes in the first step of unit 10.
  for (int t = 6; t < 10; ++t) sim.advance();
  EXPECT_TRUE(out.Value);
  firstStep();
  EXPECT_FALSE(out.Value);
}

TEST_F(SimTest, PulseShorterThanTheDelayLeavesTheOutputAlone) {
  const int inv = addChip(s, "D1", "01", "01", "Y=~1", 3, 5);
  const int ind = addIndicator(s, "Индикатор1");
  addNet(s, {{inv, 0}, {ind, 0}});  // no output drives this net: the test sets its level
  sim.SimReset();
  TPin& out = s.element(inv).Pins[1];
  sim.advance();
  sim.advance();  // time unit 1 scheduled the rise for 4
  ASSERT_EQ(out.ChangeTime, 4);
  // Without an output on the net, steps leave this level as the test set it.
  sim.NetLevels[0] = 1;  // the input returns to where the output already agrees
  sim.advance();         // unit 2: the pending change is replaced by a no-change
  EXPECT_EQ(out.ChangeTime, 2 + 5);
  EXPECT_FALSE(out.NextValue);
  // The range covers unit 4, where the dropped rise would have come, and unit 7, where the change
  // to the same value falls due.
  for (int t = 3; t < 12; ++t) {
    sim.advance();
    EXPECT_FALSE(out.Value) << t;
  }
}

TEST_F(SimTest, GeneratorPhasesAndInverseOutput) {
  const int gen = addGenerator(s, "Генератор1", 100, 100);
  sim.SimReset();
  const TElement& g = s.element(gen);
  for (int t = 0; t < 450; ++t) {
    sim.advance();
    // A generator starts with its high phase: units 0 to 99 are high, 100 to 199 low.
    const bool expectHigh = (t / 100) % 2 == 0;
    ASSERT_EQ(g.Pins[0].Value, expectHigh) << t;
    ASSERT_NE(g.Pins[1].Value, g.Pins[0].Value) << t;
  }
}

TEST_F(SimTest, UnequalGeneratorPhases) {
  const int gen = addGenerator(s, "Генератор1", 30, 70);  // low 30, high 70
  sim.SimReset();
  std::vector<int> changes;
  // Starting from low makes the rise in unit 0 count as the first change.
  bool last = false;
  for (int t = 0; t < 250; ++t) {
    sim.advance();
    if (s.element(gen).Pins[0].Value != last) changes.push_back(t);
    last = s.element(gen).Pins[0].Value;
  }
  // High for 70 units, then low for 30, so the period is 100; the next fall, at 270, lies past the
  // loop.
  EXPECT_EQ(changes, (std::vector<int>{0, 70, 100, 170, 200}));
}

TEST_F(SimTest, SwitchReachesIndicatorInTwoSteps) {
  const int sw = addSwitch(s, "Переключатель1");
  const int ind = addIndicator(s, "Индикатор1");
  addNet(s, {{sw, 0}, {ind, 0}});
  sim.SimReset();
  sim.advance();
  s.Select(s.element(ind));
  s.element(sw).State = true;
  firstStep();
  EXPECT_EQ(sim.NetLevels[0], 1);
  EXPECT_FALSE(s.element(ind).State);
  // Unit 0 has passed without a call as well: the display hears of an indicator when its level
  // changes.
  EXPECT_TRUE(display.indicators.empty());
  sim.SimStep();
  EXPECT_TRUE(s.element(ind).State);
  ASSERT_EQ(display.indicators.size(), 1U);
  EXPECT_EQ(display.indicators[0], (std::pair<std::string, bool>{"Индикатор1", true}));
  EXPECT_FALSE(s.element(ind).Selected);  // the highlight went with the old picture
  EXPECT_EQ(display.statuses.back(), "Время: 1");
}

TEST_F(SimTest, LastOutputOnANetWins) {
  // The two rounds swap which switch is on. With the first on and the last off the net is low, so
  // the levels are not combined by OR.
  for (bool onLast : {false, true}) {
    Schematic t;
    Simulation run{t};
    const int a = addSwitch(t, "Переключатель1");
    const int b = addSwitch(t, "Переключатель2");
    const int ind = addIndicator(t, "Индикатор1");
    addNet(t, {{a, 0}, {ind, 0}, {b, 0}});
    run.SimReset();
    t.element(a).State = !onLast;
    t.element(b).State = onLast;
    run.advance();
    EXPECT_EQ(run.NetLevels[0], onLast ? 1 : 0);
    EXPECT_EQ(t.element(ind).State, onLast);
  }
}

TEST_F(SimTest, ResetRenumbersPinsAndKeepsLevels) {
  const int c = addChip(s, "D1", "", "", "Y=~1", 1, 1);
  TElement& e = s.element(c);
  e.Width = 5;
  e.Pins = {TPin{0, 1}, TPin{0, 3}, TPin{5, 2}};
  e.Pins[2].Value = true;
  e.Pins[2].ChangeTime = 9;
  e.Trace.push_back(1);
  e.Trace.push_back(2);
  e.State = true;
  addNet(s, {{c, 0}, {c, 2}});
  sim.SimTime = 77;
  sim.SimReset();
  EXPECT_EQ(sim.SimTime, 0);
  EXPECT_EQ(sim.NetLevels, std::vector<std::uint8_t>{0});
  EXPECT_TRUE(e.Pins[0].IsInput);
  EXPECT_EQ(e.Pins[0].Number, 1);
  EXPECT_EQ(e.Pins[1].Number, 2);
  EXPECT_FALSE(e.Pins[2].IsInput);
  EXPECT_EQ(e.Pins[2].Number, 1);
  EXPECT_EQ(e.Pins[2].ChangeTime, 0);
  EXPECT_TRUE(e.Pins[2].Value);
  EXPECT_TRUE(e.Trace.empty());
  EXPECT_FALSE(e.State);
}

TEST_F(SimTest, SwitchThatWasOnDrivesLowAfterAReset) {
  const int sw = addSwitch(s, "Переключатель1");
  const int ind = addIndicator(s, "Индикатор1");
  addNet(s, {{sw, 0}, {ind, 0}});
  sim.SimReset();
  s.element(sw).State = true;
  sim.advance();
  EXPECT_TRUE(s.element(ind).State);
  sim.SimReset();
  // The reset cleared the switch's State, so this unit drives the net low even though the pin had
  // been high.
  sim.advance();
  EXPECT_EQ(sim.NetLevels[0], 0);
  EXPECT_FALSE(s.element(ind).State);
}

TEST_F(SimTest, OscilloscopeRecordsEveryChange) {
  const int gen = addGenerator(s, "Генератор1", 3, 2);
  const int osc = addScope(s, "Осциллограф1");
  addNet(s, {{gen, 1}, {osc, 0}});  // the inverse output
  sim.SimReset();
  for (int t = 0; t < 12; ++t) sim.advance();
  // The inverse is high in time units 2..4 and 7..9; the scope sees each change in the
  // second step of the same unit.
  const TraceHistory& trace = s.element(osc).Trace;
  EXPECT_EQ(std::vector<std::int32_t>(trace.begin(), trace.end()),
            (std::vector<std::int32_t>{2, 5, 7, 10}));
}

// A change every unit for ten times what a trace holds, by runs and by single units: the
// trace stays bounded and holds the newest changes, with the count of all of them.
TEST(Simulation, ALongRunKeepsTheNewestChangesOnly) {
  const std::int32_t units = 10 * static_cast<std::int32_t>(TraceHistory::kKept) + 5;
  for (const bool byRuns : {true, false}) {
    SCOPED_TRACE(byRuns);
    Schematic s;
    Simulation sim{s};
    const int gen = addGenerator(s, "Генератор1", 1, 1);
    const int osc = addScope(s, "Осциллограф1");
    addNet(s, {{gen, 0}, {osc, 0}});
    sim.SimReset();
    if (byRuns) {
      sim.runUnits(units);
    } else {
      for (std::int32_t t = 0; t < units; ++t) sim.advance();
    }
    const TraceHistory& trace = s.element(osc).Trace;
    EXPECT_EQ(trace.recorded(), units);
    ASSERT_GE(trace.size(), TraceHistory::kKept);
    EXPECT_LE(trace.size(), 2 * TraceHistory::kKept);
    for (std::size_t k = 0; k < trace.size(); ++k) {
      ASSERT_EQ(trace[k], units - static_cast<std::int32_t>(trace.size() - k)) << k;
    }
  }
}

TEST_F(SimTest, ChipWithoutScriptLineStopsTheStepNamingIt) {
  const int sw = addSwitch(s, "Переключатель1");
  const int chip = addChip(s, "D7.2", "01", "01", "Y=~1", 1, 1);
  const int sw2 = addSwitch(s, "Переключатель2");
  s.element(chip).Script->clear();
  sim.SimReset();
  s.element(sw).State = true;
  s.element(sw2).State = true;
  // Caught by hand instead of with EXPECT_THROW, so that the message can be searched for the
  // chip's name.
  try {
    sim.SimStep();
    FAIL() << "no error";
  } catch (const SimError& e) {
    EXPECT_NE(std::string(e.what()).find("D7.2"), std::string::npos);
  }
  // Elements step in index order and a failed step is not rolled back: what came before the chip
  // keeps its new level.
  EXPECT_TRUE(s.element(sw).Pins[0].Value);    // before it: stepped
  EXPECT_FALSE(s.element(sw2).Pins[0].Value);  // after it: not
}

TEST_F(SimTest, NetsAddedWithoutAResetReadLow) {
  const int sw = addSwitch(s, "Переключатель1");
  const int ind = addIndicator(s, "Индикатор1");
  sim.SimReset();
  addNet(s, {{sw, 0}, {ind, 0}});
  addNet(s, {{ind, 0}, {sw, 0}});
  s.changed();
  s.element(sw).State = true;
  sim.advance();
  // The step itself grew the levels to match the two nets.
  EXPECT_EQ(sim.NetLevels.size(), 2U);
  EXPECT_TRUE(s.element(ind).State);
}

TEST_F(SimTest, ChangeScheduledInThePastNeverHappens) {
  // A rise delay of -1 puts the change one unit before the unit that schedules it, so no later
  // step finds it due.
  const int inv = addChip(s, "D1", "01", "01", "Y=~1", -1, 5);
  sim.SimReset();
  for (int t = 0; t < 10; ++t) sim.advance();
  EXPECT_FALSE(s.element(inv).Pins[1].Value);
}

TEST_F(SimTest, RemovingElementsBetweenStepsKeepsTheStepOnTheRightPins) {
  const int a = addSwitch(s, "Переключатель1");
  const int b = addSwitch(s, "Переключатель2");
  const int ind = addIndicator(s, "Индикатор1");
  addNet(s, {{b, 0}, {ind, 0}});
  sim.SimReset();
  sim.advance();
  s.Select(s.element(a));
  // Indices above the removed element move down by one, in the net's members too: 2 becomes 1 and
  // the indicator goes from 3 to 2. No reset follows, so the next step has to pick this up.
  s.RemoveSelected();
  s.element(1).State = true;  // Переключатель2, now element 1
  sim.advance();
  EXPECT_TRUE(s.element(2).State);
}

}  // namespace
}  // namespace korvex
