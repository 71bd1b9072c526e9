#include "library/table.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/numbers.h"
#include "base/text.h"

namespace korvex {
namespace {

std::string ident(const std::string& identifier) { return "\"" + identifier + "\""; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Holds a prepared statement for one use.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The engine's message with what it means for the user in front.
std::string explained(sqlite3* db) {
  const std::string engine = db ? sqlite3_errmsg(db) : "нет памяти";
  const char* meaning = nullptr;
  switch (db ? sqlite3_errcode(db) & 0xFF : SQLITE_NOMEM) {
    case SQLITE_NOTADB: meaning = "файл не является базой данных"; break;
    case SQLITE_CORRUPT: meaning = "файл повреждён"; break;
    case SQLITE_CANTOPEN: meaning = "файл не удаётся открыть"; break;
    case SQLITE_IOERR: meaning = "ошибка чтения файла"; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: meaning = "файл занят другой программой"; break;
    case SQLITE_NOMEM: meaning = "не хватает памяти"; break;
    default: break;
  }
  return meaning ? std::string(meaning) + " (" + engine + ")" : engine;
}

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
  if (!(r >= -9.2e18 && r <= 9.2e18)) return 0;
  return static_cast<std::int64_t>(r);
}

std::string formatNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

Table::Table(TableDef def) : def_(std::move(def)) {}

Table::~Table() { close(); }

void Table::fail(const std::string& what) const {
  throw DatabaseError("Таблица «" + path_.string() + "»: " + what);
}

void Table::requireOpen(const char* what) const {
  if (!db_) {
    throw DatabaseError("Таблица «" + (path_.empty() ? def_.fileName : path_.string()) +
                        "» не открыта: " + what + " невозможно");
  }
}

void Table::create(const TableDef& def, const std::filesystem::path& folder) {
  const auto path = folder / def.fileName;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    const std::string msg = db ? sqlite3_errmsg(db) : "нет памяти";
    sqlite3_close(db);
    throw DatabaseError("Таблица «" + path.string() + "»: не удалось создать файл: " + msg);
  }
  std::string sql = "CREATE TABLE " + ident(def.sqlName) + " (";
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& f = def.fields[i];
    if (i) sql += ", ";
    sql += ident(f.name);
    switch (f.type) {
      case FieldType::Text:
      case FieldType::Memo:
        sql += " TEXT NOT NULL DEFAULT ''";
        break;
      case FieldType::Number:
        sql += " REAL";
        break;
      case FieldType::Graphic:
        sql += " BLOB";
        break;
    }
  }
  sql += ", PRIMARY KEY (";
  for (std::size_t i = 0; i < def.key.size(); ++i) sql += (i ? ", " : "") + ident(def.key[i]);
  sql += "));";
  for (const auto& idx : def.indexSql) sql += idx + ";";
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw DatabaseError("Таблица «" + path.string() + "»: " + msg);
}

