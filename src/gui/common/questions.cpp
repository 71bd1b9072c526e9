/*
 * Builds a yes/no message box with Russian buttons and keeps its window wide enough for the
 * caption.
 */
#include "gui/common/questions.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>

namespace korvex {

void fitCaption(QMessageBox& box) {
  QFont title = box.font();
  title.setBold(true);
  // Room beside the caption for the window's icon and its buttons.
  constexpr int kTitleBarExtras = 140;
  const int need = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
  // A spacer of zero height in a new row across all columns forces the width.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
}

bool askYesNo(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
  QPushButton* yes = box.addButton("Да", QMessageBox::YesRole);
  box.addButton("Нет", QMessageBox::NoRole);
  box.setDefaultButton(yes);
  fitCaption(box);
  box.exec();
  // Closing the box any other way gives false, since only the yes button compares equal.
  return box.clickedButton() == yes;
}

}  // namespace korvex
