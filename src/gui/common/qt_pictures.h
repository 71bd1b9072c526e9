#pragma once

#include <QImage>
#include <QPixmap>

#include "workbench/workbench.h"

namespace korvex {

QImage toQImage(const Bitmap& b);
Bitmap toBitmap(const QImage& img);

// Pictures of placed elements drawn with Qt: the special elements, and chip pictures with
// the element's name on a light grey box.
class QtPictures : public PictureProvider {
 public:
  Bitmap special(ElementKind kind, bool high) override;
  Bitmap chip(const Bitmap& libraryPicture, const std::string& name) override;
};

// An element picture (transparent where its alpha is 0) at another size, for a field of the
// given desktop colour. Going down, each pixel takes of the pixels it covers the opaque one
// that stands out most against the desktop, so one-pixel outlines and legs stay whole at
// every zoom; going up, each takes the nearest. On a dark desktop an opaque pixel too close
// to the desktop colour that borders the transparent ground is shown inverted, so black line
// art shows white while dark text on an opaque label stays as it is.
QImage scalePicture(const QImage& picture, QSize size, QRgb desktop);

// Icons drawn by code: the tool bar's eight (21 x 21) and the navigator's three (16 x 16).
QPixmap toolIcon(int index);
QPixmap navigatorIcon(int index);

}  // namespace korvex
