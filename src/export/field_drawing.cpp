/*
 * Turns the router's grid codes into wire pieces and junctions, and a grid step into the pixel
 * measures for drawing them.
 */
#include "export/field_drawing.h"

#include <algorithm>

namespace korvex {

int wireArms(std::int32_t v) {
  switch (v) {
    case code::kWestEast:
      return kWestArm | kEastArm;
    case code::kNorthSouth:
      return kNorthArm | kSouthArm;
    case code::kWestNorth:
      return kWestArm | kNorthArm;
    case code::kWestSouth:
      return kWestArm | kSouthArm;
    case code::kEastNorth:
      return kEastArm | kNorthArm;
    case code::kEastSouth:
      return kEastArm | kSouthArm;
    case code::kCrossing:
      return kWestArm | kEastArm | kNorthArm | kSouthArm;
    case code::kJunction:
      return 0;
    default:
      return -1;
  }
}

// At step 10: h 5, e 4, w 2, lo 0, hi 1, radius 5. h + 1 + e equals the step, so neighbouring
// pieces meet without gap or overlap.
WirePen::WirePen(int g)
    : h(g / 2),
      e(g - g / 2 - 1),
      w(std::max(1, g / 5)),
      lo(-(w - 1) / 2),
      hi(w / 2),
      junctionRadius(5 * w / 2) {}

int fieldSide(int gridStep) { return gridStep * 2000 / 10 + 1; }

void addWires(FieldDrawing& drawing, const NodeGrid& wires) {
  for (int c = 0; c <= 200; ++c) {
    for (int r = 0; r <= 200; ++r) {
      const int arms = wireArms(wires(c, r));
      // Codes that draw nothing give -1 and pass neither test.
      if (arms > 0) drawing.pieces.push_back({c, r, arms});
      if (arms == 0) drawing.junctions.push_back({c, r});
    }
  }
}

}  // namespace korvex
