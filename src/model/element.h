#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"
#include "model/element_kinds.h"

namespace korvex {

struct TPin {
  std::int32_t DX = 0;
  std::int32_t DY = 0;
  bool Value = false;
  bool IsInput = false;
  std::int32_t Number = 0;
  std::int32_t ChangeTime = 0;
  bool NextValue = false;
  bool operator==(const TPin&) const = default;
};

// The element's picture control as the core sees it: the desktop keeps one widget per Id,
// placed from the element's cell (pictureRect).
struct ElementImage {
  std::uint64_t Id = 0;
  std::int32_t Tag = 0;  // element index; 0 = belongs to no element
  bool Visible = false;
  Bitmap Picture;
};

struct TElement {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<TPin> Pins;
  std::int32_t TimeLH = 0;
  std::int32_t TimeHL = 0;
  std::unique_ptr<ElementImage> Image;
  bool Selected = false;
  std::string Name;
  bool State = false;
  std::unique_ptr<std::vector<std::string>> Script;
  std::vector<std::int32_t> Trace;

  ElementKind kind() const { return kindOf(Name); }
};

// Where an element's picture control lies in panel pixels at gridStep pixels per cell: two
// pixels into its cell (a cell far off the field is kept within 2^24 pixels), its bitmap's
// size scaled by gridStep / 10.
struct PixelRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
PixelRect pictureRect(const TElement& e, int gridStep);

// Pins from the two leg-pattern strings: inputs on the left edge, then outputs on the right.
void buildPins(TElement& e, std::string_view inputs, std::string_view outputs);

std::int32_t Min(std::int32_t a, std::int32_t b);
std::int32_t Max(std::int32_t a, std::int32_t b);

}  // namespace korvex
