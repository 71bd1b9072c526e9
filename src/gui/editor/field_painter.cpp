#include "gui/editor/field_painter.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "gui/common/qt_pictures.h"

namespace korvex {
namespace {

// Pixels of one piece, collected first so that each is XORed once however the strokes meet.
class Stroke {
 public:
  explicit Stroke(QImage& img) : img_(img) {}

  // Both corners are included and parts outside the image are cut off; a reversed range adds
  // nothing.
  void rect(int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y <= std::min(img_.height() - 1, y1); ++y) {
      for (int x = std::max(0, x0); x <= std::min(img_.width() - 1, x1); ++x)
        pixels_.push_back({x, y});
    }
  }
  void disc(int cx, int cy, int diameter) {
    if (diameter <= 1) {
      rect(cx, cy, cx, cy);
      return;
    }
    // Halving rounds down, so diameters 4 and 5 both give radius 2, a disc five pixels across.
    const int r = diameter / 2;
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (dx * dx + dy * dy <= r * r) rect(cx + dx, cy + dy, cx + dx, cy + dy);
      }
    }
  }
  void xorWith(QRgb colour) {
    // unique() removes only neighbouring duplicates, so equal points are first sorted next to each
    // other. A pixel left in twice would be XORed twice and so not change at all.
    std::sort(pixels_.begin(), pixels_.end(), [](const QPoint& a, const QPoint& b) {
      return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    pixels_.erase(std::unique(pixels_.begin(), pixels_.end()), pixels_.end());
    // Alpha is kept out of the mask, so the pixel's top byte does not change.
    const QRgb mask = colour & 0x00FFFFFF;
    const bool bytes = img_.format() == QImage::Format_Grayscale8;
    for (const QPoint& p : pixels_) {
      if (bytes) {
        img_.scanLine(p.y())[p.x()] ^= 0xFF;  // a mark layer: on or off
        continue;
      }
      auto* line = reinterpret_cast<QRgb*>(img_.scanLine(p.y()));
      line[p.x()] ^= mask;
    }
    // Emptied so that the next piece starts afresh on the same image.
    pixels_.clear();
  }

 private:
  QImage& img_;
  std::vector<QPoint> pixels_;
};

}  // namespace

// The model keeps red in the lowest byte, Qt keeps blue there: 0xFF8000 becomes red 0, green 128,
// blue 255.
QRgb toRgb(std::int32_t bgr) {
  const auto v = static_cast<std::uint32_t>(bgr);
  return qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
              static_cast<int>((v >> 16) & 0xFF));
}

// The inverse of toRgb(); alpha is dropped.
std::int32_t toBgr(QRgb rgb) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(qRed(rgb)) |
                                   (static_cast<std::uint32_t>(qGreen(rgb)) << 8) |
                                   (static_cast<std::uint32_t>(qBlue(rgb)) << 16));
}

QImage makeFieldImage(int gridStep) {
  const int side = fieldSide(gridStep);
  return QImage(side, side, QImage::Format_RGB32);
}

void paintBackground(QImage& field, int gridStep, std::int32_t desktop, std::int32_t grid) {
  field.fill(toRgb(desktop));
  const QRgb dot = toRgb(grid);
  for (int c = 0; c <= 200; ++c) {
    for (int r = 0; r <= 200; ++r) {
      const int x = c * gridStep, y = r * gridStep;
      // setPixel() needs coordinates inside the image, and the field passed in may be smaller than
      // the grid.
      if (x < field.width() && y < field.height()) field.setPixel(x, y, dot);
    }
  }
}

void DrawField(QImage& field, const NodeGrid& wires, const NodeGrid& nets, int g, int hoverNet) {
  // Takes pixel (1, 1) as the desktop colour, beside the dot at (0, 0). The mask is that colour
  // XOR blue, so XORing it onto the desktop leaves pure blue: the hovered net shows blue on any
  // desktop colour.
  DrawField(field, wires, nets, g, hoverNet, (field.pixel(1, 1) & 0x00FFFFFF) ^ 0x000000FF);
}

void DrawField(QImage& field, const NodeGrid& wires, const NodeGrid& nets, int g, int hoverNet,
               QRgb highlight) {
  DrawField(field, wires, nets, g, hoverNet, highlight, {}, 0, field.rect());
}

void DrawField(QImage& field, const NodeGrid& wires, const NodeGrid& nets, int g, int hoverNet,
               QRgb highlight, const std::vector<bool>& warned, QRgb warning) {
  DrawField(field, wires, nets, g, hoverNet, highlight, warned, warning, field.rect());
}

