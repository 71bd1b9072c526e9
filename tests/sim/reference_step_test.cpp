// The step checked against a plain transcription of the rules on random circuits.
#include "sim/reference_step.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <sstream>

#include "sim/run_loop.h"
#include "sim/sim_fixture.h"
#include "sim/vcd_writer.h"

namespace korvex {
namespace {

using namespace korvex::testing;

// A random function in the notation, over inputs 1 to 8 whether the chip has them or not.
std::string randomFunction(std::mt19937& rng, int depth) {
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string operand;
  // At depth 0 the operand is a single digit and the function returns right after it, which ends
  // the recursion; a call with depth 3 goes at most three levels down.
  if (depth == 0 || uni(0, 2) == 0) {
    operand = std::to_string(uni(1, 8));
  } else {
    operand = "(" + randomFunction(rng, depth - 1) + ")";
  }
  // At most one ~ is put before an operand, because the notation refuses ~~.
  if (uni(0, 2) == 0) operand = "~" + operand;
  if (depth == 0 || uni(0, 3) == 0) return operand;
  static const char kOps[] = {'&', '^', '+'};
  // The right part is appended without brackets, so which operator binds first is left to the
  // parser, as in 1+~2&3.
  return operand + kOps[uni(0, 2)] + randomFunction(rng, depth - 1);
}

std::string randomScript(std::mt19937& rng, bool randomFunctions) {
  static const char* kScripts[] = {"Y=~1",    "Y=1+2",     "Y=1&2",     "Y=~1+~2",
                                   "Y=~1&~2", "Y=1+2+3+4", "Y=1&2&3&4", "Y=~1+~2+~3+~4+~5+~6+~7+~8",
                                   "Y=2&1",   "Y=",        "Y=1&2 ",    "Y=(1",
                                   "Y=9"};
  // Indices 0 to 12 pick a fixed script. With random functions the range goes to 17, so 5 draws in
  // 18 make a new one. Some fixed scripts, such as Y=(1 and Y=9, do not parse and count as
  // constant true.
  const int pick = std::uniform_int_distribution<int>(0, randomFunctions ? 17 : 12)(rng);
  if (pick <= 12) return kScripts[pick];
  return "Y=" + randomFunction(rng, 3);
}

void buildRandomCircuit(Schematic& s, std::mt19937& rng, bool randomFunctions) {
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char* kInputs[] = {"01", "0101", "11011", "111101111", "1"};
  static const char* kOutputs[] = {"01", "001", "0101", "1"};
  const int n = uni(5, 40);
  for (int i = 0; i < n; ++i) {
    const std::string name = std::to_string(i);
    switch (uni(0, 7)) {
      case 0:
        addSwitch(s, std::string("Переключатель").append(name));
        break;
      case 1:
        addGenerator(s, std::string("Генератор").append(name), uni(0, 9), uni(1, 40));
        break;
      case 2:
        addScope(s, std::string("Осциллограф").append(name));
        break;
      case 3:
        addIndicator(s, std::string("Индикатор").append(name));
        break;
      default:
        addChip(s, std::string("D").append(name), kInputs[uni(0, 4)], kOutputs[uni(0, 3)],
                randomScript(rng, randomFunctions), uni(-1, 30), uni(0, 30));
    }
  }
  const int nets = uni(1, 50);
  for (int k = 0; k < nets; ++k) {
    TConns net;
    const int members = uni(2, 5);
    for (int m = 0; m < members; ++m) {
      // Members are drawn independently, so a net can hold several outputs, none, or the same pin
      // twice, and a pin can belong to several nets. Elements without pins are passed over, which
      // can leave too few members for a net.
      const int e = uni(1, s.ElementCount);
      const int pins = static_cast<int>(s.element(e).Pins.size());
      if (pins == 0) continue;
      net.push_back({e, uni(0, pins - 1)});
    }
    if (net.size() >= 2) addNet(s, net);
  }
}

void expectSame(const Schematic& a, const Schematic& b, const std::vector<std::uint8_t>& la,
                const std::vector<std::uint8_t>& lb, const std::string& where) {
  // A failed ASSERT leaves only this helper, so callers look at HasFatalFailure afterwards. Levels
  // come first, then the elements in order, so the message names the first one that differs.
  ASSERT_EQ(la, lb) << where;
  for (int i = 1; i <= a.ElementCount; ++i) {
    const TElement& x = a.element(i);
    const TElement& y = b.element(i);
    ASSERT_EQ(x.State, y.State) << "element " << i << " " << where;
    ASSERT_EQ(x.Trace, y.Trace) << "element " << i << " " << where;
    ASSERT_EQ(x.Pins, y.Pins) << "element " << i << " " << where;
  }
}

// The schematic under test and its twin stepped by the reference, edited alike.
struct Twins {
  explicit Twins(std::uint32_t seed, bool randomFunctions) {
    // Two generators with one seed draw the same numbers, so both schematics come out equal
    // without being copied.
    std::mt19937 build1(seed), build2(seed);
    buildRandomCircuit(*fast, build1, randomFunctions);
    buildRandomCircuit(*slow, build2, randomFunctions);
    sim.SimReset();
    resetOnly.SimReset();
    // The reference step has no reset of its own; it starts from the levels SimReset gave the
    // twin.
    levels = resetOnly.NetLevels;
  }
  void toggle(int e) {
    if (fast->element(e).kind() != ElementKind::Switch) return;
    fast->element(e).State = !fast->element(e).State;
    slow->element(e).State = fast->element(e).State;
  }
  void reset() {
    sim.SimReset();
    resetOnly.SimReset();
    levels = resetOnly.NetLevels;
    now = 0;
  }
  void removeFirstNet() {
    if (fast->NetList.size() < 2) return;
    fast->NetList.erase(fast->NetList.begin());
    slow->NetList.erase(slow->NetList.begin());
    fast->changed();
    // Levels are kept by net index, so the front entry has to go from both lists along with the
    // net. Otherwise the old net 1, now net 0, would start from the removed net's level.
    levels.erase(levels.begin());
    sim.NetLevels.erase(sim.NetLevels.begin());
  }
  // As the generator dialog does between two calls; a chip's delays change as when undo
  // brings back an element of other delays.
  void setPeriods(int e, int low, int high) {
    const ElementKind k = fast->element(e).kind();
    if (k != ElementKind::Generator && k != ElementKind::Chip) return;
    // Pins are left as they are, so a change already scheduled keeps its time and only later ones
    // use the new delays.
    fast->element(e).TimeLH = slow->element(e).TimeLH = low;
    fast->element(e).TimeHL = slow->element(e).TimeHL = high;
  }
  void referenceUnits(std::int64_t units) {
    for (std::int64_t u = 0; u < units; ++u) {
      // One unit of time is two steps at the same clock value.
      referenceStep(*slow, levels, now);
      referenceStep(*slow, levels, now);
      ++now;
    }
  }

