/*
 * Builds two small dialogs, one asking for a name and one listing a table's records, with the
 * layout helpers they use. Neither writes to the table itself: the owner sets callbacks, and an
 * unset one is skipped. The name dialog's onOk can refuse to let it close, while the picker's
 * callbacks can't.
 */
#include "library/ui/dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvex {

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  for (QPushButton* b : buttons) row->addWidget(b);
  return row;
}

void placeBeside(QWidget* picker, QWidget* owner) {
  const QPoint at = owner->frameGeometry().topLeft() + QPoint(16, -16);
  // An owner at (100, 10) gives (116, -6), which becomes (116, 0). Just the left and top edges are
  // limited.
  picker->move(std::max(0, at.x()), std::max(0, at.y()));
}

NameDialog::NameDialog(QWidget* parent, const char* objectName, const char* caption, const char* prompt,
                       Prompts& prompts)
    : QDialog(parent), prompts_(prompts) {
  setObjectName(objectName);
  setWindowTitle(caption);
  auto* group = new QGroupBox(prompt, this);
  Edit1 = new QLineEdit(group);
  (new QVBoxLayout(group))->addWidget(Edit1);
  auto* ok = new QPushButton("ОК", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Отмена", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttonRow({ok, cancel}));
  setFixedSize(300, 120);
  connect(ok, &QPushButton::clicked, this, &NameDialog::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void NameDialog::showEvent(QShowEvent* e) {
  Edit1->setFocus();
  // A name left from the last use is selected, so typing replaces it.
  Edit1->selectAll();
  QDialog::showEvent(e);
}

void NameDialog::Button1Click() {
  if (Edit1->text().isEmpty()) {
    prompts_.message("Внимание", "Необходимо ввести тип элемента");
    return;
  }
  // A false result keeps the dialog open with the text in place to be corrected.
  if (!onOk || onOk(Edit1->text())) accept();
}

PickerDialog::PickerDialog(QWidget* parent, const char* objectName, Table& table) : QDialog(parent) {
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
  // Reloaded on showing, since the table may have changed while the dialog was hidden.
  DBGrid1->reload();
  QDialog::showEvent(e);
}

void PickerDialog::Button1Click() {
  // Runs before accept(), so its work is finished when done() calls onClose.
  if (onOk) onOk();
  accept();
}

void PickerDialog::Button2Click() {
  if (onCancel) onCancel();
  reject();
}

// accept() and reject() both end here, so onClose follows either outcome. Escape goes straight to
// reject() and raises onClose without onCancel.
void PickerDialog::done(int r) {
  QDialog::done(r);
  if (onClose) onClose();
}

}  // namespace korvex
