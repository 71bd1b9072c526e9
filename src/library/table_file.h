#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"

struct sqlite3;

namespace korvex {

enum class FieldType { Text, Number, Memo, Graphic };

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Text;
  int size = 0;  // characters, for text fields
};

struct TableDef {
  std::string fileName;  // "microchips.db"
  std::string sqlName;   // the one table inside the file
  std::vector<FieldDef> fields;
  std::vector<std::string> key;  // primary and unique
  // Secondary orders by name ("Mark", "Type"): the fields to sort by.
  std::vector<std::pair<std::string, std::vector<std::string>>> orders;
  // Extra index statements to create with a new file.
  std::vector<std::string> indexSql;
};

// One field's value: empty (distinct from 0), text, a number or bytes.
struct Cell {
  enum class Kind { Empty, Text, Number, Bytes };
  Kind kind = Kind::Empty;
  std::string text;  // text or bytes
  double number = 0;

  static Cell ofText(std::string s) { return {Kind::Text, std::move(s), 0}; }
  static Cell ofNumber(double v) { return {Kind::Number, {}, v}; }
  static Cell ofBytes(std::string b) { return {Kind::Bytes, std::move(b), 0}; }
  bool empty() const { return kind == Kind::Empty || (kind != Kind::Number && text.empty()); }
  bool operator==(const Cell&) const = default;
};

struct TableRow {
  std::int64_t rowid = 0;
  std::vector<Cell> cells;  // in the order of the definition's fields
};

// One table's SQLite file: opened with its fields checked, read whole, written row by row.
// Every statement binds its values. Closes itself.
class TableFile {
 public:
  TableFile() = default;
  ~TableFile();
  TableFile(TableFile&& other) noexcept;
  TableFile& operator=(TableFile&& other) noexcept;
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  // Opens an existing file that holds every field of def. Throws DatabaseError naming it.
  static TableFile open(const TableDef& def, const std::filesystem::path& path);
  // Creates a new file with the table's definition (for building a library).
  static void create(const TableDef& def, const std::filesystem::path& path);

  bool isOpen() const { return db_ != nullptr; }
  std::vector<TableRow> readRows() const;
  // Each returns or throws DatabaseError; a duplicate key says so.
  std::int64_t insert(const std::vector<Cell>& cells);
  void update(std::int64_t rowid, const std::vector<Cell>& cells);
  void remove(std::int64_t rowid);

 private:
  [[noreturn]] void fail(const std::string& what) const;
  [[noreturn]] void failOpen(const std::string& what) const;
  void exec(const std::string& sql, const std::vector<Cell>& params, std::int64_t rowid = -1);

  const TableDef* def_ = nullptr;
  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
};

}  // namespace korvex
