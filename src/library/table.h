#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "library/table_file.h"

namespace korvex {

// One record read by value, apart from any cursor.
class Record {
 public:
  Record(const TableDef& def, std::vector<Cell> cells) : def_(&def), cells_(std::move(cells)) {}
  std::string asString(std::string_view field) const;
  const Cell& cell(std::string_view field) const;
  const std::vector<Cell>& cells() const { return cells_; }

 private:
  const TableDef* def_;
  std::vector<Cell> cells_;
};

// A table with one current record shared by everyone who uses it, held in memory and
// written through to its SQLite file. Every statement binds its values.
class Table {
 public:
  explicit Table(TableDef def);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const TableDef& def() const { return def_; }

  // Opens folder/fileName. Throws DatabaseError naming the file; the table then stays
  // closed. A table that holds records raises the after-move event once.
  void open(const std::filesystem::path& folder);
  // Creates a new file with the table's definition (for building a library).
  static void create(const TableDef& def, const std::filesystem::path& folder) {
    TableFile::create(def, folder / def.fileName);
  }
  void close();
  bool active() const { return file_.isOpen(); }
  const std::filesystem::path& path() const { return path_; }

  void First();
  void Next();
  bool eof() const { return eof_; }
  int RecordCount() const;
  int position() const { return pos_; }  // -1 when the table is empty

  // Read the current record (or the one being edited). Names ignore letter case.
  std::string asString(std::string_view field) const;
  std::int64_t asInteger(std::string_view field) const;
  const Cell& cell(std::string_view field) const;

  void Edit();
  void setField(std::string_view field, Cell value);
  void setText(std::string_view field, std::string value) {
    setField(field, Cell::ofText(std::move(value)));
  }
  void Post();
  void Cancel();
  bool editing() const { return state_ != State::Browse; }
  void AppendRecord(std::string firstValue);
  // Adds a whole record in one statement and leaves the cursor on the record it was on (the
  // first one when the table was empty). Throws DatabaseError, with nothing added.
  void appendRow(std::vector<Cell> cells);
  void Delete();

  void setIndexFieldNames(const std::string& order);
  const std::string& indexFieldNames() const { return order_; }

  // Reads a field of the row-th record in the current order without moving the cursor (for
  // grids); the record being edited shows its edited values.
  std::string asStringAt(int row, std::string_view field) const;
  // Makes the row-th record current, with the after-move event.
  void moveTo(int row);

  // Moves to the first record for which match() holds, scanning in the current order from
  // the first record, with one after-move event. Without a match the cursor ends on the last
  // record, as a scan would leave it, and false is returned.
  bool locate(const std::function<bool(const Table&)>& match);

  // The first stored record, in the current order, whose field reads as value. The cursor
  // does not move, no event is raised and an edit in progress is left alone.
  std::optional<Record> findRecord(std::string_view field, const std::string& value) const;

  // Listeners of the after-move event.
  int addAfterScroll(std::function<void()> f);
  void removeAfterScroll(int id);

 private:
  enum class State { Browse, Edit, Insert };

  void requireOpen(const char* what) const;
  int fieldIndex(std::string_view name) const;
  const std::vector<Cell>& currentCells() const;
  void checkBrowseMode();
  void sortRows(std::int64_t keepRowid);
  void afterScroll();
  Cell normalised(int field, Cell value) const;
  [[noreturn]] void fail(const std::string& what) const;

  TableDef def_;
  std::filesystem::path path_;
  TableFile file_;
  std::vector<TableRow> rows_;  // in the current order
  int pos_ = -1;
  bool eof_ = false;
  std::string order_;
  State state_ = State::Browse;
  bool modified_ = false;
  std::vector<Cell> buffer_;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextListener_ = 1;
};

// Whole-number rounding of a number field: to nearest, halves to even; empty reads 0.
std::int64_t roundHalfEven(double v);

// Number as the edit controls show it: general format, no thousands separator.
std::string formatNumber(double v);

}  // namespace korvex
