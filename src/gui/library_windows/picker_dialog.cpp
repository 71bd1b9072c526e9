/*
 * Lets the user pick a record from one table's Name column and reports the choice through
 * callbacks. Showing the dialog places it beside its parent and reloads the grid. OK runs onOk and
 * Cancel runs onCancel before the dialog closes, and an unset callback is skipped.
 */
#include "gui/library_windows/picker_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/library_windows/window_helpers.h"

namespace korvex {

PickerDialog::PickerDialog(QWidget* parent, const char* objectName, Table& table)
    : QDialog(parent) {
  setObjectName(objectName);
  setWindowTitle("Выбор картинки");
  DBGrid1 = new BoundGrid(this, table, {{"Name", "Name", 150}}, false);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Отмена", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DBGrid1);
  layout->addLayout(buttonRow({ok, cancel}));
  setFixedSize(200, 300);
  connect(ok, &QPushButton::clicked, this, &PickerDialog::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &PickerDialog::Button2Click);
}

void PickerDialog::showEvent(QShowEvent* e) {
  if (parentWidget()) placeBeside(this, parentWidget());
  DBGrid1->reload();
  QDialog::showEvent(e);
}

void PickerDialog::Button1Click() {
  if (onOk) onOk();
  accept();
}

void PickerDialog::Button2Click() {
  if (onCancel) onCancel();
  reject();
}

// Accept and reject both end here, Esc and the window's close button included, so onClose runs
// last, after the result is set.
void PickerDialog::done(int r) {
  QDialog::done(r);
  if (onClose) onClose();
}

}  // namespace korvex
