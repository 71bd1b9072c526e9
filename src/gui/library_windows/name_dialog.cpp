/*
 * Asks for one name and leaves the decision to its owner: OK hands a non-empty text to onOk and
 * accepts when that handler is unset or returns true.
 */
#include "gui/library_windows/name_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/library_windows/window_helpers.h"

namespace korvex {

NameDialog::NameDialog(QWidget* parent, const char* objectName, const char* caption,
                       const char* prompt, Prompts& prompts)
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
  // Owners reopen the same dialog object, so the last name is still in the box; selecting it lets
  // typing replace it.
  Edit1->selectAll();
  QDialog::showEvent(e);
}

void NameDialog::Button1Click() {
  if (Edit1->text().isEmpty()) {
    prompts_.message("Внимание", "Необходимо ввести тип элемента");
    return;
  }
  // On false the text stays, ready for correction and another OK.
  if (!onOk || onOk(Edit1->text())) accept();
}

}  // namespace korvex
