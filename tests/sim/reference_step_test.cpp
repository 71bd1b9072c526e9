// The step checked against a plain transcription of the rules on random circuits.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "sim/sim_fixture.h"

namespace korvex {
namespace {

using namespace korvex::testing;

// Straight from the rules: nets to inputs, every element in order, outputs to nets.
void referenceStep(Schematic& s, std::vector<std::uint8_t>& levels, std::int32_t now) {
  if (levels.size() < s.NetList.size()) levels.resize(s.NetList.size(), 0);
  for (std::size_t i = 0; i < s.NetList.size(); ++i) {
    for (const TConn& m : s.NetList[i]) {
      TPin& p = s.element(m.Element).Pins[static_cast<std::size_t>(m.Pin)];
      if (p.DX == 0) p.Value = levels[i] != 0;
    }
  }
  for (int i = 1; i <= s.ElementCount; ++i) {
    TElement& e = s.element(i);
    switch (e.kind()) {
      case ElementKind::Chip: {
        const std::string fs = functionString(e.Script->at(0));
        for (TPin& o : e.Pins) {
          if (o.IsInput) continue;
          if (o.ChangeTime == now) {
            o.Value = o.NextValue;
            o.ChangeTime = 0;
            break;
          }
          if (o.ChangeTime != 0) {
            if (Evaluate(fs, e) == o.Value) {
              o.ChangeTime = now + (o.Value ? e.TimeLH : e.TimeHL);
              o.NextValue = o.Value;
            }
            break;
          }
          const bool f = Evaluate(fs, e);
          if (f == o.Value) continue;
          o.ChangeTime = now + (o.Value ? e.TimeHL : e.TimeLH);
          o.NextValue = !o.Value;
        }
        break;
      }
      case ElementKind::Switch:
        e.Pins[0].Value = e.State;
        break;
      case ElementKind::Generator:
        if (e.Pins[0].ChangeTime <= now) {
          e.Pins[0].Value = !e.Pins[0].Value;
          e.Pins[1].Value = !e.Pins[0].Value;
          e.Pins[0].ChangeTime = now + (e.Pins[0].Value ? e.TimeHL : e.TimeLH);
        }
        break;
      case ElementKind::Oscilloscope:
      case ElementKind::Indicator:
        if (e.Pins[0].Value != e.State) {
          e.State = e.Pins[0].Value;
          if (e.kind() == ElementKind::Oscilloscope) e.Trace.push_back(now);
        }
        break;
      case ElementKind::None:
        break;
    }
  }
  for (std::size_t i = 0; i < s.NetList.size(); ++i) {
    for (const TConn& m : s.NetList[i]) {
      const TPin& p = s.element(m.Element).Pins[static_cast<std::size_t>(m.Pin)];
      if (p.DX != 0) levels[i] = p.Value;
    }
  }
}

void buildRandomCircuit(Schematic& s, std::mt19937& rng) {
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char* kScripts[] = {"Y=~1", "Y=1+2", "Y=1&2", "Y=~1+~2", "Y=~1&~2", "Y=1+2+3+4",
                                   "Y=1&2&3&4", "Y=~1+~2+~3+~4+~5+~6+~7+~8", "Y=2&1", "Y="};
  static const char* kInputs[] = {"01", "0101", "11011", "111101111", "1"};
  static const char* kOutputs[] = {"01", "001", "0101", "1"};
  const int n = uni(5, 40);
  for (int i = 0; i < n; ++i) {
    const std::string name = std::to_string(i);
    switch (uni(0, 7)) {
      case 0: addSwitch(s, std::string("Переключатель").append(name)); break;
      case 1: addGenerator(s, std::string("Генератор").append(name), uni(1, 9), uni(1, 9)); break;
      case 2: addScope(s, std::string("Осциллограф").append(name)); break;
      case 3: addIndicator(s, std::string("Индикатор").append(name)); break;
      default:
        addChip(s, std::string("D").append(name), kInputs[uni(0, 4)], kOutputs[uni(0, 3)],
                kScripts[uni(0, 9)], uni(-1, 6), uni(0, 6));
    }
  }
  const int nets = uni(1, 50);
  for (int k = 0; k < nets; ++k) {
    TConns net;
    const int members = uni(2, 5);
    for (int m = 0; m < members; ++m) {
      const int e = uni(1, s.ElementCount);
      const int pins = static_cast<int>(s.element(e).Pins.size());
      if (pins == 0) continue;
      net.push_back({e, uni(0, pins - 1)});
    }
    if (net.size() >= 2) addNet(s, net);
  }
}

void expectSame(const Schematic& a, const Schematic& b, const std::vector<std::uint8_t>& la,
                const std::vector<std::uint8_t>& lb, int step) {
  ASSERT_EQ(la, lb) << "step " << step;
  for (int i = 1; i <= a.ElementCount; ++i) {
    const TElement& x = a.element(i);
    const TElement& y = b.element(i);
    ASSERT_EQ(x.State, y.State) << "element " << i << " step " << step;
    ASSERT_EQ(x.Trace, y.Trace) << "element " << i << " step " << step;
    ASSERT_EQ(x.Pins, y.Pins) << "element " << i << " step " << step;
  }
}

TEST(SimStepMatchesReference, RandomCircuitsWithTogglesResetsAndEdits) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 60; ++round) {
    auto fast = std::make_unique<Schematic>();
    auto slow = std::make_unique<Schematic>();
    const auto seed = rng();
    std::mt19937 build1(seed), build2(seed);
    buildRandomCircuit(*fast, build1);
    buildRandomCircuit(*slow, build2);
    Simulation sim{*fast};
    Simulation resetOnly{*slow};  // its reset is used; its step is not
    sim.SimReset();
    resetOnly.SimReset();
    std::vector<std::uint8_t> levels = resetOnly.NetLevels;
    std::int32_t now = 0;
    for (int step = 0; step < 400; ++step) {
      if (step % 7 == 0) {
        const int e = std::uniform_int_distribution<int>(1, fast->ElementCount)(rng);
        if (fast->element(e).kind() == ElementKind::Switch) {
          fast->element(e).State = !fast->element(e).State;
          slow->element(e).State = fast->element(e).State;
        }
      }
      if (step == 150) {  // a reset in the middle of a run
        sim.SimReset();
        resetOnly.SimReset();
        levels = resetOnly.NetLevels;
        now = 0;
      }
      if (step == 250 && fast->NetList.size() > 1) {  // a net removed without a reset
        fast->NetList.erase(fast->NetList.begin());
        slow->NetList.erase(slow->NetList.begin());
        fast->changed();
        levels.erase(levels.begin());
        sim.NetLevels.erase(sim.NetLevels.begin());
      }
      if (step == 320) now = 0;  // the clock back at 0 without a reset, as after a wrap
      sim.SimTime = now;
      sim.SimStep();
      referenceStep(*slow, levels, now);
      expectSame(*fast, *slow, sim.NetLevels, levels, step);
      if (::testing::Test::HasFatalFailure()) return;
      if (step % 2 == 1) ++now;
    }
  }
}

}  // namespace
}  // namespace korvex
