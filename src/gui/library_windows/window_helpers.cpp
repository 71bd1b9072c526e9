/*
 * Small helpers shared by the library windows for laying out buttons, placing a picker and reading
 * a table's current picture.
 */
#include "gui/library_windows/window_helpers.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <algorithm>

#include "base/bmp.h"
#include "gui/common/qt_pictures.h"
#include "library/library.h"

namespace korvex {

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  for (QPushButton* b : buttons) row->addWidget(b);
  return row;
}

void placeBeside(QWidget* picker, QWidget* owner) {
  // An owner at (100, 10) gives (116, -6), which becomes (116, 0), so the picker's title bar stays
  // reachable.
  const QPoint at = owner->frameGeometry().topLeft() + QPoint(16, -16);
  picker->move(std::max(0, at.x()), std::max(0, at.y()));
}

QImage pictureOf(Table& images) {
  if (!images.active() || images.RecordCount() == 0) return {};
  try {
    return toQImage(decodeBmp(decodePictureField(images.cell("Image").text)));
  } catch (const PictureError&) {
    return {};
  }
}

}  // namespace korvex
