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
  Bitmap special(int index) override;
  Bitmap generator() override;
  Bitmap oscilloscope() override;
  Bitmap chip(const Bitmap& libraryPicture, const std::string& name) override;
};

// Icons drawn by code: the tool bar's eight (21 x 21) and the navigator's three (16 x 16).
QPixmap toolIcon(int index);
QPixmap navigatorIcon(int index);

}  // namespace korvex
