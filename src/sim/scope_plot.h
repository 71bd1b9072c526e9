#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/schematic.h"

namespace korvex {

struct PlotPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PlotPoint&) const = default;
};

inline constexpr int kPlotLow = 30;
inline constexpr int kPlotHigh = 5;

// The polyline of one oscilloscope strip of width w: the start point, then one point per
// time unit shown, the newest at x = w - 1. Costs O(w + the changes given), or for a history
// O(w + the changes shown), whatever simTime is. `highBefore`: the level before the
// first time in `trace`.
std::vector<PlotPoint> ScopePlot(std::span<const std::int32_t> trace, std::int32_t simTime,
                                 int width, bool highBefore = false);
std::vector<PlotPoint> ScopePlot(const TraceHistory& trace, std::int32_t simTime, int width);

// The channel list and strip layout of the oscilloscopes window, as plain state.
struct ScopeChannels {
  static constexpr int kStripHeight = 60;
  static constexpr int kFrameExtra = 65;

  std::vector<std::string> items;  // "Осциллограф" + n
  std::vector<bool> ticked;
  std::array<bool, 6> panelVisible{};  // channels 1..5
  std::array<int, 6> panelTop{};
  int windowHeight = 374;
};

void RefreshScopeList(ScopeChannels& channels, const Schematic& schematic);
void layoutScopeChannels(ScopeChannels& channels, const Schematic& schematic);

}  // namespace korvex
