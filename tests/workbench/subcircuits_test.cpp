#include "workbench/subcircuits.h"

#include <gtest/gtest.h>

#include "library/default_subcircuits.h"
#include "sim/subcircuit.h"
#include "support/workbench_fixture.h"

namespace korvex {
namespace {

using namespace korvex::testing;

// One chip of the default library on the field, a switch on each input and an indicator on
// each output, driven and read by the simulation.
class ChipRig : public WorkbenchTest {
 protected:
  void build(const std::string& mark, const std::string& elementNode, int inputs, int outputs) {
    addChip(mark);
    chip = place(elementNode);
    for (int k = 0; k < inputs; ++k) {
      TreeNode* n = bench->addSpecialNode(ElementKind::Switch);
      switches.push_back(place(n->Text));
      bench->ConnectPins(switches.back(), 0, chip, k);
    }
    for (int k = 0; k < outputs; ++k) {
      TreeNode* n = bench->addSpecialNode(ElementKind::Indicator);
      indicators.push_back(place(n->Text));
      bench->ConnectPins(chip, inputs + k, indicators.back(), 0);
    }
    bench->resetSimulation();
  }
  // Sets input k (from 0) and lets the levels settle.
  void set(std::size_t k, bool on) {
    bench->setSwitchState(switches[k], on);
    settle();
  }
  void settle() { bench->runSession().runUnits(400); }
  bool out(std::size_t k) const { return bench->model().element(indicators[k]).State; }
  void setAll(unsigned bits) {
    for (std::size_t k = 0; k < switches.size(); ++k)
      bench->setSwitchState(switches[k], (bits >> k) & 1U);
    settle();
  }

  int chip = 0;
  std::vector<int> switches, indicators;
};

TEST_F(ChipRig, TM2IsAPositiveEdgeDFlipFlopWithAsynchronousSetAndReset) {
  build("К155ТМ2", "D1.1", 4, 2);
  enum { S, D, C, R };
  struct Step {
    int input;
    bool level;
    bool q;
    const char* what;
  };
  const Step steps[] = {
      {S, true, false, "reset held"},
      {R, true, false, "released: holds 0"},
      {D, true, false, "D alone changes nothing"},
      {C, true, true, "rising edge takes D = 1"},
      {D, false, true, "D while C is high"},
      {C, false, true, "falling edge"},
      {C, true, false, "rising edge takes D = 0"},
      {S, false, true, "set"},
      {S, true, true, "released: holds 1"},
      {C, false, true, "falling edge"},
      {R, false, false, "reset"},
      {R, true, false, "released: holds 0"},
  };
  for (const Step& st : steps) {
    set(static_cast<std::size_t>(st.input), st.level);
    EXPECT_EQ(out(0), st.q) << st.what;
    EXPECT_EQ(out(1), !st.q) << st.what;
  }
}

TEST_F(ChipRig, TV1IsAMasterSlaveJKFlipFlopChangingOnTheFallingEdge) {
  build("К155ТВ1", "D1", 9, 2);
  enum { S, J1, J2, J3, C, K1, K2, K3, R };
  set(S, true);
  EXPECT_FALSE(out(0));
  EXPECT_TRUE(out(1));
  set(R, true);
  const auto jk = [&](bool j, bool k) {
    for (int i : {J1, J2, J3}) bench->setSwitchState(switches[static_cast<std::size_t>(i)], j);
    for (int i : {K1, K2, K3}) bench->setSwitchState(switches[static_cast<std::size_t>(i)], k);
    settle();
  };
  const auto pulse = [&](bool expectedWhileHigh, bool expectedAfter, const char* what) {
    set(C, true);
    EXPECT_EQ(out(0), expectedWhileHigh) << what << ", clock high";
    set(C, false);
    EXPECT_EQ(out(0), expectedAfter) << what;
    EXPECT_EQ(out(1), !expectedAfter) << what;
  };
  jk(true, false);
  pulse(false, true, "J sets");
  jk(false, false);
  pulse(true, true, "J = K = 0 holds");
  jk(false, true);
  pulse(true, false, "K resets");
  jk(true, true);
  pulse(false, true, "J = K = 1 toggles");
  pulse(true, false, "toggles back");
  // One input of the AND low is J low.
  jk(true, false);
  set(J2, false);
  pulse(false, false, "J1 J2 J3 not all high");
  set(S, false);
  EXPECT_TRUE(out(0));
  set(S, true);
  set(R, false);
  EXPECT_FALSE(out(0));
}

TEST_F(ChipRig, IE5WithQ1JoinedToC2CountsToSixteenOnFallingEdges) {
  build("К155ИЕ5", "D1", 4, 4);
  bench->disconnectPin(chip, 1);
  bench->ConnectPins(chip, 4, chip, 1);  // Q1 to C2
  bench->resetSimulation();
  enum { C1, C2, R1, R2 };
  set(R1, true);
  set(R2, true);
  const auto count = [&] {
    return int(out(0)) | int(out(1)) << 1 | int(out(2)) << 2 | int(out(3)) << 3;
  };
  EXPECT_EQ(count(), 0);
  set(R1, false);
  set(R2, false);
  for (int n = 1; n <= 20; ++n) {
    set(C1, true);
    EXPECT_EQ(count(), (n - 1) % 16) << "rising edge " << n;
    set(C1, false);
    ASSERT_EQ(count(), n % 16) << "falling edge " << n;
  }
  set(R1, true);
  EXPECT_EQ(count(), 4) << "one reset input alone";
  set(R2, true);
  EXPECT_EQ(count(), 0);
}

TEST_F(ChipRig, IM3AddsEveryPairOfNibblesWithTheCarry) {
  build("К155ИМ3", "D1", 9, 5);
  for (unsigned v = 0; v < 512; ++v) {
    setAll(v);
    const unsigned a = v & 15, b = (v >> 4) & 15, c = v >> 8, sum = a + b + c;
    unsigned got = 0;
    for (unsigned k = 0; k < 5; ++k) got |= unsigned(out(k)) << k;
    ASSERT_EQ(got, sum) << a << " + " << b << " + " << c;
  }
}

TEST_F(ChipRig, KP7SelectsEveryInputAndTheStrobeForcesLow) {
  build("К155КП7", "D1", 12, 2);
  for (unsigned sel = 0; sel < 8; ++sel) {
    for (bool level : {false, true}) {
      // The selected input at `level`, every other at the opposite.
      unsigned d = level ? 0U : 0xFFU;
      d ^= 1U << sel;
      setAll(d | sel << 8);
      EXPECT_EQ(out(0), level) << "select " << sel;
      EXPECT_EQ(out(1), !level) << "select " << sel;
      setAll(d | sel << 8 | 1U << 11);
      EXPECT_FALSE(out(0)) << "strobe high, select " << sel;
      EXPECT_TRUE(out(1)) << "strobe high, select " << sel;
    }
  }
}

}  // namespace
}  // namespace korvex