  // The schematics are declared before the simulations because members are initialised in
  // declaration order and each Simulation is built on one of them.
  std::unique_ptr<Schematic> fast = std::make_unique<Schematic>();
  std::unique_ptr<Schematic> slow = std::make_unique<Schematic>();
  Simulation sim{*fast};
  Simulation resetOnly{*slow};  // its reset is used; its step is not
  std::vector<std::uint8_t> levels;
  std::int32_t now = 0;
};

class StepMatchesReference : public ::testing::TestWithParam<bool> {};

TEST_P(StepMatchesReference, StepByStepWithTogglesResetsAndEdits) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 60; ++round) {
    Twins w(rng(), GetParam());
    for (int step = 0; step < 400; ++step) {
      if (step % 7 == 0) w.toggle(std::uniform_int_distribution<int>(1, w.fast->ElementCount)(rng));
      if (step == 150) w.reset();           // a reset in the middle of a run
      if (step == 250) w.removeFirstNet();  // a net removed without a reset
      if (step == 320) w.now = 0;           // the clock back at 0 without a reset, as after a wrap
      w.sim.SimTime = w.now;
      w.sim.SimStep();
      referenceStep(*w.slow, w.levels, w.now);
      expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels,
                 "round " + std::to_string(round) + " step " + std::to_string(step));
      if (::testing::Test::HasFatalFailure()) return;
      // The clock moves after each odd step, so steps 0 and 1 both run at time 0. It stands at 75
      // when the reset comes at step 150, and at 85 when step 320 puts it back to 0.
      if (step % 2 == 1) ++w.now;
    }
  }
}

class CountingObserver : public StepObserver {
 public:
  std::int64_t steps = 0;
  void stepMade(std::int32_t, int, const std::vector<std::uint32_t>&,
                const std::vector<std::int32_t>&) override {
    ++steps;
  }
};

// Stops a run after a fixed number of units, in pieces of random size.
class PiecesBudget : public UnitBudget {
 public:
  PiecesBudget(std::mt19937& rng, std::int64_t total) : rng_(rng), total_(total) {}
  std::int64_t moreUnits(std::int64_t done) override {
    if (done >= total_) return 0;
    // The piece is cut to what remains, so the run ends at exactly total_ units: with 350 in all
    // and a first piece of 300, the next is at most 50.
    return std::min<std::int64_t>(total_ - done,
                                  std::uniform_int_distribution<std::int64_t>(1, 300)(rng_));
  }

