#pragma once

#include <optional>
#include <vector>

#include "model/schematic.h"

namespace korvex {

// The shift (in cells) that brings the elements `moving`, as one group, to where none of
// their bodies shares a node with the body of any other element and all stay on the field:
// the nearest in a straight line, then the one with the smaller row shift, then the smaller
// column shift, up before down and left before right. (0, 0) when they lie free now; none when the
// field has no such place.
struct CellShift {
  int dx = 0, dy = 0;
  bool operator==(const CellShift&) const = default;
};
std::optional<CellShift> nearestFreeShift(const Schematic& s, const std::vector<int>& moving);

}  // namespace korvex
