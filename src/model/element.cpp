/*
 * Turns leg patterns into an element's pins, and its cell position and bitmap size into the pixel
 * rectangle of its picture.
 */
#include "model/element.h"

#include <algorithm>

namespace korvex {

void buildPins(TElement& e, std::string_view inputs, std::string_view outputs) {
  const auto ones = [](std::string_view s) { return std::count(s.begin(), s.end(), '1'); };
  e.Pins.assign(static_cast<std::size_t>(ones(inputs) + ones(outputs)), TPin{});
  std::size_t k = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i] == '1') {
      e.Pins[k].DX = 0;
      e.Pins[k].DY = static_cast<std::int32_t>(i + 1);
      ++k;
    }
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i] == '1') {
      // Width must be set before the call, as the right-hand legs take their DX from it: width 7
      // with outputs "010001" gives pins at (7, 2) and (7, 6).
      e.Pins[k].DX = e.Width;
      e.Pins[k].DY = static_cast<std::int32_t>(i + 1);
      ++k;
    }
  }
}

std::int32_t Min(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
std::int32_t Max(std::int32_t a, std::int32_t b) { return a > b ? a : b; }

PixelRect pictureRect(const TElement& e, int gridStep) {
  const auto pixel = [gridStep](std::int32_t cell) {
    // Widened to 64 bits before multiplying, so a far-off cell can't overflow int before the clamp
    // brings it into range.
    const std::int64_t v = static_cast<std::int64_t>(cell) * gridStep + 2;
    return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 24), 1 << 24));
  };
  PixelRect r{pixel(e.X), pixel(e.Y), 0, 0};
  if (e.Image) {
    r.Width = e.Image->Picture.width * gridStep / 10;
    r.Height = e.Image->Picture.height * gridStep / 10;
  }
  return r;
}

}  // namespace korvex