QRect netsArea(const NodeGrid& nets, int g, int a, int b) {
  int c0 = NodeGrid::kSide, r0 = NodeGrid::kSide, c1 = -1, r1 = -1;
  for (int c = 0; c <= 200; ++c) {
    for (int r = 0; r <= 200; ++r) {
      const int n = nets(c, r);
      if (n < 0 || (n != a && n != b)) continue;
      c0 = std::min(c0, c);
      c1 = std::max(c1, c);
      r0 = std::min(r0, r);
      r1 = std::max(r1, r);
    }
  }
  if (c1 < 0) return {};
  // A piece reaches half a cell from its node, a junction's dot as far.
  return QRect(QPoint(c0 * g - g, r0 * g - g), QPoint(c1 * g + g, r1 * g + g));
}

void DrawField(QImage& field, const NodeGrid& wires, const NodeGrid& nets, int g, int hoverNet,
               QRgb highlight, const std::vector<bool>& warned, QRgb warning, const QRect& clip) {
  const WirePen pen(g);
  const int h = pen.h, e = pen.e, lo = pen.lo, hi = pen.hi;
  const QRgb masks[] = {0, 0x00FFFFFF, highlight & 0x00FFFFFF, warning & 0x00FFFFFF};
  const auto isWarned = [&warned](int net) {
    return net >= 0 && static_cast<std::size_t>(net) < warned.size() &&
           warned[static_cast<std::size_t>(net)];
  };
  const int width = field.width(), height = field.height();
  // Every piece marks its pixels first and each marked pixel is XORed once, so a junction's
  // dot and the pieces it overlaps never cancel out into a gap. The first piece to reach a
  // pixel gives its colour, the same on every call.
  // Kept between calls all zero: only the marked pixels are set, and cleared again at the end,
  // so a call costs what it draws rather than the field's size.
  static std::vector<std::uint8_t> colourOf;
  static std::vector<int> marked;
  const std::size_t pixels =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(std::max(0, height));
  if (colourOf.size() != pixels) colourOf.assign(pixels, 0);
  marked.clear();
  const QRect area = clip & field.rect();
  if (area.isEmpty()) return;
  const auto fill = [&](int x0, int y0, int x1, int y1, std::uint8_t colour) {
    x0 = std::max(area.left(), x0);
    y0 = std::max(area.top(), y0);
    x1 = std::min(area.right(), x1);
    y1 = std::min(area.bottom(), y1);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const int i = y * width + x;
        if (colourOf[static_cast<std::size_t>(i)]) continue;
        colourOf[static_cast<std::size_t>(i)] = colour;
        marked.push_back(i);
      }
    }
  };
  // The nodes whose pieces can reach the area, in the whole call's order, so that a pixel
  // goes to the same piece.
  const int cFrom = std::max(0, area.left() / g - 1), cTo = std::min(200, area.right() / g + 1);
  const int rFrom = std::max(0, area.top() / g - 1), rTo = std::min(200, area.bottom() / g + 1);
  for (int c = cFrom; c <= cTo; ++c) {
    for (int r = rFrom; r <= rTo; ++r) {
      const std::int32_t v = wires(c, r);
      const int arms = wireArms(v);
      if (arms < 0) continue;
      const int net = nets(c, r);
      const std::uint8_t colour = isWarned(net) ? 3 : net == hoverNet ? 2 : 1;
      const int px = c * g, py = r * g;
      if (v == code::kJunction) {
        // Arms towards the pieces that reach this node, so that nothing shows between them and
        // the dot, whatever the step.
        const auto reaches = [&](int nc, int nr, int arm) {
          return NodeGrid::inside(nc, nr) && wireArms(wires(nc, nr)) > 0 &&
                 (wireArms(wires(nc, nr)) & arm) != 0;
        };
        fill(px + lo, py + lo, px + hi, py + hi, colour);
        if (reaches(c - 1, r, kEastArm)) fill(px - h, py + lo, px + lo - 1, py + hi, colour);
        if (reaches(c + 1, r, kWestArm)) fill(px + hi + 1, py + lo, px + e, py + hi, colour);
        if (reaches(c, r - 1, kSouthArm)) fill(px + lo, py - h, px + hi, py + lo - 1, colour);
        if (reaches(c, r + 1, kNorthArm)) fill(px + lo, py + hi + 1, px + hi, py + e, colour);
        const int radius = pen.junctionRadius;
        for (int dy = -radius; dy <= radius; ++dy) {
          for (int dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dy * dy <= radius * radius) {
              fill(px + dx, py + dy, px + dx, py + dy, colour);
            }
          }
        }
        continue;
      }
      fill(px + lo, py + lo, px + hi, py + hi, colour);
      if (arms & kWestArm) fill(px - h, py + lo, px + lo - 1, py + hi, colour);
      if (arms & kEastArm) fill(px + hi + 1, py + lo, px + e, py + hi, colour);
      if (arms & kNorthArm) fill(px + lo, py - h, px + hi, py + lo - 1, colour);
      if (arms & kSouthArm) fill(px + lo, py + hi + 1, px + hi, py + e, colour);
    }
  }
  auto* bits = reinterpret_cast<QRgb*>(field.bits());
  const int stride = static_cast<int>(field.bytesPerLine() / 4);
  for (const int i : marked) {
    const int y = i / width, x = i % width;
    bits[y * stride + x] ^= masks[colourOf[static_cast<std::size_t>(i)]];
    colourOf[static_cast<std::size_t>(i)] = 0;
  }
}

