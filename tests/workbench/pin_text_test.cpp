/*
 * Checks the text that describePin gives for one pin of a placed element, first without a level,
 * then with the level a simulation run has put on the pin.
 */
#include <gtest/gtest.h>

#include "sim/run_loop.h"
#include "support/workbench_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

using testing::WorkbenchTest;

TEST_F(WorkbenchTest, PinTextNamesTheElementAndNumbersInputsAndOutputsApart) {
  addChip("К155ЛА3");
  const int chip = place("D1.1");
  const Schematic& s = inside(*bench).schematic;
  EXPECT_EQ(describePin(s, chip, 0, false), "D1.1, вход 1");
  EXPECT_EQ(describePin(s, chip, 1, false), "D1.1, вход 2");
  // Pin indices start at 0 and put inputs before outputs, while the text counts each group from 1.
  // This element has two inputs, so index 2 reads as output 1; indices 3 and -1 name no pin and
  // give an empty string.
  EXPECT_EQ(describePin(s, chip, 2, false), "D1.1, выход 1");
  EXPECT_EQ(describePin(s, chip, 3, false), "");
  EXPECT_EQ(describePin(s, chip, -1, false), "");
  EXPECT_EQ(describePin(s, chip + 1, 0, false), "");
}

TEST_F(WorkbenchTest, PinTextShowsTheLevelWhileARunIsOn) {
  bench->addSpecialNode(ElementKind::Switch);
  bench->addSpecialNode(ElementKind::Indicator);
  const int sw = place("Переключатель1");
  const int ind = place("Индикатор1");
  bench->ConnectPins(sw, 0, ind, 0);
  bench->reroute();
  bench->toggleSwitch(sw);
  runUnits(inside(*bench).sim, 3);
  const Schematic& s = inside(*bench).schematic;
  EXPECT_EQ(describePin(s, sw, 0, true), "Переключатель1, выход 1, уровень 1");
  EXPECT_EQ(describePin(s, ind, 0, true), "Индикатор1, вход 1, уровень 1");
  bench->toggleSwitch(sw);
  runUnits(inside(*bench).sim, 3);
  EXPECT_EQ(describePin(s, ind, 0, true), "Индикатор1, вход 1, уровень 0");
  // The last argument alone decides whether the level is added: the same pin, still at level 0, is
  // described without it here.
  EXPECT_EQ(describePin(s, ind, 0, false), "Индикатор1, вход 1");
}

}  // namespace
}  // namespace korvex
