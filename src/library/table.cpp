/*
 * Keeps a whole table in memory, sorted, with a cursor over it, and writes each change through to
 * the file. Reads go through currentCells, which gives the stored row while browsing and the edit
 * buffer during an edit or insert. Moves first settle a pending edit through checkBrowseMode, then
 * set pos_ and tell the listeners. Changes go to the file before memory, so a failed write leaves
 * the rows as they were. Each change that can reorder rows ends in sortRows, which finds the
 * current record again by its rowid.
 */
#include "library/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/numbers.h"
#include "base/text.h"

namespace korvex {
namespace {

// Empty cells sort first and equal each other. Numbers compare by value, the rest byte by byte, so
// case matters.
int compareCells(const Cell& a, const Cell& b) {
  const bool ea = a.empty(), eb = b.empty();
  if (ea || eb) return ea == eb ? 0 : (ea ? -1 : 1);
  if (a.kind == Cell::Kind::Number && b.kind == Cell::Kind::Number) {
    return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
  }
  const int c = a.text.compare(b.text);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::int64_t roundHalfEven(double v) {
  const double r = std::nearbyint(v);  // the default rounding mode goes to even on halves
  // Written as a negated range so that NaN also gives 0; the bounds lie inside the 64-bit range,
  // which keeps the cast defined. Halves go to even: 2.5 gives 2, 3.5 gives 4.
  if (!(r >= -9.2e18 && r <= 9.2e18)) return 0;
  return static_cast<std::int64_t>(r);
}

std::string formatNumber(double v) {
  char buf[64];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3, and 14.0 as
  // 14.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

Table::Table(TableDef def) : def_(std::move(def)) {}

Table::~Table() { close(); }

void Table::fail(const std::string& what) const {
  throw DatabaseError("Таблица «" + path_.string() + "»: " + what);
}

void Table::requireOpen(const char* what) const {
  if (!file_.isOpen()) {
    throw DatabaseError("Таблица «" + (path_.empty() ? def_.fileName : path_.string()) +
                        "» не открыта: " + what + " невозможно");
  }
}

void Table::open(const std::filesystem::path& folder) {
  close();
  path_ = folder / def_.fileName;
  // File and rows are read into locals first, so an exception leaves the table closed but with
  // path_ set for messages.
  TableFile file = TableFile::open(def_, path_);
  std::vector<TableRow> rows = file.readRows();
  file_ = std::move(file);
  rows_ = std::move(rows);
  order_.clear();
  state_ = State::Browse;
  eof_ = false;
  sortRows(-1);
  pos_ = rows_.empty() ? -1 : 0;
  // Listeners run last, when the rows, order and cursor are all in place.
  if (pos_ >= 0) afterScroll();
}

// A pending edit is dropped, not posted. The listeners stay registered and serve the next open.
void Table::close() {
  file_ = TableFile();
  rows_.clear();
  pos_ = -1;
  state_ = State::Browse;
}

namespace {

// An unknown name throws, so callers may use the result as an index unchecked.
int fieldIndexIn(const TableDef& def, std::string_view name) {
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    if (equalsIgnoringAsciiCase(def.fields[i].name, name)) return static_cast<int>(i);
  }
  throw DatabaseError("Таблица «" + def.fileName + "»: поле «" + std::string(name) +
                      "» не найдено");
}

}  // namespace

int Table::fieldIndex(std::string_view name) const { return fieldIndexIn(def_, name); }

const std::vector<Cell>& Table::currentCells() const {
  if (state_ != State::Browse) return buffer_;
  static const std::vector<Cell> kNone;
  if (pos_ < 0) return kNone;
  return rows_[static_cast<std::size_t>(pos_)].cells;
}

const Cell& Table::cell(std::string_view field) const {
  requireOpen("чтение поля");
  const int i = fieldIndex(field);
  const auto& cells = currentCells();
  static const Cell kEmpty;
  // Covers the empty table, where there are no cells and every known field reads as empty.
  if (static_cast<std::size_t>(i) >= cells.size()) return kEmpty;
  return cells[static_cast<std::size_t>(i)];
}

namespace {

std::string textOf(const Cell& c) {
  switch (c.kind) {
    case Cell::Kind::Empty:
      return {};
    case Cell::Kind::Number:
      return formatNumber(c.number);
    default:
      return c.text;
  }
}

}  // namespace

std::string Table::asString(std::string_view field) const { return textOf(cell(field)); }

const Cell& Record::cell(std::string_view field) const {
  return cells_[static_cast<std::size_t>(fieldIndexIn(*def_, field))];
}

std::string Record::asString(std::string_view field) const { return textOf(cell(field)); }

// Searches the stored rows without moving the cursor, posting an edit or calling listeners. Values
// compare as text, so a number 14 is found by "14"; the first match in the current order wins.
std::optional<Record> Table::findRecord(std::string_view field, const std::string& value) const {
  requireOpen("поиск записи");
  const auto i = static_cast<std::size_t>(fieldIndex(field));
  for (const TableRow& row : rows_) {
    if (textOf(row.cells[i]) == value) return Record(def_, row.cells);
  }
  return std::nullopt;
}

std::int64_t Table::asInteger(std::string_view field) const {
  const Cell& c = cell(field);
  if (c.kind == Cell::Kind::Number) return roundHalfEven(c.number);
  if (c.empty()) return 0;
  const auto v = parseDecimal(c.text);
  if (!v) throw DatabaseError("«" + clipped(c.text) + "» не является целым числом");
  return *v;
}

void Table::afterScroll() {
  // A listener may add or remove listeners: run over a copy.
  const auto listeners = listeners_;
  for (const auto& [id, f] : listeners) f();
}

int Table::addAfterScroll(std::function<void()> f) {
  listeners_.push_back({nextListener_, std::move(f)});
  // Ids are not reused, so removing one a second time does nothing.
  return nextListener_++;
}

void Table::removeAfterScroll(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [id](const auto& l) { return l.first == id; }),
                   listeners_.end());
}

int Table::RecordCount() const {
  requireOpen("подсчёт записей");
  return static_cast<int>(rows_.size());
}

// An edit with changes is posted and one without is cancelled. When Post throws, the caller stops
// here with the cursor unmoved.
void Table::checkBrowseMode() {
  if (state_ == State::Browse) return;
  if (modified_) {
    Post();
  } else {
    Cancel();
  }
}

void Table::First() {
  requireOpen("переход к первой записи");
  checkBrowseMode();
  eof_ = false;
  if (rows_.empty()) return;
  pos_ = 0;
  afterScroll();
}

void Table::Next() {
  requireOpen("переход к следующей записи");
  checkBrowseMode();
  if (rows_.empty()) return;
  if (pos_ + 1 < static_cast<int>(rows_.size())) {
    ++pos_;
    eof_ = false;
    // Reaching the end takes one more call than reaching the last row: that call sets eof_ and
    // notifies with the cursor still on the last row, and further calls do nothing.
    afterScroll();
  } else if (!eof_) {
    eof_ = true;
    afterScroll();
  }
}

std::string Table::asStringAt(int row, std::string_view field) const {
  requireOpen("чтение поля");
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  // The current row goes through asString so that unsaved values in the buffer are seen.
  if (row == pos_) return asString(field);
  return textOf(
      rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(fieldIndex(field))]);
}

