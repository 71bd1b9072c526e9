/*
 * Compares two VCD dumps of twin circuits that get the same switch toggles. One writer observes
 * the simulation as it runs; the other is sampled by hand after every reference step. The two
 * texts must be identical.
 */
#include "export/vcd_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "sim/reference_twins.h"

namespace korvex {
namespace {

using namespace korvex::testing;

class VcdWriterTest : public ::testing::TestWithParam<bool> {};

// The dump written as the run goes, from the changes each step reports, against every
// variable compared after every step of the reference.
TEST_P(VcdWriterTest, DumpWrittenAsTheRunGoesMatchesOneSampledEveryStep) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(5150);
  for (int round = 0; round < 40; ++round) {
    Twins w(rng(), GetParam());
    std::ostringstream streamed, sampled;
    {
      VcdWriter writer(w.sim, streamed);
      VcdWriter reference(w.resetOnly, sampled);
      // Both dumps get their opening sample at time 0 before the observer is attached, so they
      // start alike.
      writer.sample(0, true);
      reference.sample(0, true);
      w.sim.setObserver(&writer);
      for (int run = 0; run < 10; ++run) {
        // Toggles come before runs 1, 4 and 7, so changes also start in the middle of a dump.
        if (run % 3 == 1)
          w.toggle(std::uniform_int_distribution<int>(1, w.fast->ElementCount)(rng));
        const std::int64_t units = std::uniform_int_distribution<int>(1, 400)(rng);
        w.sim.runUnits(units);
        for (std::int64_t u = 0; u < units; ++u) {
          // Each unit is two reference steps, sampled 5 apart: unit 3 gives times 30 and 35.
          referenceStep(*w.slow, w.resetOnly.NetLevels, w.now);
          reference.sample(10LL * w.now, false);
          referenceStep(*w.slow, w.resetOnly.NetLevels, w.now);
          reference.sample(10LL * w.now + 5, false);
          ++w.now;
        }
      }
      // Detached while the writer still exists, since the simulation outlives it.
      w.sim.setObserver(nullptr);
    }
    ASSERT_EQ(streamed.str(), sampled.str()) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, VcdWriterTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("RandomFunctions")
                                             : std::string("TheEightStrings");
                         });

}  // namespace
}  // namespace korvex
