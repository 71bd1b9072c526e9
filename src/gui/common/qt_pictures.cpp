/*
 * Converts pictures between the program's Bitmap and Qt's images, scales them to stand out on the
 * desktop, and draws special elements, chip names and icons. Element pictures are painted on a
 * QImage and handed back as a Bitmap without alpha, so a painter has to be finished before
 * toBitmap reads the image. Icons stay pixmaps with a transparent ground.
 */
#include "gui/common/qt_pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <map>

namespace korvex {

QImage toQImage(const Bitmap& b) {
  QImage img(b.width, b.height, QImage::Format_RGB32);
  for (int y = 0; y < b.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    // A Bitmap's pixels carry colour only, so the alpha is set to opaque here and masked off again
    // in toBitmap.
    for (int x = 0; x < b.width; ++x) line[x] = 0xFF000000u | b.at(x, y);
  }
  return img;
}

Bitmap toBitmap(const QImage& src) {
  // Gives every source format the same 32-bit pixels, which the cast below needs.
  const QImage img = src.convertToFormat(QImage::Format_RGB32);
  Bitmap b(img.width(), img.height(), 0);
  for (int y = 0; y < b.height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < b.width; ++x) b.at(x, y) = line[x] & 0x00FFFFFF;
  }
  return b;
}

namespace {

// The largest difference in one channel, 0 to 255: yellow against white is 255 by its blue alone.
int contrast(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

// Each target pixel takes, from the box of source pixels it covers, the one that stands out most
// against the desktop. Averaging would fade a one-pixel line when shrinking; this keeps its
// strength. A box of transparent pixels alone stays transparent.
QImage scalePicture(const QImage& picture, QSize size, QRgb desktop) {
  constexpr int kFaint = 96;  // below this a pixel hardly shows on the desktop
  QImage out(size, QImage::Format_ARGB32);
  out.fill(0);
  // A null picture has no row to read, while each box below spans at least one.
  if (picture.isNull() || size.isEmpty()) return out;
  const QImage src = picture.convertToFormat(QImage::Format_ARGB32);
  const bool dark = qGray(desktop) < kFaint;
  const int sw = src.width(), sh = src.height(), tw = size.width(), th = size.height();
  // Line art lies on the transparent ground; a dark text on an opaque light label shows
  // already. Told by which of the two is more about the pixel.
  const auto onGround = [&](int x, int y) {
    // Looks at up to 5 by 5 pixels, fewer at the edges. A line crossing a clear ground gives 20
    // ground against 0 light, so it is line art; the same line on a white label over a black
    // desktop gives 0 against 20. A tie counts as label.
    int ground = 0, light = 0;
    for (int ny = std::max(0, y - 2); ny <= std::min(sh - 1, y + 2); ++ny) {
      const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(ny));
      for (int nx = std::max(0, x - 2); nx <= std::min(sw - 1, x + 2); ++nx) {
        if (qAlpha(row[nx]) == 0) {
          ++ground;
        } else if (contrast(row[nx], desktop) >= 2 * kFaint) {
          ++light;
        }
      }
    }
    return ground > light;
  };
  const auto visible = [&](QRgb p, int x, int y) {
    // The flip turns black into white and leaves the alpha alone. It happens on a dark desktop
    // only, and only to faint pixels, so line art keeps the colours that already show.
    return dark && contrast(p, desktop) < kFaint && onGround(x, y) ? p ^ 0x00FFFFFFu : p;
  };
  for (int ty = 0; ty < th; ++ty) {
    // Shrinking 10 rows to 4 gives the boxes 0-2, 2-5, 5-7 and 7-10, ends excluded, so no row is
    // lost; enlarging 2 to 4 would leave some boxes empty without the max.
    const int y0 = ty * sh / th, y1 = std::max(y0 + 1, (ty + 1) * sh / th);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(ty));
    for (int tx = 0; tx < tw; ++tx) {
      const int x0 = tx * sw / tw, x1 = std::max(x0 + 1, (tx + 1) * sw / tw);
      QRgb best = 0;
      // Starts below any contrast, so even a pixel of the desktop's own colour is taken over none;
      // on equal contrast the first found stays.
      int bestContrast = -1;
      for (int y = y0; y < y1; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = x0; x < x1; ++x) {
          if (qAlpha(from[x]) == 0) continue;
          const QRgb p = visible(from[x], x, y);
          const int c = contrast(p, desktop);
          if (c > bestContrast) {
            best = p;
            bestContrast = c;
          }
        }
      }
      line[tx] = best;
    }
  }
  return out;
}