void Table::open(const std::filesystem::path& folder) {
  close();
  path_ = folder / def_.fileName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path_, ec)) {
    throw DatabaseError("Таблица «" + path_.string() + "» не открыта: файл не найден");
  }
  sqlite3* db = nullptr;
  const auto refuse = [&](const std::string& why) {
    sqlite3_close_v2(db);  // closes once the statements still open are finalised
    throw DatabaseError("Таблица «" + path_.string() + "» не открыта: " + why);
  };
  if (sqlite3_open_v2(path_.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    refuse(explained(db));
  }
  // Check the fields before anything else reads the file.
  std::vector<std::string> columns;
  {
    Statement st(db, "SELECT name FROM pragma_table_info(?1)");
    if (!st) refuse(explained(db));
    sqlite3_bind_text(st.get(), 1, def_.sqlName.c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
      columns.emplace_back(name ? name : "");
    }
    if (rc != SQLITE_DONE) refuse(explained(db));
  }
  if (columns.empty()) refuse("в файле нет таблицы «" + def_.sqlName + "»");
  for (const FieldDef& f : def_.fields) {
    if (std::none_of(columns.begin(), columns.end(),
                     [&](const std::string& c) { return equalsNoCase(c, f.name); })) {
      refuse("нет поля " + f.name);
    }
  }
  std::string sql = "SELECT rowid";
  for (const FieldDef& f : def_.fields) sql += ", " + ident(f.name);
  sql += " FROM " + ident(def_.sqlName);
  std::vector<Row> rows;
  {
    Statement st(db, sql);
    if (!st) refuse(explained(db));
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
      Row row;
      row.rowid = sqlite3_column_int64(st.get(), 0);
      for (std::size_t i = 0; i < def_.fields.size(); ++i) {
        const int col = static_cast<int>(i) + 1;
        const FieldType type = def_.fields[i].type;
        const int t = sqlite3_column_type(st.get(), col);
        Cell c;
        if (t == SQLITE_NULL) {
          c = {};
        } else if (type == FieldType::Number) {
          const auto* text = t == SQLITE_TEXT ? sqlite3_column_text(st.get(), col) : nullptr;
          c = t == SQLITE_TEXT && (!text || *text == 0) ? Cell{} : Cell::ofNumber(sqlite3_column_double(st.get(), col));
        } else if (type == FieldType::Graphic || t == SQLITE_BLOB) {
          const auto* p = static_cast<const char*>(sqlite3_column_blob(st.get(), col));
          const int n = sqlite3_column_bytes(st.get(), col);
          c = Cell::ofBytes(p ? std::string(p, static_cast<std::size_t>(n)) : std::string());
        } else {
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), col));
          c = Cell::ofText(p ? p : "");
        }
        row.cells.push_back(std::move(c));
      }
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) refuse(explained(db));
  }
  db_ = db;
  rows_ = std::move(rows);
  order_.clear();
  state_ = State::Browse;
  eof_ = false;
  sortRows(-1);
  pos_ = rows_.empty() ? -1 : 0;
  if (pos_ >= 0) afterScroll();
}

void Table::close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  rows_.clear();
  pos_ = -1;
  state_ = State::Browse;
}

int Table::fieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < def_.fields.size(); ++i) {
    if (equalsNoCase(def_.fields[i].name, name)) return static_cast<int>(i);
  }
  throw DatabaseError("Таблица «" + def_.fileName + "»: поле «" + std::string(name) + "» не найдено");
}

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

std::int64_t Table::asInteger(std::string_view field) const {
  const Cell& c = cell(field);
  if (c.kind == Cell::Kind::Number) return roundHalfEven(c.number);
  if (c.empty()) return 0;
  const auto v = parseDecimal(c.text);
  if (!v) throw DatabaseError("«" + c.text + "» не является целым числом");
  return *v;
}

void Table::afterScroll() {
  // A listener may add or remove listeners: run over a copy.
  const auto listeners = listeners_;
  for (const auto& [id, f] : listeners) f();
}

int Table::addAfterScroll(std::function<void()> f) {
  listeners_.push_back({nextListener_, std::move(f)});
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
    afterScroll();
  } else if (!eof_) {
    eof_ = true;
    afterScroll();
  }
}

std::string Table::asStringAt(int row, std::string_view field) const {
  requireOpen("чтение поля");
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  if (row == pos_) return asString(field);
  return textOf(rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(fieldIndex(field))]);
}

