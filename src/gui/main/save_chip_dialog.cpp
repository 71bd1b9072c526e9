/*
 * Collects the marking, name and pin order of a new chip and hands them to the `save` callback.
 * The owner calls prepare() before showing the dialog; the user then reorders the rows, and
 * accept() builds the chip from the widgets and closes only if saving did not throw an Error. The
 * widgets are the only store of what was entered.
 */
#include "gui/main/save_chip_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/error.h"

namespace korvex {

SaveChipDialog::SaveChipDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("SaveChipDialog");
  setWindowTitle("Сохранить как микросхему");
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QGridLayout;
  markEdit = new QLineEdit(this);
  markEdit->setObjectName("markEdit");
  markEdit->setMaxLength(20);
  nameEdit = new QLineEdit(this);
  nameEdit->setObjectName("nameEdit");
  nameEdit->setMaxLength(40);
  nameEdit->setPlaceholderText("как маркировка");
  fields->addWidget(new QLabel("Маркировка:", this), 0, 0);
  fields->addWidget(markEdit, 0, 1);
  fields->addWidget(new QLabel("Название элемента:", this), 1, 0);
  fields->addWidget(nameEdit, 1, 1);
  layout->addLayout(fields);

  auto* lists = new QHBoxLayout;
  // Builds one column of the dialog. The widgets go back through the reference parameters into the
  // dialog's members, so the members are unset until this has run for both sides.
  const auto side = [&](const char* title, const char* name, QListWidget*& list, QPushButton*& up,
                        QPushButton*& down) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(title, this));
    list = new QListWidget(this);
    list->setObjectName(name);
    column->addWidget(list);
    auto* buttons = new QHBoxLayout;
    up = new QPushButton("Выше", this);
    down = new QPushButton("Ниже", this);
    buttons->addWidget(up);
    buttons->addWidget(down);
    column->addLayout(buttons);
    lists->addLayout(column);
    // The handlers keep their own copy of the pointer, as they run long after this lambda has
    // returned.
    QListWidget* l = list;
    connect(up, &QPushButton::clicked, this, [l] { moveCurrent(l, -1); });
    connect(down, &QPushButton::clicked, this, [l] { moveCurrent(l, 1); });
  };
  side("Входы (переключатели):", "inputList", inputList, inputUp, inputDown);
  side("Выходы (индикаторы):", "outputList", outputList, outputUp, outputDown);
  layout->addLayout(lists);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  okButton = new QPushButton("Сохранить", this);
  okButton->setDefault(true);
  cancelButton = new QPushButton("Отмена", this);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  connect(okButton, &QPushButton::clicked, this, &SaveChipDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(markEdit, &QLineEdit::textChanged, this,
          [this](const QString& t) { okButton->setEnabled(!t.trimmed().isEmpty()); });
  // textChanged does not fire for a field that starts empty, so the first state is set by hand.
  okButton->setEnabled(false);
}

void SaveChipDialog::prepare(const ChipPins& pins) {
  // If an earlier marking is still there, clearing it fires textChanged and so turns the save
  // button off again.
  markEdit->clear();
  nameEdit->clear();
  for (auto [list, names] :
       {std::pair{inputList, &pins.inputs}, std::pair{outputList, &pins.outputs}}) {
    list->clear();
    for (const std::string& n : *names) list->addItem(QString::fromStdString(n));
    // With a row current from the start, the move buttons have something to act on.
    if (list->count() > 0) list->setCurrentRow(0);
  }
  markEdit->setFocus();
}

NewChip SaveChipDialog::chip() const {
  // Row order in the two lists becomes pin order. A name left blank goes out blank; the marking is
  // not copied into it here.
  NewChip c;
  c.mark = markEdit->text().trimmed().toStdString();
  c.elementName = nameEdit->text().trimmed().toStdString();
  for (auto [list, names] :
       {std::pair{inputList, &c.order.inputs}, std::pair{outputList, &c.order.outputs}}) {
    for (int i = 0; i < list->count(); ++i) names->push_back(list->item(i)->text().toStdString());
  }
  return c;
}

void SaveChipDialog::accept() {
  // accept() can be called without the button, so the rule that a marking is needed is checked
  // here too.
  if (!okButton->isEnabled()) return;
  try {
    // Only Error keeps the dialog open; any other exception passes through to the caller. With no
    // callback set, the dialog just closes as accepted.
    if (save) save(chip());
  } catch (const Error& e) {
    if (refused) refused(QString::fromStdString(e.what()));
    return;
  }
  QDialog::accept();
}

void SaveChipDialog::moveCurrent(QListWidget* list, int by) {
  const int row = list->currentRow();
  const int to = row + by;
  // Nothing selected gives row -1; moving the first row up gives -1 as target, and moving the last
  // one down gives count(). All three leave the list as it is.
  if (row < 0 || to < 0 || to >= list->count()) return;
  // takeItem hands the item to the caller and insertItem gives it back to the list. The target
  // needs no correction for the gap: in a list of three, moving row 1 down leaves two rows, and
  // inserting at 2 appends.
  QListWidgetItem* item = list->takeItem(row);
  list->insertItem(to, item);
  list->setCurrentRow(to);
}

}  // namespace korvex
