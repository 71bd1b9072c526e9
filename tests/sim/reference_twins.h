/*
 * Builds random circuits and holds each one twice, so that the simulation's own step can be
 * compared with the reference step on equal input. The builders turn draws from a seeded generator
 * into elements and then nets, and Twins runs one builder on two schematics. From there `sim`
 * steps `fast`, referenceStep moves `slow` and `levels`, and expectSame compares the two sides.
 * Both follow the clock `now`, and an edit has to reach both, or they differ for a reason that has
 * nothing to do with the step.
 */
#pragma once

// Random circuits, and a schematic under test beside its twin stepped by the reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sim/reference_step.h"
#include "sim/sim_fixture.h"
#include "sim/simulation.h"

namespace korvex::testing {

// A random function in the notation, over inputs 1 to 8 whether the chip has them or not.
inline std::string randomFunction(std::mt19937& rng, int depth) {
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string operand;
  // Depth 0 forces a plain input number, which ends the recursion; above it one draw in three does
  // so too, and the rest nest a bracketed function one level down.
  if (depth == 0 || uni(0, 2) == 0) {
    operand = std::to_string(uni(1, 8));
  } else {
    operand = "(" + randomFunction(rng, depth - 1) + ")";
  }
  if (uni(0, 2) == 0) operand = "~" + operand;
  if (depth == 0 || uni(0, 3) == 0) return operand;
  static const char kOps[] = {'&', '^', '+'};
  // The tail is added without brackets, so how mixed operators group is left to the notation:
  // depth 1 may give ~3&7 or (2)+5.
  return operand + kOps[uni(0, 2)] + randomFunction(rng, depth - 1);
}

inline std::string randomScript(std::mt19937& rng, bool randomFunctions) {
  static const char* kScripts[] = {"Y=~1",    "Y=1+2",     "Y=1&2",     "Y=~1+~2",
                                   "Y=~1&~2", "Y=1+2+3+4", "Y=1&2&3&4", "Y=~1+~2+~3+~4+~5+~6+~7+~8",
                                   "Y=2&1",   "Y=",        "Y=1&2 ",    "Y=(1",
                                   "Y=9"};
  // The table has 13 scripts, indices 0 to 12. With random functions the draw goes to 17, so 5
  // picks in 18 are generated and the fixed scripts still turn up. A script added to the table
  // moves all three bounds.
  const int pick = std::uniform_int_distribution<int>(0, randomFunctions ? 17 : 12)(rng);
  if (pick <= 12) return kScripts[pick];
  return "Y=" + randomFunction(rng, 3);
}

// Elements come before nets, because the nets draw their members from the final ElementCount.
inline void buildRandomCircuit(Schematic& s, std::mt19937& rng, bool randomFunctions) {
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
      // Draws 4 to 7 end here, so about half of the elements are chips; the first of the two
      // delays can be -1.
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
      const int e = uni(1, s.ElementCount);
      const int pins = static_cast<int>(s.element(e).Pins.size());
      // Without pins the range below would be 0 to -1, which the distribution does not allow.
      // Skipped members can leave a net with fewer than two, and such a net is dropped.
      if (pins == 0) continue;
      net.push_back({e, uni(0, pins - 1)});
    }
    if (net.size() >= 2) addNet(s, net);
  }
}

// A large circuit: every chip output drives a net of one to three inputs anywhere, with
// generators, switches and probes among the gates, and some nets of random members on top
// (several outputs, inputs in two nets).
inline void buildLargeRandomCircuit(Schematic& s, std::mt19937& rng, int gates) {
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char* kInputs[] = {"01", "0101", "11011", "111101111", "1"};
  static const char* kOutputs[] = {"01", "001", "0101", "1"};
  std::vector<TConn> inputs;
  for (int i = 0; i < gates; ++i) {
    const std::string name = std::to_string(i);
    // These extras come on top of the gates, so the schematic needs more room than `gates`: 20000
    // gates bring 400 generators, 50 switches, 67 scopes and 67 indicators, 20584 elements in all.
    if (i % 50 == 7) addGenerator(s, std::string("Генератор").append(name), uni(1, 60), uni(1, 90));
    if (i % 400 == 11) addSwitch(s, std::string("Переключатель").append(name));
    if (i % 300 == 13) addScope(s, std::string("Осциллограф").append(name));
    if (i % 300 == 17) addIndicator(s, std::string("Индикатор").append(name));
    addChip(s, std::string("D").append(name), kInputs[uni(0, 3)], kOutputs[uni(0, 3)],
            randomScript(rng, uni(0, 1) == 0), uni(-1, 30), uni(0, 30));
  }
  for (int e = 1; e <= s.ElementCount; ++e) {
    const std::vector<TPin>& pins = s.element(e).Pins;
    for (std::size_t p = 0; p < pins.size(); ++p) {
      // DX tells the two sides apart: pins with 0 are gathered as targets, and each other pin
      // starts a net in the next pass. All targets are gathered first, so a net can lead back to
      // an earlier element and close a loop.
      if (pins[p].DX == 0) inputs.push_back({e, static_cast<std::int32_t>(p)});
    }
  }
  for (int e = 1; e <= s.ElementCount; ++e) {
    const std::vector<TPin>& pins = s.element(e).Pins;
    for (std::size_t p = 0; p < pins.size(); ++p) {
      if (pins[p].DX == 0) continue;
      TConns net{{e, static_cast<std::int32_t>(p)}};
      // Targets are drawn with repetition, so one input may be in several nets or twice in the
      // same one.
      for (int k = uni(1, 3); k > 0; --k)
        net.push_back(
            inputs[static_cast<std::size_t>(uni(0, static_cast<int>(inputs.size()) - 1))]);
      addNet(s, net);
    }
  }
  for (int k = gates / 40; k > 0; --k) {
    TConns net;
    for (int m = uni(2, 5); m > 0; --m) {
      const int e = uni(1, s.ElementCount);
      const int pins = static_cast<int>(s.element(e).Pins.size());
      if (pins > 0) net.push_back({e, uni(0, pins - 1)});
    }
    if (net.size() >= 2) addNet(s, net);
  }
}

