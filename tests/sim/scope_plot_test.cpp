#include "sim/scope_plot.h"

#include <gtest/gtest.h>

#include <random>

#include "support/schematic_builder.h"

namespace korvex {
namespace {

using Times = std::vector<std::int32_t>;

// The plot walked from time 0 the slow way, as a check on the fast one.
std::vector<PlotPoint> literalPlot(const std::vector<std::int32_t>& trace, int s, int w) {
  // One leading point comes first, then one point per time shown, so in a run shorter than the
  // width time i is at index i + 1.
  std::vector<PlotPoint> pts;
  int y = 30;
  std::size_t t = 0;
  pts.push_back(s < w ? PlotPoint{w - s - 2, 30} : PlotPoint{-1, 30});
  for (int i = 0; i <= s; ++i) {
    // Entries sharing a time are all consumed here, so two of them cancel. An entry earlier than i
    // no longer matches and halts the walk through the trace, leaving the level as it is.
    while (t < trace.size() && trace[t] == i) {
      y = y == 30 ? 5 : 30;
      ++t;
    }
    // Both ends count: s = 500 and w = 321 keep times 179 to 500, which is 322 points, the first
    // on column 321 - 500 + 179 - 1 = -1.
    if (s - i <= w) pts.push_back({w - s + i - 1, y});
  }
  return pts;
}

TEST(ScopePlot, WorkedExampleOfAShortRun) {
  const auto pts = ScopePlot(Times{3, 7}, 10, 321);
  ASSERT_EQ(pts.size(), 12U);
  EXPECT_EQ(pts[0], (PlotPoint{309, 30}));
  EXPECT_EQ(pts[3], (PlotPoint{312, 30}));  // time 2
  EXPECT_EQ(pts[4], (PlotPoint{313, 5}));   // time 3
  EXPECT_EQ(pts[7], (PlotPoint{316, 5}));   // time 6
  EXPECT_EQ(pts[8], (PlotPoint{317, 30}));  // time 7
  EXPECT_EQ(pts[11], (PlotPoint{320, 30}));
}

TEST(ScopePlot, LongRunShowsTheLastWidthUnitsWithTheLevelFromTheWholeHistory) {
  const std::vector<std::int32_t> trace{10, 100, 150};  // high from 150 on
  const auto pts = ScopePlot(trace, 500, 321);
  ASSERT_EQ(pts.size(), 1U + 322U);  // times 179..500
  EXPECT_EQ(pts[0], (PlotPoint{-1, 30}));
  // Three changes before time 179 leave the level high, though none of them lies in the visible
  // part.
  EXPECT_EQ(pts[1], (PlotPoint{-1, 5}));  // time 179 on column -1
  EXPECT_EQ(pts[2], (PlotPoint{0, 5}));
  EXPECT_EQ(pts.back(), (PlotPoint{320, 5}));
  EXPECT_EQ(pts, literalPlot(trace, 500, 321));
}

TEST(ScopePlot, NoChangeIsFlatLowAndTwoChangesAtOneTimeCancel) {
  for (const auto& p : ScopePlot(Times{}, 40, 321)) EXPECT_EQ(p.y, 30);
  const auto pts = ScopePlot(Times{5, 5, 8}, 20, 321);
  EXPECT_EQ(pts, literalPlot({5, 5, 8}, 20, 321));
  EXPECT_EQ(pts[1 + 5].y, 30);
  EXPECT_EQ(pts[1 + 8].y, 5);
}

TEST(ScopePlot, MatchesTheWalkFromTimeZeroOnRandomTraces) {
  std::mt19937 rng(42);
  for (int round = 0; round < 300; ++round) {
    const int s = std::uniform_int_distribution<int>(0, 2000)(rng);
    const int w = std::uniform_int_distribution<int>(1, 400)(rng);
    std::vector<std::int32_t> trace;
    int t = 0;
    while (true) {
      t += std::uniform_int_distribution<int>(0, 40)(rng);  // zero steps give same-time changes
      // Traces run up to 50 units past s, so changes later than the plotted time are covered too.
      if (t > s + 50) break;
      trace.push_back(t);
    }
    if (round % 10 == 0 && !trace.empty()) trace.push_back(trace.front());  // out of order
    ASSERT_EQ(ScopePlot(trace, s, w), literalPlot(trace, s, w)) << round;
  }
}

// A run far longer than the history holds: memory stays bounded, and every strip width a
// window can have still shows exactly what the whole history gives.
TEST(ScopePlot, ABoundedHistoryShowsWhatTheWholeOneWould) {
  std::mt19937 rng(7);
  TraceHistory held;
  Times all;
  std::int32_t t = 0;
  while (all.size() < 10 * TraceHistory::kKept + 123) {
    // Two changes a unit at most, as the steps make them; runs of both and of quiet units.
    const int gap = std::uniform_int_distribution<int>(0, 3)(rng);
    t += gap == 3 ? 0 : gap;
    if (all.size() >= 2 && all[all.size() - 2] == t) ++t;
    all.push_back(t);
    held.push_back(t);
    ASSERT_LE(held.size(), 2 * TraceHistory::kKept);
  }
  EXPECT_EQ(held.recorded(), static_cast<std::int64_t>(all.size()));
  EXPECT_GE(held.size(), TraceHistory::kKept);
  EXPECT_EQ(held.back(), all.back());
  for (const int w : {1, 321, 2000, 16383}) {
    for (const std::int32_t s : {t, t + 5}) {
      SCOPED_TRACE(::testing::Message() << "width " << w << " time " << s);
      const Times shown(all.end() - static_cast<std::ptrdiff_t>(held.size()), all.end());
      ASSERT_EQ(Times(held.begin(), held.end()), shown);
      EXPECT_EQ(ScopePlot(held, s, w), ScopePlot(all, s, w));
    }
  }
  held.clear();
  EXPECT_EQ(held.recorded(), 0);
  EXPECT_EQ(ScopePlot(held, 10, 321), ScopePlot(Times{}, 10, 321));

  // A time that goes back (the clock set back) ends what a plot takes, held or forgotten.
  for (const std::size_t at : {std::size_t{101}, all.size() - 1000}) {
    SCOPED_TRACE(at);
    Times broken = all;
    broken[at] = broken[at - 1] - 1;
    TraceHistory h;
    for (const std::int32_t x : broken) h.push_back(x);
    for (const int w : {321, 16383}) {
      EXPECT_EQ(ScopePlot(h, t, w), ScopePlot(broken, t, w));
      const std::int32_t justAfter = broken[at - 1] + 3;  // held only for the second
      if (at > TraceHistory::kKept) {
        EXPECT_EQ(ScopePlot(h, justAfter, w), ScopePlot(broken, justAfter, w));
      }
    }
  }
}

TEST(ScopeChannels, RefreshTicksEveryChannelAndLaysOutTheStrips) {
  Schematic s;
  s.ScopeCount = 3;
  s.ScopeSlots[1] = 4;
  s.ScopeSlots[3] = 7;  // oscilloscope 2 was removed
  ScopeChannels c;
  RefreshScopeList(c, s);
  EXPECT_EQ(c.items, (std::vector<std::string>{"Осциллограф1", "Осциллограф2", "Осциллограф3"}));
  // items and ticked count from 0, while ScopeSlots, panelVisible and panelTop count from 1:
  // channel 3 is ticked[2] and panelTop[3].
  EXPECT_EQ(c.ticked, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(c.panelVisible[1]);
  EXPECT_FALSE(c.panelVisible[2]);
  EXPECT_TRUE(c.panelVisible[3]);
  EXPECT_EQ(c.panelTop[3], 60);
  // A shown strip takes 60: two strips give 185, and one gives 125 below.
  EXPECT_EQ(c.windowHeight, 185);

  c.ticked[0] = false;  // the user unticks channel 1: channel 3 moves up
  layoutScopeChannels(c, s);
  EXPECT_EQ(c.panelTop[3], 0);
  EXPECT_EQ(c.windowHeight, 125);

  c.ticked[2] = false;  // nothing shown: the height stays
  layoutScopeChannels(c, s);
  EXPECT_FALSE(c.panelVisible[3]);
  EXPECT_EQ(c.windowHeight, 125);
}

}  // namespace
}  // namespace korvex