 private:
  std::mt19937& rng_;
  std::int64_t total_;
};

// Headless runs of random length, which jump over quiet units, and desktop batches; the
// edits come between two runs, as the desktop makes them between two turns.
TEST_P(StepMatchesReference, RunsThatJumpOverQuietUnits) {
  std::mt19937 rng(77);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 60; ++round) {
    Twins w(rng(), GetParam());
    RecordingDisplay display;
    CountingObserver observer;
    for (int run = 0; run < 40; ++run) {
      switch (uni(0, 9)) {
        case 0:
          w.toggle(uni(1, w.fast->ElementCount));
          break;
        case 1:
          w.reset();
          break;
        case 2:
          w.removeFirstNet();
          break;
        case 3:
          w.now = static_cast<std::int32_t>(uni(0, 50));
          break;  // the clock set
        case 4:
          w.setPeriods(uni(1, w.fast->ElementCount), uni(0, 9), uni(1, 60));
          break;
        default:
          break;
      }
      // The display and the observer take the step another way than the bare run.
      w.sim.setDisplay(uni(0, 3) == 0 ? &display : nullptr);
      w.sim.setObserver(uni(0, 3) == 0 ? &observer : nullptr);
      // One run in four is very short and may have no units at all, which must leave the state and
      // the clock as they were.
      const std::int64_t units = uni(0, 3) == 0 ? uni(0, 5) : uni(1, 1500);
      w.sim.SimTime = w.now;
      std::int64_t done = 0;
      if (uni(0, 2) == 0) {
        PiecesBudget budget(rng, units);
        RunOptions batch;
        batch.skipQuiet = uni(0, 1) == 0;
        batch.showEveryStep = false;
        batch.budget = &budget;
        // The unit limit is set out of reach, so the budget alone ends the run.
        done = w.sim.runUnits(std::numeric_limits<std::int64_t>::max(), batch);
      } else {
        done = w.sim.runUnits(units);
      }
      ASSERT_EQ(done, units);
      // The reference walks through every unit and moves w.now on, so a run that jumps over quiet
      // units must end in the same state and at the same SimTime.
      w.referenceUnits(units);
      ASSERT_EQ(w.sim.SimTime, w.now);
      expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels,
                 "round " + std::to_string(round) + " run " + std::to_string(run));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// The dump written as the run goes, from the changes each step reports, against every
// variable compared after every step of the reference.
TEST_P(StepMatchesReference, DumpWrittenAsTheRunGoesMatchesOneSampledEveryStep) {
  std::mt19937 rng(5150);
  for (int round = 0; round < 40; ++round) {
    Twins w(rng(), GetParam());
    std::ostringstream streamed, sampled;
    {
      // The writers live in an inner scope, so they are destroyed before the two texts are
      // compared and while the streams still exist.
      VcdWriter writer(w.sim, streamed);
      VcdWriter reference(w.resetOnly, sampled);
      writer.sample(0, true);
      reference.sample(0, true);
      w.sim.setObserver(&writer);
      for (int run = 0; run < 10; ++run) {
        if (run % 3 == 1)
          w.toggle(std::uniform_int_distribution<int>(1, w.fast->ElementCount)(rng));
        const std::int64_t units = std::uniform_int_distribution<int>(1, 400)(rng);
        w.sim.runUnits(units);
        for (std::int64_t u = 0; u < units; ++u) {
          // The reference writer is built on resetOnly, so the step works directly on that
          // simulation's levels and not on the copy in w.levels.
          referenceStep(*w.slow, w.resetOnly.NetLevels, w.now);
          // The two steps of a unit are stamped 10 * now and 10 * now + 5, so unit 3 gives 30 and
          // 35. The clock may move only after the second sample.
          reference.sample(10LL * w.now, false);
          referenceStep(*w.slow, w.resetOnly.NetLevels, w.now);
          reference.sample(10LL * w.now + 5, false);
          ++w.now;
        }
      }
      // Detached before the closing brace destroys the writer, so the simulation is not left with
      // a pointer to it.
      w.sim.setObserver(nullptr);
    }
    ASSERT_EQ(streamed.str(), sampled.str()) << "round " << round;
  }
}

// Each test runs twice: with false the scripts come from the fixed list alone, with true some of
// them are generated.
INSTANTIATE_TEST_SUITE_P(Functions, StepMatchesReference, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("RandomFunctions")
                                             : std::string("TheEightStrings");
                         });

}  // namespace
}  // namespace korvex
