/*
 * Shows the microchips table and adds its current record to the workbench. The grid, the search
 * dialog and the add command all work on the one cursor in library_, so the grid is reloaded
 * whenever a search or a new sort order may have moved it. Add leaves the dialog open for more
 * chips, while OK and a double click add and close.
 */
#include "gui/main/chip_chooser_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/library.h"

namespace korvex {

TForm13::TForm13(QWidget* parent, ComponentLibrary& library, Workbench& wb, TForm14* search)
    : QDialog(parent), library_(library), wb_(wb), search_(search) {
  setObjectName("TForm13");
  setWindowTitle("Добвление микросхемы");
  DBGrid1 = new BoundGrid(
      this, library_.microchips,
      {{"Mark", "Маркировка*", 86}, {"Type", "Тип", 61}, {"Elem_name", "Описание", 183}}, false);
  DBGrid1->setObjectName("DBGrid1");
  auto* find = new QPushButton("Поиск...", this);
  auto* ok = new QPushButton("ОК", this);
  ok->setDefault(true);
  auto* add = new QPushButton("Добавить", this);
  auto* cancel = new QPushButton("Отмена", this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {find, ok, add, cancel}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DBGrid1);
  layout->addLayout(buttons);
  setFixedSize(400, 300);
  connect(find, &QPushButton::clicked, this, &TForm13::Button1Click);
  connect(ok, &QPushButton::clicked, this, &TForm13::Button2Click);
  connect(add, &QPushButton::clicked, this, &TForm13::Button4Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { Button2Click(); });
  connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &TForm13::DBGrid1TitleClick);
}

void TForm13::reload() { DBGrid1->reload(); }

void TForm13::showEvent(QShowEvent* e) {
  reload();
  QDialog::showEvent(e);
}

void TForm13::Button1Click() {
  // The search runs modally and moves the table's cursor, so the reload afterwards makes the grid
  // select the record found.
  search_->exec();
  reload();
  DBGrid1->setFocus();
}

void TForm13::Button4Click() {
  try {
    wb_.addCurrentChip();
    emit chipAdded();
  } catch (const std::exception& e) {
    message("Ошибка", QString::fromStdString(e.what()));
  }
}

void TForm13::Button2Click() {
  Button4Click();
  accept();
}

void TForm13::DBGrid1TitleClick(int column) {
  // Only columns 0 and 1 can be sorted. A click on column 1 orders by "Type" and moves the star
  // from "Маркировка" to "Тип".
  if (column > 1 || !library_.microchips.active()) return;
  library_.microchips.setIndexFieldNames(column == 0 ? "Mark" : "Type");
  DBGrid1->setTitles(column == 0 ? QStringList{"Маркировка*", "Тип", "Описание"}
                                 : QStringList{"Маркировка", "Тип*", "Описание"});
  reload();
}

}  // namespace korvex