namespace {

QImage blank(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  // A new QImage holds undefined pixels until filled.
  img.fill(Qt::white);
  return img;
}

// A lamp, dark when low, lit when high.
void drawIndicator(QPainter& p, bool high) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(high ? QColor(255, 60, 40) : QColor(90, 90, 90));
  // Halves put a one-pixel outline on pixel centres, which keeps it sharp under antialiasing.
  p.drawEllipse(QRectF(3.5, 3.5, 14, 14));
  p.setBrush(Qt::NoBrush);
  p.drawLine(0, 10, 3, 10);
}

// A lever, up when on.
void drawSwitch(QPainter& p, bool on) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(on ? QColor(60, 170, 60) : QColor(200, 200, 200));
  p.drawRoundedRect(QRectF(2.5, 4.5, 13, 12), 2, 2);
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(QPointF(9, 10.5), on ? QPointF(13, 4) : QPointF(13, 17));
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(16, 10, 20, 10);
}

// The level changes nothing in this picture; the parameter is there to fit the table of drawings.
void drawGenerator(QPainter& p, bool) {
  p.drawRect(5, 5, 55, 70);
  p.drawLine(60, 20, 70, 20);
  p.drawLine(66, 60, 70, 60);
  p.drawEllipse(QPoint(63, 60), 3, 3);  // the inverse output
  p.setPen(QPen(Qt::black, 2));
  QPainterPath wave;
  wave.moveTo(14, 45);
  for (int k = 0; k < 3; ++k) {
    // The three periods start at 14, 26 and 38 and the last ends at 50, inside the body that spans
    // 5 to 60.
    const int x = 14 + k * 12;
    wave.lineTo(x, 30);
    wave.lineTo(x + 6, 30);
    wave.lineTo(x + 6, 45);
    wave.lineTo(x + 12, 45);
  }
  p.drawPath(wave);
  QFont f = p.font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(5, 52, 55, 16), Qt::AlignCenter, "G");
}

void drawOscilloscope(QPainter& p, bool) {
  p.drawLine(0, 40, 10, 40);
  p.drawRect(10, 5, 55, 70);
  p.fillRect(15, 12, 45, 36, QColor(20, 60, 20));
  p.setPen(QPen(QColor(80, 255, 80), 2));
  QPainterPath trace;
  trace.moveTo(17, 40);
  trace.lineTo(27, 40);
  trace.lineTo(27, 20);
  trace.lineTo(42, 20);
  trace.lineTo(42, 40);
  trace.lineTo(58, 40);
  p.drawPath(trace);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(200, 200, 200));
  p.drawEllipse(QPoint(25, 62), 5, 5);
  p.drawEllipse(QPoint(48, 62), 5, 5);
}

// The drawing of each special kind, on a white picture of its table size.
const std::map<ElementKind, void (*)(QPainter&, bool)> kSpecialDrawings = {
    {ElementKind::Indicator, drawIndicator},
    {ElementKind::Switch, drawSwitch},
    {ElementKind::Generator, drawGenerator},
    {ElementKind::Oscilloscope, drawOscilloscope},
};

}  // namespace

Bitmap QtPictures::special(ElementKind kind, bool high) {
  // Only the size is taken from it; a kind without a drawing stays plain white.
  const Bitmap size = blankSpecialPicture(kind);
  QImage img = blank(size.width, size.height);
  if (const auto drawing = kSpecialDrawings.find(kind); drawing != kSpecialDrawings.end()) {
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 1));
    drawing->second(p, high);
  }
  return toBitmap(img);
}