// The corners may come in either order. A second call with the same points erases the rectangle.
void DrawSelectionRectangle(QImage& field, QPoint a, QPoint b) {
  const int x0 = std::min(a.x(), b.x()), x1 = std::max(a.x(), b.x());
  const int y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
  Stroke s(field);
  // Dashes of four pixels on, four off, counted along each side.
  for (int x = x0; x <= x1; ++x) {
    // Counted from the left end: with x0 = 10, pixels 10 to 13 are drawn, 14 to 17 left out, and
    // 18 starts the next dash.
    if ((x - x0) % 8 < 4) {
      // In a rectangle of zero height both lines add the same pixel; Stroke reduces them to one,
      // so the line stays visible.
      s.rect(x, y0, x, y0);
      s.rect(x, y1, x, y1);
    }
  }
  // The corners already belong to the horizontal sides, so the vertical ones begin and end one
  // pixel further in.
  for (int y = y0 + 1; y < y1; ++y) {
    if ((y - y0) % 8 < 4) {
      s.rect(x0, y, x0, y);
      s.rect(x1, y, x1, y);
    }
  }
  s.xorWith(0x00FFFFFF);
}

// The colour is an XOR mask, not the colour that appears; the same call again removes the dot.
void xorFieldDot(QImage& field, int x, int y, int diameter, QRgb colour) {
  Stroke s(field);
  s.disc(x, y, diameter);
  s.xorWith(colour);
}

// Pixels of the key colour become transparent wherever they lie, also inside the drawing, not only
// around it.
QImage keyedPicture(const Bitmap& picture) {
  QImage img = toQImage(picture).convertToFormat(QImage::Format_ARGB32);
  // An empty picture has no bottom-left pixel to read.
  if (img.isNull()) return img;
  const QRgb key = img.pixel(0, img.height() - 1);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if (line[x] == key) line[x] = 0;
    }
  }
  return img;
}

namespace {

// Where and how large an element's picture shows in field pixels: its control, less the
// panel's 2-pixel margin, with the picture scaled into it keeping its proportions.
QRect fieldRectOf(const TElement& e, int gridStep) {
  const PixelRect r = pictureRect(e, gridStep);
  const Bitmap& b = e.Image->Picture;
  const QSize size = QSize(b.width, b.height).scaled(QSize(r.Width, r.Height), Qt::KeepAspectRatio);
  return QRect(QPoint(r.Left - 2, r.Top - 2), size);
}

template <typename F>
void forEachPicture(const Schematic& s, F&& f) {
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    if (e.Image && e.Image->Visible && e.Image->Picture.width > 0 && e.Image->Picture.height > 0)
      f(e);
  }
}

}  // namespace

QImage renderField(const FieldScene& scene) {
  const int g = scene.gridStep;
  QImage field = makeFieldImage(g);
  // The dots go in after the wires, where no wire is, as the field shows them.
  paintBackground(field, g, scene.desktop, scene.desktop);
  DrawField(field, scene.wires, scene.nets, g, -1);
  if (scene.withGrid) {
    const QRgb desktop = toRgb(scene.desktop), dot = toRgb(scene.grid);
    for (int c = 0; c <= 200; ++c) {
      for (int r = 0; r <= 200; ++r) {
        if (field.pixel(c * g, r * g) == desktop) field.setPixel(c * g, r * g, dot);
      }
    }
  }
  QPainter p(&field);
  forEachPicture(scene.schematic, [&](const TElement& e) {
    const ElementImage& img = *e.Image;
    const QRect to = fieldRectOf(e, scene.gridStep);
    p.drawImage(to.topLeft(),
                scalePicture(keyedPicture(img.Picture), to.size(), toRgb(scene.desktop)));
  });
  return field;
}

FieldDrawing fieldDrawing(const FieldScene& scene) {
  FieldDrawing d;
  d.gridStep = scene.gridStep;
  d.desktop = scene.desktop;
  d.grid = scene.grid;
  d.withGrid = scene.withGrid;
  addWires(d, scene.wires);
  forEachPicture(scene.schematic, [&](const TElement& e) {
    const ElementImage& img = *e.Image;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    keyedPicture(img.Picture).save(&buffer, "PNG");
    const QRect at = fieldRectOf(e, scene.gridStep);
    d.pictures.push_back({at.x(), at.y(), at.width(), at.height(), png.toStdString()});
  });
  return d;
}

}  // namespace korvex
