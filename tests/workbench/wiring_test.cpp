/*
 * Checks how pins are joined into nets and taken out again, and how a mouse position is matched to
 * a pin. The wiring tests call the workbench and read the schematic's net list directly, in which
 * the order of nets and members counts. The pin zone test needs only a bare element.
 */
#include <gtest/gtest.h>

#include "support/workbench_fixture.h"
#include "support/workbench_internals.h"
#include "workbench/pin_zone.h"

namespace korvex {
namespace {

class WiringTest : public testing::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    // Each switch offers a pin 0, and placing them in turn makes them elements 1 to 5.
    for (int i = 0; i < 5; ++i) bench->addSpecialNode(ElementKind::Switch);
    for (int i = 1; i <= 5; ++i) place("Переключатель" + std::to_string(i));
  }
  std::vector<TConns>& nets() { return inside(*bench).schematic.NetList; }
};

TEST_F(WiringTest, ConnectPinsCreatesExtendsAndMergesNets) {
  bench->ConnectPins(1, 0, 2, 0);
  EXPECT_EQ(nets(), (std::vector<TConns>{{{1, 0}, {2, 0}}}));
  bench->ConnectPins(3, 0, 2, 0);  // only the target is in a net
  EXPECT_EQ(nets()[0], (TConns{{1, 0}, {2, 0}, {3, 0}}));
  bench->ConnectPins(1, 0, 4, 0);  // only the source is
  EXPECT_EQ(nets()[0].back(), (TConn{4, 0}));
  // A marker value: it survives only if the next call does not reset the simulation.
  inside(*bench).sim.SimTime = 9;
  bench->ConnectPins(1, 0, 3, 0);  // the same net: nothing, not even a reset
  EXPECT_EQ(nets()[0].size(), 4U);
  EXPECT_EQ(inside(*bench).sim.SimTime, 9);
  bench->ConnectPins(5, 0, 5, 0);
  EXPECT_EQ(nets().size(), 2U);
  EXPECT_EQ(inside(*bench).sim.SimTime, 0);  // a change of the nets resets
}

TEST_F(WiringTest, MergingKeepsTheSourcesNet) {
  nets() = {{{1, 0}, {2, 0}}, {{3, 0}, {4, 0}}};
  // The net of the first pin given survives with its members in front, and the other net's members
  // are appended.
  bench->ConnectPins(4, 0, 1, 0);
  EXPECT_EQ(nets(), (std::vector<TConns>{{{3, 0}, {4, 0}, {1, 0}, {2, 0}}}));
}

TEST_F(WiringTest, DisconnectingAndDeletingNets) {
  nets() = {{{1, 0}, {2, 0}}, {{3, 0}, {4, 0}, {5, 0}}};
  EXPECT_TRUE(bench->IsPinConnected(4, 0));
  bench->disconnectPin(4, 0);
  EXPECT_EQ(nets()[1], (TConns{{3, 0}, {5, 0}}));
  EXPECT_FALSE(bench->IsPinConnected(4, 0));
  bench->disconnectPin(1, 0);  // a two-member net goes
  EXPECT_EQ(nets().size(), 1U);
  bench->deleteNet(0);
  EXPECT_TRUE(nets().empty());
  bench->deleteNet(3);  // no such net: nothing
}

TEST_F(WiringTest, SwitchDoubleClickTogglesStateAndPicture) {
  TElement& sw = inside(*bench).schematic.element(1);
  // Selected first, so that the check below shows the toggle dropping the selection.
  inside(*bench).schematic.Select(sw);
  bench->toggleSwitch(1);
  EXPECT_TRUE(sw.State);
  EXPECT_FALSE(sw.Selected);
  bench->toggleSwitch(1);
  EXPECT_FALSE(sw.State);
}

TEST(PinZone, ReachesOneCellOutAndHalfACellUpAndDown) {
  TElement e;
  e.Width = 6;
  buildPins(e, "101", "010");
  struct Case {
    int x, y, pin;
  };
  // At 10 pixels a cell, pin 0 sits at (0, 10). Being 9 pixels off sideways or 4 vertically still
  // hits; 10 or 5 misses and gives -1.
  for (const Case c : {Case{0, 10, 0}, Case{-9, 10, 0}, Case{9, 14, 0}, Case{-10, 10, -1},
                       Case{5, 15, -1}, Case{5, 30, 1}, Case{60, 20, 2}, Case{69, 16, 2},
                       Case{51, 20, 2}, Case{50, 20, -1}, Case{30, 20, -1}}) {
    EXPECT_EQ(pinZoneHit(e, c.x, c.y, 10), c.pin) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace korvex
