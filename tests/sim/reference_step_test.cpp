// The step checked against a plain transcription of the rules on random circuits.
#include "sim/reference_step.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>

#include "sim/reference_twins.h"
#include "sim/run_loop.h"
#include "sim/sim_fixture.h"

namespace korvex {
namespace {

using namespace korvex::testing;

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
      const std::int64_t units = uni(0, 3) == 0 ? uni(0, 5) : uni(1, 1500);
      w.sim.SimTime = w.now;
      std::int64_t done = 0;
      if (uni(0, 2) == 0) {
        PiecesBudget budget(rng, units);
        RunOptions batch;
        batch.skipQuiet = uni(0, 1) == 0;
        batch.showEveryStep = false;
        batch.budget = &budget;
        done = w.sim.runUnits(std::numeric_limits<std::int64_t>::max(), batch);
      } else {
        done = w.sim.runUnits(units);
      }
      ASSERT_EQ(done, units);
      w.referenceUnits(units);
      ASSERT_EQ(w.sim.SimTime, w.now);
      expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels,
                 "round " + std::to_string(round) + " run " + std::to_string(run));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Twenty thousand gates: unit by unit, then runs that jump, each against the rules.
TEST(StepMatchesReferenceAtScale, TwentyThousandGates) {
  constexpr int kGates = 20000;
  Twins w(
      [](Schematic& s) {
        std::mt19937 rng(20000);
        buildLargeRandomCircuit(s, rng, kGates);
      },
      kGates + kGates / 20);
  ASSERT_GE(w.fast->ElementCount, kGates);
  std::mt19937 rng(3);
  for (int step = 0; step < 120; ++step) {
    w.sim.SimStep();
    referenceStep(*w.slow, w.levels, w.now);
    if (step % 2 == 1) w.sim.SimTime = ++w.now;
  }
  expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels, "after stepping");
  for (int run = 0; run < 6; ++run) {
    if (run == 3) {
      for (int e = 1; e <= w.fast->ElementCount; ++e) w.toggle(e);
    }
    const auto units = std::uniform_int_distribution<int>(10, 60)(rng);
    ASSERT_EQ(w.sim.runUnits(units), units);
    w.referenceUnits(units);
    ASSERT_EQ(w.sim.SimTime, w.now);
    expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels, "run " + std::to_string(run));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, StepMatchesReference, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("RandomFunctions")
                                             : std::string("TheEightStrings");
                         });

}  // namespace
}  // namespace korvex
