#include "gui/editor/field_painter.h"

#include <algorithm>
#include <vector>

namespace korvex {
namespace {

// Pixels of one piece, collected first so that each is XORed once however the strokes meet.
class Stroke {
 public:
  explicit Stroke(QImage& img) : img_(img) {}

  void rect(int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y <= std::min(img_.height() - 1, y1); ++y) {
      for (int x = std::max(0, x0); x <= std::min(img_.width() - 1, x1); ++x) pixels_.push_back({x, y});
    }
  }
  void disc(int cx, int cy, int diameter) {
    if (diameter <= 1) {
      rect(cx, cy, cx, cy);
      return;
    }
    const int r = diameter / 2;
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (dx * dx + dy * dy <= r * r) rect(cx + dx, cy + dy, cx + dx, cy + dy);
      }
    }
  }
  void xorWith(QRgb colour) {
    std::sort(pixels_.begin(), pixels_.end(), [](const QPoint& a, const QPoint& b) {
      return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    pixels_.erase(std::unique(pixels_.begin(), pixels_.end()), pixels_.end());
    const QRgb mask = colour & 0x00FFFFFF;
    for (const QPoint& p : pixels_) {
      auto* line = reinterpret_cast<QRgb*>(img_.scanLine(p.y()));
      line[p.x()] ^= mask;
    }
    pixels_.clear();
  }

 private:
  QImage& img_;
  std::vector<QPoint> pixels_;
};

}  // namespace

QRgb toRgb(std::int32_t bgr) {
  const auto v = static_cast<std::uint32_t>(bgr);
  return qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

std::int32_t toBgr(QRgb rgb) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(qRed(rgb)) |
                                   (static_cast<std::uint32_t>(qGreen(rgb)) << 8) |
                                   (static_cast<std::uint32_t>(qBlue(rgb)) << 16));
}

QImage makeFieldImage(int gridStep) {
  const int side = gridStep * 2000 / 10 + 1;
  return QImage(side, side, QImage::Format_RGB32);
}

void paintBackground(QImage& field, int gridStep, std::int32_t desktop, std::int32_t grid) {
  field.fill(toRgb(desktop));
  const QRgb dot = toRgb(grid);
  for (int c = 0; c <= 200; ++c) {
    for (int r = 0; r <= 200; ++r) {
      const int x = c * gridStep, y = r * gridStep;
      if (x < field.width() && y < field.height()) field.setPixel(x, y, dot);
    }
  }
}

void DrawField(QImage& field, const NodeGrid& wires, const NodeGrid& nets, int g, int hoverNet) {
  const int h = g / 2;
  // The half after the node reaches the next node's half, also at odd steps.
  const int e = g - h - 1;
  const int w = std::max(1, g / 5);
  const int lo = -(w - 1) / 2, hi = w / 2;  // pen thickness around the line
  const QRgb white = 0x00FFFFFF;
  const QRgb highlight = (field.pixel(1, 1) & 0x00FFFFFF) ^ 0x000000FF;
  const int width = field.width(), height = field.height();
  // The centre square and the four arms are disjoint, so a piece XORs each pixel once.
  const auto fill = [&](int x0, int y0, int x1, int y1, QRgb mask) {
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(width - 1, x1);
    y1 = std::min(height - 1, y1);
    for (int y = y0; y <= y1; ++y) {
      auto* line = reinterpret_cast<QRgb*>(field.scanLine(y));
      for (int x = x0; x <= x1; ++x) line[x] ^= mask;
    }
  };
  enum Arm { West = 1, East = 2, North = 4, South = 8 };
  for (int c = 0; c <= 200; ++c) {
    for (int r = 0; r <= 200; ++r) {
      const std::int32_t v = wires(c, r);
      if (v < code::kWestEast || v > code::kJunction) continue;
      int arms;
      switch (v) {
        case code::kWestEast: arms = West | East; break;
        case code::kNorthSouth: arms = North | South; break;
        case code::kWestNorth: arms = West | North; break;
        case code::kWestSouth: arms = West | South; break;
        case code::kEastNorth: arms = East | North; break;
        case code::kEastSouth: arms = East | South; break;
        case code::kCrossing: arms = West | East | North | South; break;
        case code::kJunction: arms = 0; break;
        default: continue;
      }
      const QRgb mask = (nets(c, r) == hoverNet ? highlight : white) & 0x00FFFFFF;
      const int px = c * g, py = r * g;
      if (v == code::kJunction) {
        const int radius = 5 * w / 2;
        for (int dy = -radius; dy <= radius; ++dy) {
          for (int dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dy * dy <= radius * radius) fill(px + dx, py + dy, px + dx, py + dy, mask);
          }
        }
        continue;
      }
      fill(px + lo, py + lo, px + hi, py + hi, mask);
      if (arms & West) fill(px - h, py + lo, px + lo - 1, py + hi, mask);
      if (arms & East) fill(px + hi + 1, py + lo, px + e, py + hi, mask);
      if (arms & North) fill(px + lo, py - h, px + hi, py + lo - 1, mask);
      if (arms & South) fill(px + lo, py + hi + 1, px + hi, py + e, mask);
    }
  }
}

void DrawSelectionRectangle(QImage& field, QPoint a, QPoint b) {
  const int x0 = std::min(a.x(), b.x()), x1 = std::max(a.x(), b.x());
  const int y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
  Stroke s(field);
  // Dashes of four pixels on, four off, counted along each side.
  for (int x = x0; x <= x1; ++x) {
    if ((x - x0) % 8 < 4) {
      s.rect(x, y0, x, y0);
      s.rect(x, y1, x, y1);
    }
  }
  for (int y = y0 + 1; y < y1; ++y) {
    if ((y - y0) % 8 < 4) {
      s.rect(x0, y, x0, y);
      s.rect(x1, y, x1, y);
    }
  }
  s.xorWith(0x00FFFFFF);
}

void xorFieldDot(QImage& field, int x, int y, int diameter, QRgb colour) {
  Stroke s(field);
  s.disc(x, y, diameter);
  s.xorWith(colour);
}

}  // namespace korvex
