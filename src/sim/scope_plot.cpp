/*
 * Turns a list of level-change times into a polyline, and keeps the channel list and strip
 * positions of the oscilloscopes window. Refreshing rebuilds the list with every channel ticked,
 * then hands over to the layout, which unticks those without a slot and stacks the rest.
 */
#include "sim/scope_plot.h"

#include <algorithm>

#include "model/element_kinds.h"

namespace korvex {

std::vector<PlotPoint> ScopePlot(const std::vector<std::int32_t>& trace, std::int32_t simTime,
                                 int width) {
  const std::int64_t s = simTime, w = width;
  std::vector<PlotPoint> points;
  // While the trace is shorter than the strip, the start point lies one pixel left of time 0:
  // width 100 at time 10 gives 88, then points 89 to 99.
  points.push_back({static_cast<int>(s < w ? w - s - 2 : -1), kPlotLow});
  if (s < 0) return points;

  // Changes are taken in order, each at the time unit it names; an entry that is below the
  // time already reached is never taken, and neither is anything after it.
  std::size_t usable = 0;
  // The accepted prefix is in ascending order, which the binary search below relies on.
  while (usable < trace.size() && trace[usable] >= 0 &&
         (usable == 0 || trace[usable] >= trace[usable - 1])) {
    ++usable;
  }
  const auto begin = trace.begin();
  const auto end = begin + static_cast<std::ptrdiff_t>(usable);

  const std::int64_t first = std::max<std::int64_t>(0, s - w);
  // Level before the first time drawn: parity of the changes before it.
  auto it = std::lower_bound(begin, end, first);
  bool high = (it - begin) % 2 != 0;
  points.reserve(static_cast<std::size_t>(s - first + 2));
  for (std::int64_t i = first; i <= s; ++i) {
    // Two changes at the same time cancel out, leaving the level as it was.
    while (it != end && *it == i) {
      high = !high;
      ++it;
    }
    points.push_back({static_cast<int>(w - s + i - 1), high ? kPlotHigh : kPlotLow});
  }
  return points;
}

void RefreshScopeList(ScopeChannels& c, const Schematic& schematic) {
  // All five are hidden here because the layout visits only channels up to ScopeCount.
  for (int n = 1; n <= 5; ++n) c.panelVisible[static_cast<std::size_t>(n)] = false;
  c.items.clear();
  c.ticked.clear();
  for (int n = 1; n <= schematic.ScopeCount; ++n) {
    c.items.push_back(
        std::string(kindInfo(ElementKind::Oscilloscope).word).append(std::to_string(n)));
    c.ticked.push_back(true);
  }
  layoutScopeChannels(c, schematic);
}

void layoutScopeChannels(ScopeChannels& c, const Schematic& schematic) {
  for (std::size_t i = 0; i < c.ticked.size(); ++i) {
    const std::size_t slot = i + 1;
    // The range test comes first, so ScopeSlots is not read past slot 5.
    if (c.ticked[i] && (slot > 5 || schematic.ScopeSlots[slot] == 0)) c.ticked[i] = false;
  }
  int total = 0;
  const int channels = std::min(schematic.ScopeCount, 5);
  for (int n = 1; n <= channels; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    const auto panel = static_cast<std::size_t>(n);
    if (i < c.ticked.size() && c.ticked[i]) {
      c.panelVisible[panel] = true;
      c.panelTop[panel] = total;
      total += ScopeChannels::kStripHeight;
    } else {
      c.panelVisible[panel] = false;
    }
  }
  // Channels 1 and 3 ticked get tops 0 and 60 and a height of 120 + 65 = 185. With none shown the
  // previous height stays.
  if (total != 0) c.windowHeight = total + ScopeChannels::kFrameExtra;
}

}  // namespace korvex
