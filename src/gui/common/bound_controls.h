#pragma once

#include <QLineEdit>
#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

#include "library/table.h"

namespace korvex {

// How a window tells the user something and asks yes or no; tests replace both.
struct Prompts {
  std::function<void(const QString& caption, const QString& text)> message;
  std::function<bool(const QString& caption, const QString& text)> ask;
};

// A grid over a table's records in the current order; its current row is the table's cursor.
class BoundGrid : public QTableWidget {
 public:
  struct Column {
    std::string field;
    QString title;
    int width;
  };
  BoundGrid(QWidget* parent, Table& table, std::vector<Column> columns, bool editable,
            Prompts* prompts = nullptr);
  void reload();  // rows and the current one from the table; an edit the table holds shows
  void setTitles(const QStringList& titles);

 protected:
  // Esc drops the record's pending edit (one the table refused, say); Ctrl+Delete asks, then
  // deletes the current record; Insert opens an empty row at the end, which becomes a record
  // once something is typed into it and goes again when it is left untouched.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Runs a change of the table; a refusal (a duplicate key, say) is shown, never thrown.
  template <typename F>
  void guarded(F&& f);
  void appendNewRow(int column, const std::string& text);
  Table& table_;
  std::vector<Column> columns_;
  Prompts* prompts_;
  bool loading_ = false;
  int newRow_ = -1;  // the inserted row not yet in the table
};

// An edit showing one field of the current record. Text fields follow every keystroke;
// number fields take the text when editing finishes.
class BoundEdit : public QLineEdit {
 public:
  BoundEdit(QWidget* parent, Table& table, std::string field, Prompts* prompts);
  void refresh();

 private:
  void take();
  Table& table_;
  std::string field_;
  Prompts* prompts_;
  bool number_ = false;
  bool loading_ = false;
};

// "Удалить": asks, then deletes the current record; nothing on an empty or closed table.
void deleteCurrent(Table& table, Prompts& prompts, const QString& caption, const QString& question);
// Commits the current record at a window's close; a change the table refuses is shown and
// dropped, so that the table is not left in editing.
void commitOrDrop(Table& table, Prompts& prompts);
// Puts the current record into editing and commits it, saving pending changes.
void commitCurrent(Table& table, Prompts& prompts);
// Sets a field of the current record to the Name of another table's current record and
// commits it (a chip's element, an element's picture).
void setFromCurrent(Table& table, const char* field, Table& source, Prompts& prompts);

}  // namespace korvex
