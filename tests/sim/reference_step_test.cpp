// The step checked against a plain transcription of the rules on random circuits.
#include "sim/reference_step.h"

#include <gtest/gtest.h>

#include <algorithm>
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
      w.step(step);
      expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels,
                 "round " + std::to_string(round) + " step " + std::to_string(step));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

class CountingObserver : public StepObserver {
 public:
  std::int64_t steps = 0;
  void stepMade(std::int32_t, int, std::span<const std::uint32_t>,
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

// A run of `units`, headless or in desktop batches of random size, against as many units of
// the rules.
void expectRunAsTheRules(Twins& w, std::mt19937& rng, std::int64_t units,
                         const std::string& where) {
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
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
  ASSERT_EQ(done, units) << where;
  w.referenceUnits(units);
  ASSERT_EQ(w.sim.SimTime, w.now) << where;
  expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels, where);
}

// What may come between two runs, as the desktop makes it between two turns: one of
// `draws` equally likely, the first few an edit and the rest none. Nets are removed only where
// `removesNets`; periods and delays (TimeLH, TimeHL) go up to lowMax and highMax.
struct EditDraws {
  int draws;
  bool removesNets;
  int lowMax, highMax;
};
void editAtRandom(Twins& w, std::mt19937& rng, const EditDraws& e) {
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int kind = uni(0, e.draws - 1);
  if (!e.removesNets && kind >= 2) ++kind;
  switch (kind) {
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
      // The clock set, at times before 0 too, so that runs go through the clock's 0.
      w.now = static_cast<std::int32_t>(uni(-60, 50));
      break;
    case 4:
      w.setPeriods(uni(1, w.fast->ElementCount), uni(0, e.lowMax), uni(1, e.highMax));
      break;
    default:
      break;
  }
}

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
      editAtRandom(w, rng, {10, true, 9, 60});
      // The display and the observer take the step another way than the bare run.
      w.sim.setDisplay(uni(0, 3) == 0 ? &display : nullptr);
      w.sim.setObserver(uni(0, 3) == 0 ? &observer : nullptr);
      const std::int64_t units = uni(0, 3) == 0 ? uni(0, 5) : uni(1, 1500);
      expectRunAsTheRules(w, rng, units,
                          "round " + std::to_string(round) + " run " + std::to_string(run));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// What an observer is told after a step: the nets whose level it changed and the indicators
// and oscilloscopes that took a new level, each in ascending order; and the levels and the
// clock it reads.
struct Report {
  std::int32_t time;
  std::int32_t clock;
  int stepOfUnit;
  std::vector<std::uint32_t> nets;
  std::vector<std::int32_t> elements;
  std::vector<std::uint8_t> levels;  // of those nets
  bool operator==(const Report&) const = default;
};

class RecordingObserver : public StepObserver {
 public:
  explicit RecordingObserver(const Simulation& sim) : sim_(sim) {}
  std::vector<Report> reports;
  void stepMade(std::int32_t t, int stepOfUnit, std::span<const std::uint32_t> nets,
                const std::vector<std::int32_t>& elements) override {
    Report r{t, sim_.SimTime, stepOfUnit, {nets.begin(), nets.end()}, elements, {}};
    std::sort(r.nets.begin(), r.nets.end());
    for (std::uint32_t n : r.nets) r.levels.push_back(sim_.NetLevels[n]);
    reports.push_back(std::move(r));
  }

 private:
  const Simulation& sim_;
};

// A run of `units` that jumps over quiet units, with the observer's reports against what each
// step of the rules changed, and the state after it.
void expectToldAsTheRules(Twins& w, RecordingObserver& observer, std::int64_t units,
                          const std::string& where) {
  observer.reports.clear();
  w.sim.SimTime = w.now;
  ASSERT_EQ(w.sim.runUnits(units), units) << where;
  std::vector<Report> expected;
  for (std::int64_t u = 0; u < units; ++u) {
    for (int step = 0; step < 2; ++step) {
      const std::vector<std::uint8_t> before = w.levels;
      std::vector<bool> shown;
      for (int e = 1; e <= w.slow->ElementCount; ++e) shown.push_back(w.slow->element(e).State);
      referenceStep(*w.slow, w.levels, w.now);
      Report r{w.now, w.now, step, {}, {}, {}};
      for (std::size_t n = 0; n < w.levels.size(); ++n) {
        if (n < before.size() && w.levels[n] != before[n]) {
          r.nets.push_back(static_cast<std::uint32_t>(n));
          r.levels.push_back(w.levels[n]);
        }
      }
      for (int e = 1; e <= w.slow->ElementCount; ++e) {
        if (w.slow->element(e).State != shown[static_cast<std::size_t>(e - 1)])
          r.elements.push_back(e);
      }
      if (!r.nets.empty() || !r.elements.empty()) expected.push_back(r);
    }
    ++w.now;
  }
  ASSERT_EQ(observer.reports.size(), expected.size()) << where;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    ASSERT_TRUE(observer.reports[k] == expected[k])
        << where << " report " << k << " at " << expected[k].time << "." << expected[k].stepOfUnit;
  }
  expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels, where);
}

