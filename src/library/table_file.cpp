/*
 * Reads and writes one SQLite file that holds one table. open() or create() must come first,
 * because the other methods use the connection and the definition these set. readRows() returns
 * the table whole; insert(), update() and remove() just build SQL text and pass it to exec(),
 * which binds the cells in the definition's field order. SQLite can't bind identifiers, so names
 * are quoted into the text while values go through placeholders. Failures leave as DatabaseError
 * with the file's path in the message.
 */
#include "library/table_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "base/text.h"

namespace korvex {
namespace {

// Quoting lets a field name be an SQL keyword or hold spaces. The name must hold no double quote,
// since none is doubled here.
std::string ident(const std::string& identifier) { return "\"" + identifier + "\""; }

// Holds a prepared statement for one use.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    // A failed prepare leaves the object false, so callers test it before the first bind or step.
    // The reason stays on the connection and must be read before another call replaces it.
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
  // sqlite3_open_v2 leaves the handle null when it can't allocate one, so a null db is reported as
  // lack of memory.
  const std::string engine = db ? sqlite3_errmsg(db) : "нет памяти";
  const char* meaning = nullptr;
  // The low byte is the primary result code. An extended code such as SQLITE_IOERR_READ, 266,
  // gives 266 & 0xFF = 10, which is SQLITE_IOERR, so it reaches the same case.
  switch (db ? sqlite3_errcode(db) & 0xFF : SQLITE_NOMEM) {
    case SQLITE_NOTADB:
      meaning = "файл не является базой данных";
      break;
    case SQLITE_CORRUPT:
      meaning = "файл повреждён";
      break;
    case SQLITE_CANTOPEN:
      meaning = "файл не удаётся открыть";
      break;
    case SQLITE_IOERR:
      meaning = "ошибка чтения файла";
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      meaning = "файл занят другой программой";
      break;
    case SQLITE_NOMEM:
      meaning = "не хватает памяти";
      break;
    default:
      break;
  }
  return meaning ? std::string(meaning) + " (" + engine + ")" : engine;
}

// Serves both the SELECT and the INSERT, which keeps column i and cell i on the same field.
std::string columnList(const TableDef& def) {
  std::string columns;
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    columns += (i ? ", " : "") + ident(def.fields[i].name);
  }
  return columns;
}

Cell readCell(sqlite3_stmt* st, int col, FieldType type) {
  // SQLite stores a type with the value, not the column, so the stored type is checked before the
  // field's type.
  const int t = sqlite3_column_type(st, col);
  if (t == SQLITE_NULL) return {};
  if (type == FieldType::Number) {
    const auto* text = t == SQLITE_TEXT ? sqlite3_column_text(st, col) : nullptr;
    // Empty text in a number field reads as empty, not as 0. Other text goes through SQLite's
    // conversion, which takes the leading number: "12" gives 12.
    if (t == SQLITE_TEXT && (!text || *text == 0)) return {};
    return Cell::ofNumber(sqlite3_column_double(st, col));
  }
  if (type == FieldType::Graphic || t == SQLITE_BLOB) {
    // The pointer is null for a zero-length blob and is valid only until the next step, hence the
    // copy. Building it by length keeps zero bytes inside a picture.
    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
    const int n = sqlite3_column_bytes(st, col);
    return Cell::ofBytes(p ? std::string(p, static_cast<std::size_t>(n)) : std::string());
  }
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return Cell::ofText(p ? p : "");
}

}  // namespace

TableFile::~TableFile() {
  if (db_) sqlite3_close(db_);
}

// Taking the handle with exchange leaves other closed, so its destructor doesn't close the
// connection that now belongs here.
TableFile::TableFile(TableFile&& other) noexcept
    : def_(other.def_), path_(std::move(other.path_)), db_(std::exchange(other.db_, nullptr)) {}

