#pragma once

#include "model/element.h"

namespace korvex {

// The pin under (x, y), a point relative to the element's picture at grid step g: the first
// pin whose zone (one cell to either side of its column, half a cell above and below its
// row, strictly) holds the point, looked for only in the first and last column and beyond.
// -1 when there is none.
int pinZoneHit(const TElement& e, int x, int y, int g);

}  // namespace korvex