// The reports of runs that jump over quiet units, against what each step of the rules changed;
// the VCD dump and the timeline are written from them.
TEST_P(StepMatchesReference, AnObserverIsToldOfEveryChangeAtItsStep) {
  std::mt19937 rng(91);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 30; ++round) {
    Twins w(rng(), GetParam());
    RecordingObserver observer(w.sim);
    w.sim.setObserver(&observer);
    for (int run = 0; run < 20; ++run) {
      if (uni(0, 2) == 0) w.toggle(uni(1, w.fast->ElementCount));
      const std::int64_t units = uni(1, 800);
      expectToldAsTheRules(w, observer, units,
                           "round " + std::to_string(round) + " run " + std::to_string(run));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// At the clock's 0 every chip with nothing pending takes its next level and does not look at
// its inputs: runs that start before it and end at it, after it or far beyond, on a ring that
// always has a change under way.
TEST(StepMatchesReferenceAtZero, RunsThroughTheClocksZero) {
  const auto ring = [](Schematic& s) {
    const int a = addChip(s, "D1", "1", "1", "Y=~1", 2, 3);
    const int b = addChip(s, "D2", "1", "1", "Y=~1", 3, 2);
    const int c = addChip(s, "D3", "1", "1", "Y=~1", 2, 2);
    const int lamp = addIndicator(s, "Индикатор1");
    addNet(s, {{a, 1}, {b, 0}});
    addNet(s, {{b, 1}, {c, 0}});
    addNet(s, {{c, 1}, {a, 0}, {lamp, 0}});
  };
  for (const std::int32_t start : {-40, -13, -8, -5, -2, -1}) {
    for (const std::int64_t units : {1, 2, 13, 40, 41, 300}) {
      Twins w(ring);
      w.now = start;
      w.sim.SimTime = start;
      ASSERT_EQ(w.sim.runUnits(units), units);
      w.referenceUnits(units);
      ASSERT_EQ(w.sim.SimTime, w.now);
      expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels,
                 "from " + std::to_string(start) + " for " + std::to_string(units));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// A change scheduled for the time 0 looks like none pending, yet the output takes it when the
// clock reads 0, whatever its function says then: a switch pulsed for one step into an
// inverter whose fall is due at 0, stepped one step at a time.
TEST(StepMatchesReferenceAtZero, AChangeDueAtZeroTakesEffectThere) {
  int sw = 0;
  const auto pulse = [&](Schematic& s) {
    sw = addSwitch(s, "Переключатель1");
    const int inv = addChip(s, "D1", "1", "1", "Y=~1", 5, 4);
    const int lamp = addIndicator(s, "Индикатор1");
    addNet(s, {{sw, 0}, {inv, 0}});
    addNet(s, {{inv, 1}, {lamp, 0}});
  };
  for (int at = 4; at < 20; ++at) {
    Twins w(pulse);
    w.now = -10;
    for (int step = 0; step < 40; ++step) {
      if (step == at || step == at + 1) w.toggle(sw);
      w.step(step);
      expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels,
                 "pulse at step " + std::to_string(at) + ", step " + std::to_string(step));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// An output into two inputs of one chip changes both in one step: a chip turned between the
// two would see a level its inputs never have together. An exclusive OR of one net is always
// low, and must never have a change pending.
TEST(StepMatchesReferenceOnFans, OneNetIntoTwoInputsOfAChip) {
  const struct {
    const char* name;
    const char* function;
    bool otherChip;  // the net also feeds a chip of its own
  } kCases[] = {
      {"xor of one net", "Y=1^2", false},
      {"xor of one net, and an inverter", "Y=1^2", true},
      {"xnor of one net, and an inverter", "Y=~(1^2)", true},
  };
  for (const auto& c : kCases) {
    const auto fan = [&](Schematic& s) {
      const int gen = addGenerator(s, "Генератор1", 30, 45);
      const int inv = addChip(s, "D1", "1", "1", "Y=~1", 3, 4);
      const int gate = addChip(s, "D2", "11", "1", c.function, 2, 5);
      const int lamp = addIndicator(s, "Индикатор1");
      TConns net{{inv, 1}, {gate, 0}, {gate, 1}};
      if (c.otherChip) {
        const int other = addChip(s, "D3", "1", "1", "Y=~1", 6, 2);
        net.push_back({other, 0});
      }
      addNet(s, {{gen, 0}, {inv, 0}});
      addNet(s, net);
      addNet(s, {{gate, 2}, {lamp, 0}});
    };
    for (const std::int64_t units : {20, 77, 400}) {
      Twins w(fan);
      ASSERT_EQ(w.sim.runUnits(units), units);
      w.referenceUnits(units);
      expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels,
                 std::string(c.name) + " for " + std::to_string(units));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// A generator's short pulses through an inverter D1 whose one net feeds D2 of each kind: D1 mostly
// fires alone in its unit, whose second step then turns D2 as soon as its input changes. Run with
// and without an observer, which is told of D1's net in the unit's first step.
TEST(StepMatchesReferenceOnFans, OneNetIntoAChipOfEachKind) {
  const struct {
    const char* name;
    const char* inputs;
    const char* outputs;
    const char* function;
    int lh, hl;
    int input;     // D2's input on D1's net
    bool selfFed;  // D1's own output on its input 2
    bool lamp;     // a lamp on D1's net too
  } kCases[] = {
      {"a buffer slower than the pulses, which hold it lazy", "1", "1", "Y=1", 10, 10, 0, false,
       false},
      {"a chip of two outputs", "1", "11", "Y=~1", 4, 6, 0, false, false},
      {"a chip reading input 8", "11111111", "1", "Y=~8", 5, 3, 7, false, false},
      {"a chip of no delay", "1", "1", "Y=~1", 0, 0, 0, false, false},
      {"a chip of one unit's delay", "1", "1", "Y=1", 1, 1, 0, false, false},
      {"D1 fed by its own output as well", "1", "1", "Y=~1", 4, 4, 0, true, false},
      {"a lamp on D1's net as well", "1", "1", "Y=~1", 4, 4, 0, false, true},
  };
  for (const auto& c : kCases) {
    const auto fan = [&](Schematic& s) {
      const int gen = addGenerator(s, "Генератор1", 3, 17);
      const int d1 = addChip(s, "D1", "11", "1", c.selfFed ? "Y=~1&~2" : "Y=~1", 2, 3);
      const int d2 = addChip(s, "D2", c.inputs, c.outputs, c.function, c.lh, c.hl);
      const int out = addIndicator(s, "Индикатор1");
      TConns net{{d1, 2}, {d2, c.input}};
      if (c.selfFed) net.push_back({d1, 1});
      if (c.lamp) net.push_back({addIndicator(s, "Индикатор2"), 0});
      addNet(s, {{gen, 0}, {d1, 0}});
      addNet(s, net);
      addNet(s, {{d2, static_cast<std::int32_t>(std::string(c.inputs).size())}, {out, 0}});
    };
    for (const bool watched : {false, true}) {
      Twins w(fan);
      RecordingObserver observer(w.sim);
      if (watched) w.sim.setObserver(&observer);
      for (const std::int64_t units : {20, 77, 400}) {
        const std::string where = std::string(c.name) + (watched ? ", watched" : "") + ", " +
                                  std::to_string(units) + " units";
        if (watched) {
          expectToldAsTheRules(w, observer, units, where);
        } else {
          w.sim.SimTime = w.now;
          ASSERT_EQ(w.sim.runUnits(units), units);
          w.referenceUnits(units);
          expectSame(*w.fast, *w.slow, w.sim.NetLevels, w.levels, where);
        }
        if (::testing::Test::HasFatalFailure()) return;
      }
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
  for (int step = 0; step < 120; ++step) w.step(step);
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

// Quiet circuits: mostly one-input inverters and buffers of delays 2 to 20 under slow
// generators, so that a unit mostly holds one change; some nets into two inputs of one chip,
// chips of two outputs, probes on nets, delays of 0 and 1, nets of two drivers, rare loops.
void buildQuietCircuit(Schematic& s, std::mt19937& rng, int chipCount = 0) {
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<TConn> sources;
  for (int g = chipCount > 0 ? chipCount / 100 + 1 : uni(1, 4); g > 0; --g) {
    const int e =
        addGenerator(s, "Генератор" + std::to_string(g), uni(0, 5) == 0 ? uni(0, 4) : uni(5, 90),
                     uni(0, 5) == 0 ? uni(1, 4) : uni(5, 90));
    sources.push_back({e, 0});
    if (uni(0, 2) == 0) sources.push_back({e, 1});
  }
  for (int k = uni(0, 2); k > 0; --k)
    sources.push_back({addSwitch(s, "Переключатель" + std::to_string(k)), 0});
  std::vector<TConns> nets;  // a source's net, the source first
  std::vector<int> netOf;    // by source
  auto feed = [&](std::size_t src, TConn in) {
    while (netOf.size() <= src) netOf.push_back(-1);
    if (netOf[src] < 0) {
      netOf[src] = static_cast<int>(nets.size());
      nets.push_back({sources[src]});
    }
    nets[static_cast<std::size_t>(netOf[src])].push_back(in);
  };
  auto delay = [&] { return uni(0, 9) == 0 ? uni(0, 1) : uni(2, 20); };
  const int chips = chipCount > 0 ? chipCount : uni(8, 80);
  std::vector<int> loopInputs;
  for (int i = 0; i < chips; ++i) {
    const std::string name = "D" + std::to_string(i);
    const int kind = uni(0, 19);
    const auto pickSource = [&] {
      return static_cast<std::size_t>(uni(std::max(0, static_cast<int>(sources.size()) - 12),
                                          static_cast<int>(sources.size()) - 1));
    };
    if (kind < 14) {  // an inverter or a buffer
      const int c = addChip(s, name, "1", "1", uni(0, 1) == 0 ? "Y=~1" : "Y=1", delay(), delay());
      if (uni(0, 30) == 0) {
        loopInputs.push_back(c);
      } else {
        feed(pickSource(), {c, 0});
      }
      sources.push_back({c, 1});
    } else if (kind < 17) {  // one net into both inputs, or two nets
      static const char* kF[] = {"Y=1^2", "Y=1&2", "Y=~(1^2)", "Y=1+2", "Y=~1&2"};
      const int c = addChip(s, name, "11", "1", kF[uni(0, 4)], delay(), delay());
      const std::size_t a = pickSource();
      feed(a, {c, 0});
      feed(uni(0, 1) == 0 ? a : pickSource(), {c, 1});
      sources.push_back({c, 2});
    } else if (kind < 19) {  // two outputs
      const int c = addChip(s, name, "1", "11", uni(0, 1) == 0 ? "Y=~1" : "Y=1", delay(), delay());
      feed(pickSource(), {c, 0});
      sources.push_back({c, 1});
      sources.push_back({c, 2});
    } else {  // reading input 8
      const int c = addChip(s, name, "11111111", "1", "Y=~8", delay(), delay());
      feed(pickSource(), {c, 7});
      sources.push_back({c, 8});
    }
  }
  // The few loops: fed by a later output.
  for (int c : loopInputs)
    feed(static_cast<std::size_t>(uni(0, static_cast<int>(sources.size()) - 1)), {c, 0});
  for (TConns& net : nets) {
    const int r = uni(0, 9);
    if (r == 0) net.push_back({addIndicator(s, "Индикатор" + std::to_string(s.ElementCount)), 0});
    if (r == 1) net.push_back({addScope(s, "Осциллограф" + std::to_string(s.ElementCount)), 0});
    if (r == 2 && sources.size() > 1) {
      // A second driver, before or after the first.
      const TConn other =
          sources[static_cast<std::size_t>(uni(0, static_cast<int>(sources.size()) - 1))];
      if (uni(0, 1) == 0) {
        net.push_back(other);
      } else {
        net.insert(net.begin(), other);
      }
    }
    if (uni(0, 4) == 0) std::shuffle(net.begin(), net.end(), rng);
    addNet(s, net);
  }
}

struct QuietTwins : Twins {
  explicit QuietTwins(std::uint32_t seed)
      : Twins([seed](Schematic& s) {
          std::mt19937 rng(seed);
          buildQuietCircuit(s, rng);
        }) {}
};

class QuietMatchesReference : public ::testing::TestWithParam<bool> {};

// Quiet circuits, where most units that change anything change one chip, in runs that jump
// over quiet units, watched or not, with edits between runs.
TEST_P(QuietMatchesReference, RunsThatJumpOverQuietUnits) {
  const bool watched = GetParam();
  std::mt19937 rng(6262);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 30; ++round) {
    QuietTwins w(rng());
    RecordingObserver observer(w.sim);
    RecordingDisplay display;
    for (int run = 0; run < 25; ++run) {
      editAtRandom(w, rng, {12, false, 20, 90});
      const std::string where = "round " + std::to_string(round) + " run " + std::to_string(run);
      const std::int64_t units = uni(0, 3) == 0 ? uni(0, 5) : uni(1, 1500);
      w.sim.setDisplay(uni(0, 3) == 0 ? &display : nullptr);
      if (watched) {
        w.sim.setObserver(&observer);
        expectToldAsTheRules(w, observer, units, where);
      } else {
        w.sim.setObserver(nullptr);
        expectRunAsTheRules(w, rng, units, where);
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Watched, QuietMatchesReference, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Observed") : std::string("Bare");
                         });

// Each test runs twice: with false the scripts come from the fixed list alone, with true some of
// them are generated.
INSTANTIATE_TEST_SUITE_P(Functions, StepMatchesReference, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("RandomFunctions")
                                             : std::string("TheEightStrings");
                         });

}  // namespace
}  // namespace korvex
