/*
 * Builds the dialog that reports a table check and fills it from one outcome. The constructor lays
 * out a summary label, a four-column table and two buttons; show() then rewrites label and table
 * for the outcome it is given. The first button only emits again(), so rerunning the check is left
 * to whoever is connected, while the second accepts the dialog.
 */
#include "gui/main/test_table_dialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace korvex {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// "1 0 x" from a case's expectations, "1 0 1" from what was seen.
QString levels(const std::vector<char>& expected) {
  QStringList out;
  for (char c : expected) out << QString(QChar(c));
  return out.join(' ');
}
// Readings arrive as bools, so this overload can print only 1 or 0, while expected characters pass
// through as written.
QString levels(const std::vector<bool>& seen) {
  QStringList out;
  for (bool v : seen) out << (v ? "1" : "0");
  return out.join(' ');
}

}  // namespace

TestTableDialog::TestTableDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TestTableDialog");
  setWindowTitle("Проверка по таблице");
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  Table1 = new QTableWidget(0, 4, this);
  Table1->setObjectName("Table1");
  Table1->setHorizontalHeaderLabels({"Строка", "Как записано", "Ожидалось", "Показали"});
  Table1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  Table1->verticalHeader()->hide();
  Table1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table1->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table1->setMinimumSize(480, 200);
  Button1 = new QPushButton("Проверить снова", this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Закрыть", this);
  Button2->setObjectName("Button2");
  Button2->setDefault(true);

  auto* col = new QVBoxLayout(this);
  col->addWidget(Label1);
  col->addWidget(Table1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  col->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &TestTableDialog::again);
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
}

// Hides QWidget::show() for calls through this type and only fills the widgets; it does not make
// the dialog visible.
void TestTableDialog::show(const QString& file, const TestOutcome& outcome) {
  const std::size_t failed = outcome.failed(), all = outcome.results.size();
  const QString name = QFileInfo(file).fileName();
  Label1->setText(failed == 0
                      ? QString("«%1»: все строки совпали (%2).").arg(name).arg(all)
                      : QString("«%1»: не совпали %2 из %3 строк.").arg(name).arg(failed).arg(all));
  // Dropping the rows first keeps failures of an earlier outcome from staying in the table.
  Table1->setRowCount(0);
  for (const CaseResult& r : outcome.results) {
    // Passing rows count only in the summary: 8 results with 2 failures list two rows under "2 из
    // 8".
    if (r.passed) continue;
    const int row = Table1->rowCount();
    Table1->insertRow(row);
    Table1->setItem(row, 0, new QTableWidgetItem(QString::number(r.row->line)));
    Table1->setItem(row, 1, new QTableWidgetItem(text(r.row->text)));
    Table1->setItem(row, 2, new QTableWidgetItem(levels(r.row->expected)));
    Table1->setItem(row, 3, new QTableWidgetItem(levels(r.seen)));
  }
  Table1->resizeColumnToContents(0);
  // Without failures the empty table is hidden; a later failing outcome brings it back.
  Table1->setVisible(failed > 0);
}

}  // namespace korvex
