/*
 * Lays out a small fixed-size dialog with two digit-only boxes for the generator's high and low
 * period lengths; its buttons just accept or reject, and the numbers stay as text in the public
 * boxes.
 */
#include "gui/editor/generator_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace korvex {

TForm16::TForm16(QWidget* parent) : QDialog(parent) {
  setObjectName("TForm16");
  setWindowTitle("Настройка генератора");
  // Only digits go in, as the boxes' key filter allows.
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  // The validator's pattern also matches an empty text and sets no upper bound, so code that
  // converts these texts must be ready for both.
  Edit1 = new QLineEdit("100", this);
  Edit2 = new QLineEdit("100", this);
  for (QLineEdit* e : {Edit1, Edit2}) {
    e->setValidator(digits);
    e->setMinimumWidth(60);
  }
  auto* ok = new QPushButton("ОК", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Отмена", this);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->addWidget(new QLabel("Длительность периода высокого уровня:", this), 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(new QLabel("Длительность периода низкого уровня:", this), 1, 0);
  grid->addWidget(Edit2, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  // Row 2 holds the buttons across both columns, so their widths do not stretch the label column.
  grid->addLayout(buttons, 2, 0, 1, 2);
  // The design size, or more where the texts need it.
  setFixedSize(sizeHint().expandedTo(QSize(303, 86)));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace korvex
