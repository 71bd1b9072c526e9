#include "gui/common/bound_controls.h"

#include <QHeaderView>

namespace korvex {

template <typename F>
void BoundGrid::guarded(F&& f) {
  try {
    f();
  } catch (const DatabaseError& e) {
    if (prompts_ && prompts_->message) prompts_->message("Ошибка", QString::fromStdString(e.what()));
    reload();
  }
}

BoundGrid::BoundGrid(QWidget* parent, Table& table, std::vector<Column> columns, bool editable,
                     Prompts* prompts)
    : QTableWidget(parent), table_(table), columns_(std::move(columns)), prompts_(prompts) {
  setColumnCount(static_cast<int>(columns_.size()));
  QStringList titles;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    titles << columns_[c].title;
    setColumnWidth(static_cast<int>(c), columns_[c].width);
  }
  setHorizontalHeaderLabels(titles);
  setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  if (!editable) setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->setDefaultSectionSize(20);
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (loading_ || row < 0 || !table_.active() || row == table_.position()) return;
    guarded([&] { table_.moveTo(row); });
  });
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (loading_ || !table_.active()) return;
    const int row = item->row(), column = item->column();
    const std::string text = item->text().toStdString();
    guarded([&] {
      if (row != table_.position()) table_.moveTo(row);
      table_.setText(columns_[static_cast<std::size_t>(column)].field, text);
    });
  });
}

void BoundGrid::setTitles(const QStringList& titles) { setHorizontalHeaderLabels(titles); }

void BoundGrid::reload() {
  loading_ = true;
  const int n = table_.active() ? table_.RecordCount() : 0;
  setRowCount(n);
  for (int r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      setItem(r, static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(table_.asStringAt(r, columns_[c].field))));
    }
  }
  if (n > 0 && table_.position() >= 0) setCurrentCell(table_.position(), std::max(0, currentColumn()));
  loading_ = false;
}

BoundEdit::BoundEdit(QWidget* parent, Table& table, std::string field, Prompts* prompts)
    : QLineEdit(parent), table_(table), field_(std::move(field)), prompts_(prompts) {
  for (const FieldDef& f : table_.def().fields) {
    if (f.name == field_) number_ = f.type == FieldType::Number;
  }
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (!number_) take();
  });
  connect(this, &QLineEdit::editingFinished, this, [this] {
    if (number_ && isModified()) take();
  });
}

void BoundEdit::take() {
  if (loading_ || !table_.active()) return;
  try {
    table_.setText(field_, text().toStdString());
    setModified(false);
  } catch (const DatabaseError& e) {
    if (prompts_ && prompts_->message) prompts_->message("Ошибка", QString::fromStdString(e.what()));
    refresh();
  }
}

void BoundEdit::refresh() {
  loading_ = true;
  setText(table_.active() ? QString::fromStdString(table_.asString(field_)) : QString());
  setModified(false);
  loading_ = false;
}

void deleteCurrent(Table& table, Prompts& prompts, const QString& caption, const QString& question) {
  if (!table.active() || table.RecordCount() == 0) return;
  if (!prompts.ask(caption, question)) return;
  try {
    table.Delete();
  } catch (const DatabaseError& e) {
    prompts.message("Ошибка", QString::fromStdString(e.what()));
  }
}

void commitCurrent(Table& table, Prompts& prompts) {
  try {
    table.Edit();
    table.Post();
  } catch (const DatabaseError& e) {
    prompts.message("Ошибка", QString::fromStdString(e.what()));
  }
}

void setFromCurrent(Table& table, const char* field, Table& source, Prompts& prompts) {
  try {
    if (!table.active() || table.RecordCount() == 0 || !source.active() || source.RecordCount() == 0) return;
    table.Edit();
    table.setText(field, source.asString("Name"));
    table.Post();
  } catch (const DatabaseError& e) {
    table.Cancel();
    prompts.message("Ошибка", QString::fromStdString(e.what()));
  }
}

}  // namespace korvex
