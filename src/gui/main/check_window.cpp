/*
 * Shows the findings of a schematic check as a list and reports the chosen one to its owner. The
 * window does no checking itself: refresh() runs the check callback, stores the result in
 * findings_ and builds one row for each finding through describe. Row numbers and indexes of
 * findings_ therefore match, and the selection handler relies on that.
 */
#include "gui/main/check_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvex {

CheckWindow::CheckWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("CheckWindow");
  setWindowTitle("Проверка схемы");
  resize(520, 300);
  auto* col = new QVBoxLayout(this);
  FindingList = new QListWidget(this);
  FindingList->setObjectName("FindingList");
  col->addWidget(FindingList, 1);
  auto* row = new QHBoxLayout;
  auto* again = new QPushButton("Проверить снова", this);
  auto* close = new QPushButton("Закрыть", this);
  row->addStretch(1);
  row->addWidget(again);
  row->addWidget(close);
  col->addLayout(row);
  connect(again, &QPushButton::clicked, this, &CheckWindow::refresh);
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
  connect(FindingList, &QListWidget::currentRowChanged, this, [this](int r) {
    // The row is -1 when nothing is current, and with no findings the list still holds one message
    // row, which the size test turns away.
    if (r >= 0 && static_cast<std::size_t>(r) < findings_.size() && onChosen)
      onChosen(findings_[static_cast<std::size_t>(r)]);
  });
}

void CheckWindow::refresh() {
  findings_ = check ? check() : std::vector<Finding>{};
  // findings_ already holds the new result here, so a row change signalled while the old rows are
  // cleared would be looked up in the wrong list.
  const QSignalBlocker block(FindingList);
  FindingList->clear();
  for (const Finding& f : findings_) {
    auto* item = new QListWidgetItem(QString::fromStdString(describe(f)), FindingList);
    if (f.kind == FindingKind::Short) item->setForeground(Qt::red);
  }
  if (findings_.empty()) {
    auto* item = new QListWidgetItem("Ошибок не найдено", FindingList);
    item->setFlags(Qt::NoItemFlags);
  }
}

}  // namespace korvex
