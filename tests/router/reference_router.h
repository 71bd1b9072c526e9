#pragma once

#include <cstdint>
#include <vector>

#include "model/schematic.h"

namespace korvex::testing {

// A plain, slow transcription of the wave router used to check the fast one node for node.
struct ReferenceGrids {
  std::vector<std::int32_t> wire;  // [x * 201 + y]
  std::vector<std::int32_t> net;
  std::uint64_t pops = 0;
  std::uint64_t rollbacks = 0;  // traces that could not get back to the start
};

ReferenceGrids referenceRouteAll(const Schematic& s);

}  // namespace korvex::testing
