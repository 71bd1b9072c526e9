#pragma once

#include <cstdint>
#include <vector>

namespace korvex {

// A picture as plain pixels, 0x00RRGGBB, row by row from the top.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  Bitmap() = default;
  Bitmap(int w, int h, std::uint32_t fill = 0x00FFFFFF)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

  bool empty() const { return width <= 0 || height <= 0; }
  std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Bitmap&) const = default;
};

// The selection highlight: XORs with yellow every pixel within 10 x controlHeight of the
// segment (25, 40)-(10, 60). Applying it twice with one height restores the bitmap.
void applyHighlight(Bitmap& bitmap, int controlHeight);

// XORs a filled dot of the given diameter centred at (cx, cy); twice restores the bitmap.
void xorDot(Bitmap& bitmap, int cx, int cy, int diameter, std::uint32_t colour);

}  // namespace korvex