// The level vectors are compared whole, length included; elements are numbered from 1. A failed
// ASSERT leaves only this function, so a caller that loops has to check HasFatalFailure itself.
inline void expectSame(const Schematic& a, const Schematic& b, const std::vector<std::uint8_t>& la,
                       const std::vector<std::uint8_t>& lb, const std::string& where) {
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
  explicit Twins(std::uint32_t seed, bool randomFunctions)
      : Twins([&](Schematic& s) {
          // The generator is made inside the lambda because the lambda runs once for each
          // schematic; one shared between the runs would give two different circuits.
          std::mt19937 rng(seed);
          buildRandomCircuit(s, rng, randomFunctions);
        }) {}
  // Both schematics built by `build`, with room for `capacity` elements.
  explicit Twins(const std::function<void(Schematic&)>& build,
                 int capacity = Schematic::kMaxElements)
      : fast(std::make_unique<Schematic>(capacity)), slow(std::make_unique<Schematic>(capacity)) {
    // `build` runs twice and must make the same elements and nets both times.
    build(*fast);
    build(*slow);
    sim.SimReset();
    resetOnly.SimReset();
    levels = resetOnly.NetLevels;
  }
  // Does nothing unless `e` is a switch, so callers can draw any element number. The simulation is
  // not notified of the new State.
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
    // At least one net is kept.
    if (fast->NetList.size() < 2) return;
    fast->NetList.erase(fast->NetList.begin());
    slow->NetList.erase(slow->NetList.begin());
    fast->changed();
    // Level n belongs to net n, so both level vectors lose their first entry along with the lists:
    // levels 0, 1, 1 become 1, 1.
    levels.erase(levels.begin());
    sim.NetLevels.erase(sim.NetLevels.begin());
  }
  // As the generator dialog does between two calls; a chip's delays change as when undo
  // brings back an element of other delays.
  void setPeriods(int e, int low, int high) {
    const ElementKind k = fast->element(e).kind();
    if (k != ElementKind::Generator && k != ElementKind::Chip) return;
    fast->element(e).TimeLH = slow->element(e).TimeLH = low;
    fast->element(e).TimeHL = slow->element(e).TimeHL = high;
  }
  // Step `k` of a run made by both, one at a time; after a unit's second step the clock moves on.
  void step(int k) {
    // Tests set `now` directly, so the simulation's clock is taken from it before each step.
    sim.SimTime = now;
    sim.SimStep();
    referenceStep(*slow, levels, now);
    // Steps 0 and 1 run at one time, 2 and 3 at the next; callers count `k` up from an even
    // number.
    if (k % 2 == 1) sim.SimTime = ++now;
  }
  // Moves only the reference side, two steps to a unit; the caller runs `sim` for as many units
  // from the same time.
  void referenceUnits(std::int64_t units) {
    for (std::int64_t u = 0; u < units; ++u) {
      referenceStep(*slow, levels, now);
      referenceStep(*slow, levels, now);
      ++now;
    }
  }

  // Both schematics must stay declared above the simulations, which are initialized from them in
  // declaration order.
  std::unique_ptr<Schematic> fast = std::make_unique<Schematic>();
  std::unique_ptr<Schematic> slow = std::make_unique<Schematic>();
  Simulation sim{*fast};
  Simulation resetOnly{*slow};  // its reset is used; its step is not
  std::vector<std::uint8_t> levels;
  std::int32_t now = 0;
};

}  // namespace korvex::testing
