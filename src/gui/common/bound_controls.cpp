/*
 * Ties Qt widgets to a Table whose cursor picks the current record. Selecting a grid row moves
 * that cursor and typed text goes to setText(); in the other direction reload() and refresh() copy
 * the table's values back into the widgets. Filling the grid would set off its own change signals,
 * so loading_ is raised around such code and the handlers return at once. A DatabaseError from
 * setText(), Post() or Delete() ends as a message, after which the widgets show what the table
 * holds. The free functions run single commands on the current record in the same way.
 */
#include "gui/common/bound_controls.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace korvex {

// Catches DatabaseError only; other exceptions pass through. The reload after a refusal puts the
// rows and the cursor back to the table's own state, so the grid does not go on showing a value
// that was not taken.
template <typename F>
void BoundGrid::guarded(F&& f) {
  try {
    f();
  } catch (const DatabaseError& e) {
    if (prompts_ && prompts_->message)
      prompts_->message("Ошибка", QString::fromStdString(e.what()));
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
  setTitles(titles);
  setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  if (!editable) setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->setDefaultSectionSize(20);
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (loading_ || row == newRow_) return;
    // The inserted row is the last one, so removing it does not shift the index of the row just
    // chosen. loading_ keeps the removal from calling this handler again.
    if (newRow_ >= 0) {  // left untouched
      loading_ = true;
      removeRow(newRow_);
      newRow_ = -1;
      loading_ = false;
    }
    if (row < 0 || !table_.active() || row == table_.position()) return;
    guarded([&] { table_.moveTo(row); });
  });
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (loading_ || !table_.active()) return;
    const int row = item->row(), column = item->column();
    const std::string text = item->text().toStdString();
    if (row == newRow_) {
      appendNewRow(column, text);
      return;
    }
    // setText() writes to the current record, so the cursor has to stand on the edited row first.
    // Moving only when the row differs leaves a pending edit of the same record alone.
    guarded([&] {
      if (row != table_.position()) table_.moveTo(row);
      table_.setText(columns_[static_cast<std::size_t>(column)].field, text);
    });
  });
}

void BoundGrid::setTitles(const QStringList& titles) {
  setHorizontalHeaderLabels(titles);
  // A column is never narrower than its title, sort mark included.
  for (int c = 0; c < columnCount(); ++c) {
    const int need = horizontalHeader()->sectionSizeHint(c);
    if (columnWidth(c) < need) setColumnWidth(c, need);
  }
}

// Rebuilds all rows, which also drops an inserted row that is not yet in the table. A closed table
// gives no rows.
void BoundGrid::reload() {
  loading_ = true;
  newRow_ = -1;
  const int n = table_.active() ? table_.RecordCount() : 0;
  setRowCount(n);
  for (int r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const std::string& field = columns_[c].field;
      // The record being edited is read through the cursor, so its pending text shows; the other
      // rows are read by index without moving the cursor.
      const bool pending = table_.editing() && r == table_.position();
      setItem(r, static_cast<int>(c),
              new QTableWidgetItem(QString::fromStdString(pending ? table_.asString(field)
                                                                  : table_.asStringAt(r, field))));
    }
  }
  // currentColumn() is -1 while no cell is current, hence the lower bound of 0.
  if (n > 0 && table_.position() >= 0)
    setCurrentCell(table_.position(), std::max(0, currentColumn()));
  loading_ = false;
}

// Turns the empty row into a record: text typed into the table's first field goes straight into
// AppendRecord(), text for another field is set by a second edit of the new record. newRow_ is
// cleared first, since from here on the row is no longer treated as untouched.
void BoundGrid::appendNewRow(int column, const std::string& text) {
  newRow_ = -1;
  const std::string& field = columns_[static_cast<std::size_t>(column)].field;
  const bool first = field == table_.def().fields.front().name;
  guarded([&] {
    table_.AppendRecord(first ? text : "");
    if (!first) {
      table_.Edit();
      table_.setText(field, text);
      table_.Post();
    }
  });
  reload();
}