TableFile& TableFile::operator=(TableFile&& other) noexcept {
  if (this != &other) {
    if (db_) sqlite3_close(db_);
    def_ = other.def_;
    path_ = std::move(other.path_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void TableFile::fail(const std::string& what) const {
  throw DatabaseError("Таблица «" + path_.string() + "»: " + what);
}

void TableFile::failOpen(const std::string& what) const {
  throw DatabaseError("Таблица «" + path_.string() + "» не открыта: " + what);
}

void TableFile::create(const TableDef& def, const std::filesystem::path& path) {
  TableFile file;
  file.def_ = &def;
  file.path_ = path;
  // An existing file is opened, not emptied; CREATE TABLE then fails if the table is already
  // there. A failed open can still leave a handle, which gives the message and is closed by file's
  // destructor.
  if (sqlite3_open_v2(path.string().c_str(), &file.db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    file.fail(std::string("не удалось создать файл: ") +
              (file.db_ ? sqlite3_errmsg(file.db_) : "нет памяти"));
  }
  std::string sql = "CREATE TABLE " + ident(def.sqlName) + " (";
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& f = def.fields[i];
    if (i) sql += ", ";
    sql += ident(f.name);
    switch (f.type) {
      case FieldType::Text:
      case FieldType::Memo:
        // Text is never null in a created file, which is why exec() writes empty text as '' and
        // keeps null for numbers and pictures.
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
  // The key needs at least one field, or the SQL is invalid. No column is declared INTEGER, so the
  // rowid stays separate from the key and update() can change key fields while still finding the
  // row.
  for (std::size_t i = 0; i < def.key.size(); ++i) sql += (i ? ", " : "") + ident(def.key[i]);
  sql += "));";
  for (const auto& idx : def.indexSql) sql += idx + ";";
  char* err = nullptr;
  const int rc = sqlite3_exec(file.db_, sql.c_str(), nullptr, nullptr, &err);
  // The message is copied before sqlite3_free releases it; without an error both steps accept
  // null.
  const std::string msg = err ? err : "";
  sqlite3_free(err);
  if (rc != SQLITE_OK) file.fail(msg);
}

TableFile TableFile::open(const TableDef& def, const std::filesystem::path& path) {
  TableFile file;
  // Just the address is kept, so def must outlive the TableFile and stay where it is.
  file.def_ = &def;
  file.path_ = path;
  std::error_code ec;
  // The overload with ec reports failure as false instead of throwing, so a path that can't be
  // examined also ends as a DatabaseError.
  if (!std::filesystem::is_regular_file(path, ec)) file.failOpen("файл не найден");
  if (sqlite3_open_v2(path.string().c_str(), &file.db_, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    file.failOpen(explained(file.db_));
  }
  // Check the fields before anything else reads the file.
  std::vector<std::string> columns;
  Statement st(file.db_, "SELECT name FROM pragma_table_info(?1)");
  // SQLite may put off reading the file until now, so a file that is no database can pass the open
  // above and fail here.
  if (!st) file.failOpen(explained(file.db_));
  sqlite3_bind_text(st.get(), 1, def.sqlName.c_str(), -1, SQLITE_TRANSIENT);
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
    columns.emplace_back(name ? name : "");
  }
  if (rc != SQLITE_DONE) file.failOpen(explained(file.db_));
  // A missing table gives no rows rather than an error.
  if (columns.empty()) file.failOpen("в файле нет таблицы «" + def.sqlName + "»");
  // Columns beyond the definition are accepted, and their order doesn't matter because later
  // statements name their columns.
  for (const FieldDef& f : def.fields) {
    if (std::none_of(columns.begin(), columns.end(),
                     [&](const std::string& c) { return equalsIgnoringAsciiCase(c, f.name); })) {
      file.failOpen("нет поля " + f.name);
    }
  }
  return file;
}

std::vector<TableRow> TableFile::readRows() const {
  Statement st(db_, "SELECT rowid, " + columnList(*def_) + " FROM " + ident(def_->sqlName));
  if (!st) failOpen(explained(db_));
  std::vector<TableRow> rows;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    TableRow row;
    row.rowid = sqlite3_column_int64(st.get(), 0);
    for (std::size_t i = 0; i < def_->fields.size(); ++i) {
      // Column 0 is the rowid, so field i sits in column i + 1.
      row.cells.push_back(readCell(st.get(), static_cast<int>(i) + 1, def_->fields[i].type));
    }
    rows.push_back(std::move(row));
  }
  // The loop also ends on an error; throwing here keeps a partly read table from being returned as
  // whole.
  if (rc != SQLITE_DONE) failOpen(explained(db_));
  return rows;
}

// params must follow the definition's fields, because cell i takes its type from field i.
// Placeholders count from 1 and the rowid comes after the cells: with three cells it is number 4,
// and in remove(), with none, number 1. The default of -1 binds no rowid.
void TableFile::exec(const std::string& sql, const std::vector<Cell>& params, std::int64_t rowid) {
  Statement st(db_, sql);
  if (!st) fail(sqlite3_errmsg(db_));
  int n = 1;
  for (std::size_t i = 0; i < params.size(); ++i, ++n) {
    const Cell& c = params[i];
    const FieldType type = def_->fields[i].type;
    if (c.empty() && (type == FieldType::Number || type == FieldType::Graphic)) {
      sqlite3_bind_null(st.get(), n);
    } else if (c.kind == Cell::Kind::Number) {
      sqlite3_bind_double(st.get(), n, c.number);
    } else if (type == FieldType::Graphic) {
      sqlite3_bind_blob(st.get(), n, c.text.data(), static_cast<int>(c.text.size()),
                        SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_text(st.get(), n, c.text.data(), static_cast<int>(c.text.size()),
                        SQLITE_TRANSIENT);
    }
  }
  if (rowid >= 0) sqlite3_bind_int64(st.get(), n, rowid);
  const int rc = sqlite3_step(st.get());
  // Masking also catches the extended constraint codes.
  if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
    fail("нарушение ключа: запись с таким ключом уже есть");
  }
  if (rc != SQLITE_DONE) fail(sqlite3_errmsg(db_));
}

std::int64_t TableFile::insert(const std::vector<Cell>& cells) {
  std::string marks;
  for (std::size_t i = 0; i < def_->fields.size(); ++i) marks += i ? ", ?" : "?";
  exec(
      "INSERT INTO " + ident(def_->sqlName) + " (" + columnList(*def_) + ") VALUES (" + marks + ")",
      cells);
  // The value belongs to the connection's last successful insert; exec() throws on failure, so an
  // older rowid is never returned as the new one.
  return sqlite3_last_insert_rowid(db_);
}

// Writes all fields, changed or not. A rowid that matches no row changes nothing and raises no
// error.
void TableFile::update(std::int64_t rowid, const std::vector<Cell>& cells) {
  std::string sql = "UPDATE " + ident(def_->sqlName) + " SET ";
  for (std::size_t i = 0; i < def_->fields.size(); ++i) {
    sql += (i ? ", " : "") + ident(def_->fields[i].name) + " = ?";
  }
  exec(sql + " WHERE rowid = ?", cells, rowid);
}

void TableFile::remove(std::int64_t rowid) {
  exec("DELETE FROM " + ident(def_->sqlName) + " WHERE rowid = ?", {}, rowid);
}

}  // namespace korvex
