/*
 * Draws reversible marks by XOR straight into a bitmap's pixels, touching only the three colour
 * bytes.
 */
#include "base/bitmap.h"

namespace korvex {

void applyHighlight(Bitmap& bitmap, int controlHeight) {
  if (bitmap.empty() || controlHeight <= 0) return;
  constexpr std::int64_t ax = 25, ay = 40, bx = 10, by = 60;
  constexpr std::int64_t dx = bx - ax, dy = by - ay;
  constexpr std::int64_t len2 = dx * dx + dy * dy;
  const std::int64_t r = 10LL * controlHeight;
  const std::int64_t r2 = r * r;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      // Distance to the segment in exact integer arithmetic: scaled by len2 to avoid division.
      const std::int64_t px = x - ax, py = y - ay;
      // t is the projection on the segment times its length, from 0 to len2 = 625; outside that
      // range the nearer end point decides.
      const std::int64_t t = px * dx + py * dy;
      bool inside;
      if (t <= 0) {
        inside = px * px + py * py <= r2;
      } else if (t >= len2) {
        const std::int64_t qx = x - bx, qy = y - by;
        inside = qx * qx + qy * qy <= r2;
      } else {
        const std::int64_t cross = px * dy - py * dx;
        // Cross squared over len2 is the squared distance. For pixel (20, 40) cross is -100, so
        // 10000 / 625 = 16, a distance of 4.
        inside = cross * cross <= r2 * len2;
      }
      if (inside) bitmap.at(x, y) ^= 0x00FFFF00u;
    }
  }
}

void xorDot(Bitmap& b, int cx, int cy, int diameter, std::uint32_t colour) {
  // Halving rounds down, so diameters 4 and 5 draw the same dot.
  const int r = diameter / 2;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      const int x = cx + dx, y = cy + dy;
      if (dx * dx + dy * dy > r * r || x < 0 || y < 0 || x >= b.width || y >= b.height) continue;
      b.at(x, y) ^= colour & 0x00FFFFFF;
    }
  }
}

}  // namespace korvex