Bitmap QtPictures::chip(const Bitmap& libraryPicture, const std::string& name) {
  QImage img = toQImage(libraryPicture);
  QPainter p(&img);
  QFont f;
  f.setPointSize(10);
  f.setBold(true);
  p.setFont(f);
  const QString text = QString::fromStdString(name);
  const QFontMetrics m(f);
  // A picture 70 wide and a text of 30 give x 20; a text wider than the picture gives a negative x
  // and is cut at both sides.
  const int x = img.width() / 2 - m.horizontalAdvance(text) / 2;
  const int y = img.height() - 20;
  const QRect box(x, y, m.horizontalAdvance(text), m.height());
  p.fillRect(box, QColor(240, 240, 240));
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
  // Ends the painting before the image is read.
  p.end();
  return toBitmap(img);
}

QPixmap toolIcon(int index) {
  QPixmap pm(21, 21);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  switch (index) {
    case 0:  // run
      p.setBrush(QColor(40, 160, 40));
      p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(17, 10.5), QPointF(6, 18)}));
      break;
    case 1:  // stop
      p.setBrush(QColor(200, 40, 40));
      p.drawRect(QRectF(5.5, 5.5, 10, 10));
      break;
    case 2:  // pause
      p.setBrush(QColor(60, 90, 200));
      p.drawRect(QRectF(5.5, 4.5, 3.5, 12));
      p.drawRect(QRectF(12, 4.5, 3.5, 12));
      break;
    case 3:  // new
      p.setBrush(Qt::white);
      p.drawPolygon(QPolygonF({QPointF(4.5, 2.5), QPointF(12.5, 2.5), QPointF(16.5, 6.5),
                               QPointF(16.5, 18.5), QPointF(4.5, 18.5)}));
      p.drawLine(QPointF(12.5, 2.5), QPointF(12.5, 6.5));
      p.drawLine(QPointF(12.5, 6.5), QPointF(16.5, 6.5));
      break;
    case 4:  // open
      p.setBrush(QColor(240, 200, 80));
      p.drawPolygon(QPolygonF({QPointF(2.5, 5.5), QPointF(8, 5.5), QPointF(10, 7.5),
                               QPointF(18.5, 7.5), QPointF(18.5, 16.5), QPointF(2.5, 16.5)}));
      break;
    case 5:  // save
      p.setBrush(QColor(70, 110, 190));
      p.drawRect(QRectF(3.5, 3.5, 14, 14));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(6.5, 3.5, 8, 5));
      p.setBrush(QColor(220, 220, 220));
      p.drawRect(QRectF(6, 11.5, 9, 6));
      break;
    case 6:  // time scale: a clock
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(2.5, 2.5, 16, 16));
      p.setPen(QPen(QColor(40, 40, 40), 1.5));
      p.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 5));
      p.drawLine(QPointF(10.5, 10.5), QPointF(14.5, 12.5));
      break;
    // An index outside 0 to 6 comes here too, so a pixmap is never left empty.
    default: {  // oscilloscopes
      p.setBrush(QColor(20, 60, 20));
      p.drawRect(QRectF(2.5, 3.5, 16, 14));
      p.setPen(QPen(QColor(80, 255, 80), 1.5));
      p.drawPolyline(QPolygonF({QPointF(4, 14), QPointF(8, 14), QPointF(8, 7), QPointF(13, 7),
                                QPointF(13, 14), QPointF(17, 14)}));
    }
  }
  return pm;
}

QPixmap navigatorIcon(int index) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(40, 40, 40));
  if (index == kIconGroup) {
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(1, 4, 13, 9);
    p.drawRect(1, 2, 5, 2);
  } else {
    // The chip's body is green for kIconPlaced and pale for any other index.
    p.setBrush(index == kIconPlaced ? QColor(40, 160, 40) : QColor(235, 235, 235));
    p.drawRect(3, 3, 9, 9);
    for (int y : {5, 9}) {
      p.drawLine(0, y, 3, y);
      p.drawLine(12, y, 15, y);
    }
  }
  return pm;
}

}  // namespace korvex