void Table::moveTo(int row) {
  requireOpen("переход к записи");
  checkBrowseMode();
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
      if (end == value.text.c_str() || *end != '\0') {
        throw DatabaseError("«" + value.text + "» не является числом (поле " + f.name + ")");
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
  if (rows_.empty()) {
    state_ = State::Insert;
    buffer_.assign(def_.fields.size(), Cell{});
    for (std::size_t i = 0; i < buffer_.size(); ++i) buffer_[i] = normalised(static_cast<int>(i), Cell{});
  } else {
    state_ = State::Edit;
    buffer_ = rows_[static_cast<std::size_t>(pos_)].cells;
  }
  modified_ = false;
}

void Table::setField(std::string_view field, Cell value) {
  requireOpen("изменение поля");
  const int i = fieldIndex(field);
  if (state_ == State::Browse) Edit();
  buffer_[static_cast<std::size_t>(i)] = normalised(i, std::move(value));
  modified_ = true;
}

void Table::exec(const std::string& sql, const std::vector<Cell>& params, std::int64_t rowid) {
  Statement st(db_, sql);
  if (!st) fail(sqlite3_errmsg(db_));
  int n = 1;
  for (std::size_t i = 0; i < params.size(); ++i, ++n) {
    const Cell& c = params[i];
    const FieldType type = def_.fields[i].type;
    if (c.empty() && (type == FieldType::Number || type == FieldType::Graphic)) {
      sqlite3_bind_null(st.get(), n);
    } else if (c.kind == Cell::Kind::Number) {
      sqlite3_bind_double(st.get(), n, c.number);
    } else if (type == FieldType::Graphic) {
      sqlite3_bind_blob(st.get(), n, c.text.data(), static_cast<int>(c.text.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_text(st.get(), n, c.text.data(), static_cast<int>(c.text.size()), SQLITE_TRANSIENT);
    }
  }
  if (rowid >= 0) sqlite3_bind_int64(st.get(), n, rowid);
  const int rc = sqlite3_step(st.get());
  if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
    fail("нарушение ключа: запись с таким ключом уже есть");
  }
  if (rc != SQLITE_DONE) fail(sqlite3_errmsg(db_));
}

void Table::Post() {
  requireOpen("сохранение записи");
  if (state_ == State::Browse) return;
  std::string columns, marks;
  for (std::size_t i = 0; i < def_.fields.size(); ++i) {
    columns += (i ? ", " : "") + ident(def_.fields[i].name);
    marks += i ? ", ?" : "?";
  }
  if (state_ == State::Edit) {
    std::string sql = "UPDATE " + ident(def_.sqlName) + " SET ";
    for (std::size_t i = 0; i < def_.fields.size(); ++i) {
      sql += (i ? ", " : "") + ident(def_.fields[i].name) + " = ?";
    }
    sql += " WHERE rowid = ?";
    Row& row = rows_[static_cast<std::size_t>(pos_)];
    exec(sql, buffer_, row.rowid);
    row.cells = buffer_;
    state_ = State::Browse;
    sortRows(row.rowid);
  } else {
    exec("INSERT INTO " + ident(def_.sqlName) + " (" + columns + ") VALUES (" + marks + ")", buffer_);
    Row row{sqlite3_last_insert_rowid(db_), buffer_};
    rows_.push_back(row);
    state_ = State::Browse;
    sortRows(row.rowid);
  }
  modified_ = false;
}

void Table::Cancel() {
  state_ = State::Browse;
  modified_ = false;
  buffer_.clear();
}

void Table::AppendRecord(std::string firstValue) {
  requireOpen("добавление записи");
  checkBrowseMode();
  std::vector<Cell> cells(def_.fields.size());
  cells[0] = Cell::ofText(std::move(firstValue));
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = normalised(static_cast<int>(i), cells[i]);
  std::string columns, marks;
  for (std::size_t i = 0; i < def_.fields.size(); ++i) {
    columns += (i ? ", " : "") + ident(def_.fields[i].name);
    marks += i ? ", ?" : "?";
  }
  exec("INSERT INTO " + ident(def_.sqlName) + " (" + columns + ") VALUES (" + marks + ")", cells);
  Row row{sqlite3_last_insert_rowid(db_), std::move(cells)};
  rows_.push_back(row);
  eof_ = false;
  sortRows(row.rowid);
}

void Table::Delete() {
  requireOpen("удаление записи");
  if (state_ == State::Insert) {
    Cancel();
    return;
  }
  Cancel();
  if (rows_.empty()) fail("удаление невозможно: таблица пуста");
  exec("DELETE FROM " + ident(def_.sqlName) + " WHERE rowid = ?", {}, rows_[static_cast<std::size_t>(pos_)].rowid);
  rows_.erase(rows_.begin() + pos_);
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
    if (equalsNoCase(name, order_)) {
      for (const auto& f : list) fields.push_back(fieldIndex(f));
    }
  }
  for (const auto& k : def_.key) fields.push_back(fieldIndex(k));
  std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
    for (int f : fields) {
      const int c = compareCells(a.cells[static_cast<std::size_t>(f)], b.cells[static_cast<std::size_t>(f)]);
      if (c) return c < 0;
    }
    return a.rowid < b.rowid;
  });
  if (keepRowid >= 0) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].rowid == keepRowid) pos_ = static_cast<int>(i);
    }
  }
  if (rows_.empty()) pos_ = -1;
}

}  // namespace korvex
