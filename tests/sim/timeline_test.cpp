#include "sim/timeline.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "export/timeline_export.h"
#include "support/workbench_fixture.h"

namespace korvex {
namespace {

TEST(LevelHistory, KeepsChangesAnswersLevelsAndForgetsTheOldestPastItsBound) {
  LevelHistory h;
  h.start(10, false);
  h.change(12, false);  // no change
  h.change(14, true);
  h.change(20, false);
  ASSERT_EQ(h.changes().size(), 2u);
  EXPECT_FALSE(h.levelAt(5));  // before the history: its first level
  EXPECT_FALSE(h.levelAt(13));
  EXPECT_TRUE(h.levelAt(14));
  EXPECT_TRUE(h.levelAt(19));
  EXPECT_FALSE(h.levelAt(20));

  h.start(0, false);
  for (std::int64_t i = 1; i <= static_cast<std::int64_t>(LevelHistory::kMaxChanges) + 2; ++i) {
    h.change(i, i % 2 == 1);
  }
  EXPECT_EQ(h.changes().size(), LevelHistory::kMaxChanges);
  // Changes 1 and 2 are gone; the history begins at change 2, low from there.
  EXPECT_EQ(h.begins(), 2);
  EXPECT_FALSE(h.initialLevel());
  EXPECT_EQ(h.changes().front().stamp, 3);
  EXPECT_TRUE(h.levelAt(3));
}

TEST(TickUnits, StepsOneTwoFive) {
  EXPECT_EQ(tickUnits(60), 1);
  EXPECT_EQ(tickUnits(4), 20);
  EXPECT_EQ(tickUnits(1), 100);
  EXPECT_EQ(tickUnits(0.25), 500);
}

// A generator (100 high, 100 low) into an oscilloscope and through an inverter.
class TimelineTest : public testing::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    bench->addSpecialNode(ElementKind::Generator);
    bench->addSpecialNode(ElementKind::Oscilloscope);
    addChip("К155ЛН1");
    gen = place("Генератор1");
    scope = place("Осциллограф1");
    inv = place("D1.1");
    bench->ConnectPins(gen, 0, scope, 0);
    bench->ConnectPins(gen, 0, inv, 0);
    bench->ConnectPins(inv, 1, gen, 1);  // a second net, driven by both
    bench->disconnectPin(gen, 1);
  }
  Simulation& sim() { return const_cast<Simulation&>(bench->simulation()); }
  int gen = 0, scope = 0, inv = 0;
};

TEST_F(TimelineTest, RowsFollowTheRunAsTheOscilloscopeDoes) {
  Timeline t(sim());
  bench->watchSteps(&t);
  ASSERT_TRUE(t.addNet(inv, 0));
  EXPECT_FALSE(t.addNet(gen, 0));  // the same net
  EXPECT_FALSE(t.addNet(inv, 1));  // in no net now
  bench->resetSimulation();
  t.restart();
  bench->runSession().runUnits(450);
  ASSERT_EQ(t.rows().size(), 2u);
  const Timeline::Row& s = t.rows()[0];
  EXPECT_TRUE(s.scope);
  EXPECT_EQ(s.name, "Осциллограф1");
  std::vector<std::int32_t> times;
  for (const auto& c : s.history.changes()) times.push_back(static_cast<std::int32_t>(c.stamp / 2));
  const TraceHistory& trace = bench->model().element(scope).Trace;
  EXPECT_EQ(times, std::vector<std::int32_t>(trace.begin(), trace.end()));
  // The net changes in the first step of the generator's units.
  const Timeline::Row& n = t.rows()[1];
  EXPECT_EQ(n.name, "D1.1 вход 1");
  std::vector<std::int64_t> stamps;
  for (const auto& c : n.history.changes()) stamps.push_back(c.stamp);
  EXPECT_EQ(stamps, (std::vector<std::int64_t>{0, 200, 400, 600, 800}));
  EXPECT_TRUE(n.history.levelAt(199));
  EXPECT_FALSE(n.history.levelAt(200));
  EXPECT_EQ(t.end(), 900);

  // The run sent back to 0, as an edit does, begins a new history at 0. The generator goes on
  // from the level it had: low at 0, high at 100.
  bench->resetSimulation();
  bench->runSession().runUnits(150);
  EXPECT_EQ(t.rows()[1].history.begins(), 0);
  stamps.clear();
  for (const auto& c : t.rows()[1].history.changes()) stamps.push_back(c.stamp);
  EXPECT_EQ(stamps, std::vector<std::int64_t>{200});
  EXPECT_FALSE(t.rows()[1].history.levelAt(150));
  bench->unwatchSteps(&t);
}