void Table::moveTo(int row) {
  requireOpen("переход к записи");
  checkBrowseMode();
  // Checked after checkBrowseMode because a Post can add or reorder rows; row counts in the order
  // that results.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  pos_ = row;
  eof_ = false;
  afterScroll();
}

bool Table::locate(const std::function<bool(const Table&)>& match) {
  requireOpen("поиск записи");
  checkBrowseMode();
  if (rows_.empty()) return false;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    // match reads the candidate through the cursor, so pos_ moves with the scan, but listeners
    // hear only of the final position.
    pos_ = i;
    if (match(*this)) {
      eof_ = false;
      afterScroll();
      return true;
    }
  }
  pos_ = static_cast<int>(rows_.size()) - 1;
  eof_ = true;  // the scan's last Next met the end
  afterScroll();
  return false;
}

Cell Table::normalised(int field, Cell value) const {
  const FieldDef& f = def_.fields[static_cast<std::size_t>(field)];
  switch (f.type) {
    case FieldType::Text:
      if (value.kind == Cell::Kind::Number) value = Cell::ofText(formatNumber(value.number));
      // The limit counts characters, not bytes, so a multi-byte letter is not cut in half. Numbers
      // became text just before and are limited too.
      if (f.size > 0 && charCount(value.text) > static_cast<std::size_t>(f.size)) {
        value.text = charSubstr(value.text, 0, static_cast<std::size_t>(f.size));
      }
      if (value.kind == Cell::Kind::Empty) value = Cell::ofText("");
      value.kind = Cell::Kind::Text;
      return value;
    case FieldType::Memo:
      if (value.kind == Cell::Kind::Empty) value = Cell::ofText("");
      value.kind = Cell::Kind::Text;
      return value;
    case FieldType::Number: {
      if (value.kind == Cell::Kind::Number || value.empty()) return value.empty() ? Cell{} : value;
      char* end = nullptr;
      const double v = std::strtod(value.text.c_str(), &end);
      // The whole text must be a number: "12abc" throws, as does a trailing space.
      if (end == value.text.c_str() || *end != '\0') {
        throw DatabaseError("«" + clipped(value.text) + "» не является числом (поле " + f.name +
                            ")");
      }
      return Cell::ofNumber(v);
    }
    case FieldType::Graphic:
      if (value.empty()) return {};
      value.kind = Cell::Kind::Bytes;
      return value;
  }
  return value;
}

void Table::Edit() {
  requireOpen("изменение записи");
  if (state_ != State::Browse) return;
  // With no row to edit, an insert begins instead, its buffer filled with each field's normalised
  // empty value.
  if (rows_.empty()) {
    state_ = State::Insert;
    buffer_.assign(def_.fields.size(), Cell{});
    for (std::size_t i = 0; i < buffer_.size(); ++i)
      buffer_[i] = normalised(static_cast<int>(i), Cell{});
  } else {
    state_ = State::Edit;
    buffer_ = rows_[static_cast<std::size_t>(pos_)].cells;
  }
  modified_ = false;
}