void BoundGrid::keyPressEvent(QKeyEvent* e) {
  const bool editable = editTriggers() != QAbstractItemView::NoEditTriggers;
  // While a cell editor is open the keys belong to it, so the shortcuts apply only outside
  // editing.
  if (state() != QAbstractItemView::EditingState && table_.active()) {
    if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier && editable) {
      if (newRow_ < 0) {
        // guarded() swallows the refusal, so this flag is what tells whether Post() went through.
        // If it did not, no row is opened.
        bool posted = true;
        guarded([&] {
          posted = false;
          table_.Post();
          posted = true;
        });
        if (!posted) return;
        loading_ = true;
        // The row count before the insertion is the index of the new last row. It is recorded
        // while loading_ is set, so neither the empty items nor the new current cell reach the
        // handlers.
        newRow_ = rowCount();
        insertRow(newRow_);
        for (int c = 0; c < columnCount(); ++c) setItem(newRow_, c, new QTableWidgetItem);
        setCurrentCell(newRow_, 0);
        loading_ = false;
      }
      return;
    }
    // With nothing pending, Esc falls through to QTableWidget.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier &&
        (table_.editing() || newRow_ >= 0)) {
      table_.Cancel();
      reload();
      return;
    }
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::ControlModifier && editable) {
      if (prompts_ && prompts_->ask && table_.RecordCount() > 0 &&
          prompts_->ask("Подтверждение", "Удалить запись?")) {
        guarded([&] {
          // Drops a pending edit before the record itself is deleted.
          table_.Cancel();
          table_.Delete();
        });
        reload();
      }
      return;
    }
  }
  QTableWidget::keyPressEvent(e);
}

BoundEdit::BoundEdit(QWidget* parent, Table& table, std::string field, Prompts* prompts)
    : QLineEdit(parent), table_(table), field_(std::move(field)), prompts_(prompts) {
  // A field that is not found in the definition is treated as text.
  for (const FieldDef& f : table_.def().fields) {
    if (f.name == field_) number_ = f.type == FieldType::Number;
  }
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (!number_) take();
  });
  // A half-typed number such as "-" need not be a valid value, so it waits until editing ends.
  // editingFinished also comes when focus leaves an untouched field; isModified() filters that
  // out.
  connect(this, &QLineEdit::editingFinished, this, [this] {
    if (number_ && isModified()) take();
  });
}

// On success the modified mark is cleared, so the same text is not written again; on a refusal
// refresh() brings back the table's value.
void BoundEdit::take() {
  if (loading_ || !table_.active()) return;
  try {
    table_.setText(field_, text().toStdString());
    setModified(false);
  } catch (const DatabaseError& e) {
    if (prompts_ && prompts_->message)
      prompts_->message("Ошибка", QString::fromStdString(e.what()));
    refresh();
  }
}

void BoundEdit::refresh() {
  loading_ = true;
  setText(table_.active() ? QString::fromStdString(table_.asString(field_)) : QString());
  setModified(false);
  loading_ = false;
}

// Both callbacks are called without a test here, so prompts must have them set.
void deleteCurrent(Table& table, Prompts& prompts, const QString& caption,
                   const QString& question) {
  if (!table.active() || table.RecordCount() == 0) return;
  if (!prompts.ask(caption, question)) return;
  try {
    table.Delete();
  } catch (const DatabaseError& e) {
    prompts.message("Ошибка", QString::fromStdString(e.what()));
  }
}

// A refusal is only reported: there is no Cancel() here, unlike in commitOrDrop().
void commitCurrent(Table& table, Prompts& prompts) {
  try {
    table.Edit();
    table.Post();
  } catch (const DatabaseError& e) {
    prompts.message("Ошибка", QString::fromStdString(e.what()));
  }
}

void commitOrDrop(Table& table, Prompts& prompts) {
  try {
    table.Edit();
    table.Post();
  } catch (const DatabaseError& e) {
    table.Cancel();
    prompts.message("Ошибка",
                    QString::fromStdString(e.what()) + "\nИзменения записи не сохранены.");
  }
}

void setFromCurrent(Table& table, const char* field, Table& source, Prompts& prompts) {
  try {
    if (!table.active() || table.RecordCount() == 0 || !source.active() ||
        source.RecordCount() == 0)
      return;
    // Edit, set and post form one step: if one of them is refused, Cancel() drops the whole
    // change.
    table.Edit();
    table.setText(field, source.asString("Name"));
    table.Post();
  } catch (const DatabaseError& e) {
    table.Cancel();
    prompts.message("Ошибка", QString::fromStdString(e.what()));
  }
}

}  // namespace korvex
