/*
 * Tests a point against an element's pins, scaling their cells to pixels.
 */
#include "workbench/pin_zone.h"

namespace korvex {

int pinZoneHit(const TElement& e, int x, int y, int g) {
  // With Width 5 and g 10, x from 10 to 40 is refused.
  if (!(x < g || x > (e.Width - 1) * g)) return -1;
  const int h = g / 2;
  for (std::size_t p = 0; p < e.Pins.size(); ++p) {
    const TPin& pin = e.Pins[p];
    if ((pin.DX - 1) * g < x && x < (pin.DX + 1) * g && pin.DY * g - h < y && y < pin.DY * g + h) {
      return static_cast<int>(p);
    }
  }
  return -1;
}

}  // namespace korvex
