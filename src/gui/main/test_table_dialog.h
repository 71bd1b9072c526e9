#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "workbench/test_vectors.h"

namespace korvex {

// "Проверка по таблице": what a table of cases gave on the schematic, the rows that failed
// listed with what the indicators showed.
class TestTableDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TestTableDialog(QWidget* parent);

  // Shows the outcome of the table read from `file`; the outcome refers to the table's rows,
  // which must outlive the dialog's showing.
  void show(const QString& file, const TestOutcome& outcome);

  QLabel* Label1;        // the summary
  QTableWidget* Table1;  // the failing rows: line, row as written, what was seen
  QPushButton* Button1;  // "Проверить снова"
  QPushButton* Button2;  // "Закрыть"

 signals:
  void again();
};

}  // namespace korvex