// The step tells of the nets that changed in no particular order; a row added between two
// steps takes the changes of the next.
TEST_F(TimelineTest, NetRowsTakeChangesToldInAnyOrder) {
  const int other = place("D1.2");
  bench->ConnectPins(inv, 1, other, 0);  // a second net, after the generator's
  Timeline t(sim());
  ASSERT_TRUE(t.addNet(inv, 0));
  const auto first = static_cast<std::uint32_t>(t.rows()[0].net);
  std::vector<std::uint8_t>& levels = sim().NetLevels;
  levels.assign(levels.size(), 1);
  const std::uint32_t once[] = {first};
  t.stepMade(2, 0, once, {});
  ASSERT_TRUE(t.addNet(other, 0));
  const auto second = static_cast<std::uint32_t>(t.rows()[1].net);
  ASSERT_LT(first, second);
  levels.assign(levels.size(), 0);
  const std::uint32_t descending[] = {second, first};
  t.stepMade(3, 0, descending, {});
  EXPECT_EQ(t.rows()[0].history.changes().size(), 2u);
  EXPECT_TRUE(t.rows()[0].history.levelAt(5));
  ASSERT_EQ(t.rows()[1].history.changes().size(), 1u);
  EXPECT_TRUE(t.rows()[1].history.levelAt(5));
  for (const Timeline::Row& r : t.rows()) EXPECT_FALSE(r.history.levelAt(6)) << r.name;
}

TEST_F(TimelineTest, NetRowFindsItsElementAgainAfterRenumbering) {
  Timeline t(sim());
  ASSERT_TRUE(t.addNet(inv, 0));
  // Deleting the generator renumbers the inverter; its net goes with the generator's pin, and
  // the inverter's pin joins a net again.
  bench->deselectAll();
  bench->selectByClick(gen, false);
  bench->deleteSelectedElements();
  bench->ConnectPins(1, 0, 2, 0);  // the oscilloscope (now 1) and the inverter (now 2)
  bench->watchSteps(&t);
  bench->resetSimulation();
  t.restart();
  bench->unwatchSteps(&t);
  EXPECT_EQ(t.rows().back().element, 2);
  EXPECT_EQ(t.rows().back().net, 0);
}

TEST_F(TimelineTest, RecordsBesideTheRunsDump) {
  Timeline t(sim());
  bench->watchSteps(&t);
  const auto vcd = dir.path() / "run.vcd";
  bench->runSession().recordTo(vcd);
  bench->resetSimulation();
  t.restart();
  bench->runSession().runUnits(250);
  bench->runSession().finishRecording();
  bench->unwatchSteps(&t);
  ASSERT_EQ(t.rows().size(), 1u);
  EXPECT_EQ(t.rows()[0].history.changes().size(), 3u);  // up at 0, down at 100, up at 200
  std::ifstream in(vcd);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("#2000"), std::string::npos);
}

TEST_F(TimelineTest, ExportsWriteEveryRowAndChange) {
  const int other = place("D1.2");
  bench->ConnectPins(inv, 1, other, 0);
  Timeline t(sim());
  bench->watchSteps(&t);
  ASSERT_TRUE(t.addNet(inv, 0));
  bench->resetSimulation();
  t.restart();
  bench->runSession().runUnits(250);
  // A row added after the run began is unknown before it.
  ASSERT_TRUE(t.addNet(other, 0));
  const std::int64_t added = t.rows()[2].history.begins();
  ASSERT_GT(added, 0);
  bench->unwatchSteps(&t);
  const std::string vcd = timelineVcd(t);
  EXPECT_NE(vcd.find("$var wire 1 ! Осциллограф1 $end"), std::string::npos);
  EXPECT_NE(vcd.find("$var wire 1 \" D1.1_вход_1 $end"), std::string::npos);
  EXPECT_NE(vcd.find("$dumpvars\n0!\n1\"\nx#\n$end"), std::string::npos) << vcd;
  EXPECT_NE(vcd.find("#" + std::to_string(added * 5) + "\n" +
                     (t.rows()[2].history.initialLevel() ? "1#" : "0#")),
            std::string::npos)
      << vcd;
  // Unit 100 is 1000 of 100 ps: the fall of both rows, the scope's in its second step.
  EXPECT_NE(vcd.find("#1000\n0\"\n"), std::string::npos) << vcd;
  EXPECT_NE(vcd.find("#1005\n0!\n"), std::string::npos) << vcd;
  EXPECT_NE(vcd.find("#2500\n"), std::string::npos);
  const std::string svg = timelineSvg(t, 0, 500, 2);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find(">Осциллограф1</text>"), std::string::npos);
  EXPECT_EQ(std::count(svg.begin(), svg.end(), '\n') > 0, true);
  EXPECT_EQ(std::string::npos != svg.find("<polyline"), true);
}

}  // namespace
}  // namespace korvex