void Table::setField(std::string_view field, Cell value) {
  requireOpen("изменение поля");
  // Resolved before Edit so that an unknown name does not start an edit. modified_ is set last, so
  // a rejected value does not count as a change.
  const int i = fieldIndex(field);
  if (state_ == State::Browse) Edit();
  buffer_[static_cast<std::size_t>(i)] = normalised(i, std::move(value));
  modified_ = true;
}

void Table::Post() {
  requireOpen("сохранение записи");
  if (state_ == State::Browse) return;
  if (state_ == State::Edit) {
    TableRow& row = rows_[static_cast<std::size_t>(pos_)];
    // If the file refuses the write, state and buffer stay as they are, and the edit can be posted
    // again or cancelled.
    file_.update(row.rowid, buffer_);
    row.cells = buffer_;
    state_ = State::Browse;
    // A changed key can move the row, so the cursor follows its rowid. Listeners are not called.
    sortRows(row.rowid);
  } else {
    const std::int64_t rowid = file_.insert(buffer_);
    rows_.push_back({rowid, buffer_});
    state_ = State::Browse;
    sortRows(rowid);
  }
  modified_ = false;
}

void Table::Cancel() {
  state_ = State::Browse;
  modified_ = false;
  buffer_.clear();
}

// Leaves the cursor on the new record without calling listeners, whereas appendRow keeps it on the
// record it was on.
void Table::AppendRecord(std::string firstValue) {
  requireOpen("добавление записи");
  checkBrowseMode();
  std::vector<Cell> cells(def_.fields.size());
  cells[0] = Cell::ofText(std::move(firstValue));
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = normalised(static_cast<int>(i), cells[i]);
  const std::int64_t rowid = file_.insert(cells);
  rows_.push_back({rowid, std::move(cells)});
  eof_ = false;
  sortRows(rowid);
}

void Table::appendRow(std::vector<Cell> cells) {
  requireOpen("добавление записи");
  checkBrowseMode();
  cells.resize(def_.fields.size());
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = normalised(static_cast<int>(i), cells[i]);
  const bool wasEmpty = rows_.empty();
  // Taken after checkBrowseMode, since posting a pending insert can make an empty table non-empty.
  const std::int64_t keep = wasEmpty ? -1 : rows_[static_cast<std::size_t>(pos_)].rowid;
  const std::int64_t rowid = file_.insert(cells);
  rows_.push_back({rowid, std::move(cells)});
  sortRows(keep);
  if (wasEmpty) {
    pos_ = 0;
    eof_ = false;
    afterScroll();
  }
}

void Table::Delete() {
  requireOpen("удаление записи");
  if (state_ == State::Insert) {
    Cancel();
    return;
  }
  // Edits to a record about to go are discarded rather than posted.
  Cancel();
  if (rows_.empty()) fail("удаление невозможно: таблица пуста");
  file_.remove(rows_[static_cast<std::size_t>(pos_)].rowid);
  rows_.erase(rows_.begin() + pos_);
  // The cursor passes to the following row, which now has this index, or steps back from the end:
  // deleting row 2 of 3 leaves it on row 1, and deleting the only row gives -1.
  if (pos_ >= static_cast<int>(rows_.size())) pos_ = static_cast<int>(rows_.size()) - 1;
  eof_ = false;
  if (pos_ >= 0) afterScroll();
}

void Table::setIndexFieldNames(const std::string& order) {
  requireOpen("сортировка");
  checkBrowseMode();
  order_ = order;
  sortRows(pos_ >= 0 ? rows_[static_cast<std::size_t>(pos_)].rowid : -1);
}

void Table::sortRows(std::int64_t keepRowid) {
  std::vector<int> fields;
  for (const auto& [name, list] : def_.orders) {
    // An order name that matches none, such as the empty one set by open, leaves the key alone to
    // sort by.
    if (equalsIgnoringAsciiCase(name, order_)) {
      for (const auto& f : list) fields.push_back(fieldIndex(f));
    }
  }
  // The key follows the named order: "Type" on microchips sorts by Type, Mark, Type, where the
  // repeat decides nothing. Rowid settles full ties, so the result is the same each time.
  for (const auto& k : def_.key) fields.push_back(fieldIndex(k));
  std::stable_sort(rows_.begin(), rows_.end(), [&](const TableRow& a, const TableRow& b) {
    for (int f : fields) {
      const int c =
          compareCells(a.cells[static_cast<std::size_t>(f)], b.cells[static_cast<std::size_t>(f)]);
      if (c) return c < 0;
    }
    return a.rowid < b.rowid;
  });
  // With -1 the cursor is left alone, and the caller sets it.
  if (keepRowid >= 0) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].rowid == keepRowid) pos_ = static_cast<int>(i);
    }
  }
  if (rows_.empty()) pos_ = -1;
}

}  // namespace korvex
