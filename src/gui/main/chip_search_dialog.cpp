/*
 * Asks for a sample and has the library search the chips for it. The text goes to searchChip() as
 * typed; a miss or an exception is shown through message.
 */
#include "gui/main/chip_search_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/library.h"

namespace korvex {

TForm14::TForm14(QWidget* parent, ComponentLibrary& library) : QDialog(parent), library_(library) {
  setObjectName("TForm14");
  setWindowTitle("Поиск микросхемы");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  Edit1 = new QLineEdit(this);
  auto* ok = new QPushButton("ОК", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Отмена", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Введите образец для поиска", this));
  layout->addWidget(Edit1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  setFixedSize(300, 110);
  connect(ok, &QPushButton::clicked, this, &TForm14::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm14::showEvent(QShowEvent* e) {
  Edit1->setFocus();
  // The last sample stays in the field, selected, so that typing replaces it.
  Edit1->selectAll();
  QDialog::showEvent(e);
}

void TForm14::Button1Click() {
  try {
    if (!library_.searchChip(Edit1->text().toStdString())) {
      message("Внимание!", "Элемент не найден");
    }
  } catch (const std::exception& e) {
    message("Ошибка", QString::fromStdString(e.what()));
  }
  // Closes after a miss or an error too, once its message has been dismissed, so an accepted
  // result does not mean that a chip was found.
  accept();
}

}  // namespace korvex
