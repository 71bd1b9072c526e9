/*
 * Checks TableFile against real SQLite files in a temporary folder. Rows are addressed by the row
 * id that insert returns; one handle writes inside its own scope, and a second open then reads
 * back what reached the disk. The other test expects open to throw for a table that lacks a
 * defined field and for a path with no file.
 */
#include "library/table_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "library/library.h"
#include "support/temp_dir.h"

namespace korvex {
namespace {

TEST(TableFile, RowsWrittenByRowIdComeBackAfterReopening) {
  testing::TempDir dir;
  const auto path = dir.path() / "t.db";
  TableFile::create(imagesDef(), path);
  std::int64_t a = 0;
  {
    TableFile f = TableFile::open(imagesDef(), path);
    // The explicit length of 2 keeps the leading zero byte; without it the string would end there
    // and be empty.
    a = f.insert({Cell::ofText("a"), Cell::ofBytes(std::string("\0x", 2))});
    const std::int64_t b = f.insert({Cell::ofText("b"), Cell{}});
    f.update(a, {Cell::ofText("a2"), Cell::ofBytes("y")});
    f.remove(b);
    EXPECT_THROW(f.insert({Cell::ofText("a2"), Cell{}}), DatabaseError);  // the key
  }
  const auto rows = TableFile::open(imagesDef(), path).readRows();
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].rowid, a);
  EXPECT_EQ(rows[0].cells, (std::vector<Cell>{Cell::ofText("a2"), Cell::ofBytes("y")}));
}

TEST(TableFile, AFileWithoutOneOfTheFieldsIsNotOpened) {
  testing::TempDir dir;
  const auto path = dir.path() / "t.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, ("CREATE TABLE \"" + imagesDef().sqlName + "\" (Name TEXT)").c_str(),
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  try {
    TableFile::open(imagesDef(), path);
    FAIL() << "opened";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("нет поля Image"), std::string::npos) << e.what();
  }
  EXPECT_THROW(TableFile::open(imagesDef(), dir.path() / "none.db"), DatabaseError);
}

}  // namespace
}  // namespace korvex
