/*
 * Exercises a single table on real files in a temporary folder: how it rounds, orders, cuts and
 * refuses data, and where its cursor goes. Changes are set on the current record and reach the
 * table with Post, and several tests open a second table on the same file to see what was really
 * stored. The fixture counts scroll events in moves, which lets the tests tell a cursor move from
 * a silent change of position. The last tests cover files that cannot be opened and the header of
 * picture fields.
 */
#include "library/table.h"

#include <gtest/gtest.h>

#include <fstream>

#include "library/library.h"
#include "support/temp_dir.h"

namespace korvex {
namespace {

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file has to exist before open, which reports a missing table instead of creating one.
    Table::create(microchipsDef(), dir.path());
    chips.open(dir.path());
    // Registered after open, so moves starts at 0 with the table already on its record, if it has
    // one.
    chips.addAfterScroll([this] { ++moves; });
  }
  void addChip(const std::string& mark, const std::string& type, const std::string& element) {
    // AppendRecord makes the new record current, so the fields set next go to it; Post then stores
    // them.
    chips.AppendRecord(mark);
    chips.setText("Type", type);
    chips.setText("Elem_name", element);
    chips.Post();
  }
  testing::TempDir dir;
  Table chips{microchipsDef()};
  int moves = 0;
};

TEST_F(TableTest, IntegerReadRoundsHalvesToEvenAndEmptyIsZero) {
  addChip("M", "", "E");
  struct Case {
    const char* text;
    std::int64_t expected;
  };
  // Both halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Only 2.6 is past the half
  // and goes up to 3.
  for (const Case c :
       {Case{"2.5", 2}, Case{"3.5", 4}, Case{"-2.5", -2}, Case{"2.6", 3}, Case{"7", 7}}) {
    chips.Edit();
    chips.setText("Elem_Count", c.text);
    chips.Post();
    // Field names are matched without regard to case; the definition is reached here as Elem_count
    // and below as ELEM_COUNT.
    EXPECT_EQ(chips.asInteger("Elem_count"), c.expected) << c.text;
  }
  chips.Edit();
  chips.setText("Elem_Count", "");
  chips.Post();
  EXPECT_EQ(chips.asInteger("ELEM_COUNT"), 0);
  // asInteger gives 0 for an empty field as well as for a stored 0, so only the cell tells them
  // apart.
  EXPECT_TRUE(chips.cell("Elem_Count").empty());
  chips.Edit();
  chips.setField("Elem_Count", Cell::ofNumber(0));
  chips.Post();
  EXPECT_FALSE(chips.cell("Elem_Count").empty());  // 0 is not empty
  EXPECT_EQ(chips.asString("Elem_Count"), "0");
}

TEST_F(TableTest, EditThenPostOnAnEmptyTableAddsOneBlankRecord) {
  EXPECT_EQ(chips.RecordCount(), 0);
  // With no record to edit, Edit starts a new one, which Post adds even though no field was set.
  chips.Edit();
  chips.Post();
  EXPECT_EQ(chips.RecordCount(), 1);
  EXPECT_EQ(chips.asString("Mark"), "");
  EXPECT_TRUE(chips.cell("React_Time_LH").empty());
}

TEST_F(TableTest, DuplicateKeyIsRefusedWithNothingAdded) {
  chips.AppendRecord("К155ЛА3");
  try {
    // The key is Mark and Type together. Type is blank in both records, so the same marking
    // clashes.
    chips.AppendRecord("К155ЛА3");
    FAIL() << "no error";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("microchips.db"), std::string::npos);
  }
  EXPECT_EQ(chips.RecordCount(), 1);
  Table again{microchipsDef()};
  again.open(dir.path());
  EXPECT_EQ(again.RecordCount(), 1);  // nothing reached the file either
}

TEST_F(TableTest, AWholeRowAddedLeavesTheCursorWhereItWas) {
  const auto row = [](const char* mark) {
    // Values go to the leading fields in the order of the definition: Mark, Type, Elem_Count. The
    // remaining fields are not given.
    return std::vector<Cell>{Cell::ofText(mark), Cell::ofText("ТТЛ"), Cell::ofNumber(4)};
  };
  chips.appendRow(row("К155ЛН1"));  // the first record of an empty table becomes current
  EXPECT_EQ(chips.asString("Mark"), "К155ЛН1");
  EXPECT_EQ(moves, 1);
  chips.appendRow(row("К155ЛА3"));  // sorted before it
  EXPECT_EQ(chips.asString("Mark"), "К155ЛН1");
  // The new row goes in front, so the same record moves from position 0 to 1 without a scroll
  // event.
  EXPECT_EQ(chips.position(), 1);
  EXPECT_EQ(moves, 1);
  EXPECT_THROW(chips.appendRow(row("К155ЛА3")), DatabaseError);
  Table again{microchipsDef()};
  again.open(dir.path());
  ASSERT_EQ(again.RecordCount(), 2);
  EXPECT_EQ(again.asString("Mark"), "К155ЛА3");
  EXPECT_EQ(again.asString("Type"), "ТТЛ");
  EXPECT_EQ(again.asInteger("Elem_Count"), 4);
}

TEST_F(TableTest, SameMarkingWithOtherTypesFollowsTheOrder) {
  addChip("B", "2", "second");
  addChip("A", "9", "x");
  addChip("B", "1", "first");
  auto lookup = [&](const std::string& mark) {
    // locate stops at the first match in the current order, so the answer shows which of the two B
    // records comes first.
    chips.locate([&](const Table& t) { return t.asString("Mark") == mark; });
    return chips.asString("Elem_name");
  };
  EXPECT_EQ(lookup("B"), "first");  // key order: Mark, then Type
  // By Type the order is 1, 2, 9, and the B record with type 1 still comes first.
  chips.setIndexFieldNames("Type");
  EXPECT_EQ(lookup("B"), "first");
  // The lookup above left the cursor on "first", so that is the record whose type changes.
  chips.Edit();
  chips.setText("Type", "5");  // now after "2"
  chips.Post();
  EXPECT_EQ(lookup("B"), "second");
  chips.setIndexFieldNames("Mark");
  EXPECT_EQ(lookup("B"), "second");  // "2" before "5" within marking B
}

TEST_F(TableTest, OrderChangeKeepsTheCurrentRecordWithoutAnEvent) {
  addChip("C", "1", "c");
  addChip("A", "3", "a");
  addChip("B", "2", "b");
  chips.First();
  chips.Next();
  ASSERT_EQ(chips.asString("Mark"), "B");
  const int before = moves;
  chips.setIndexFieldNames("Type");
  EXPECT_EQ(chips.asString("Mark"), "B");
  // B is in the middle both ways: A, B, C by Mark and C, B, A by Type. Its position proves nothing
  // about the order, which is why the first record is checked below.
  EXPECT_EQ(chips.position(), 1);
  EXPECT_EQ(moves, before);
  chips.First();
  EXPECT_EQ(chips.asString("Mark"), "C");
}

TEST_F(TableTest, NextOnTheLastRecordRaisesTheEventOnlyOnce) {
  addChip("A", "", "");
  addChip("B", "", "");
  chips.First();
  // Adding the records raised events of its own, so the count starts again here.
  moves = 0;
  chips.Next();
  chips.Next();  // meets the end
  chips.Next();  // already there: no event
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(chips.asString("Mark"), "B");
  chips.First();
  EXPECT_EQ(moves, 3);
}

TEST_F(TableTest, DeleteMakesTheNextRecordCurrent) {
  addChip("A", "", "");
  addChip("B", "", "");
  addChip("C", "", "");
  chips.First();
  chips.Next();
  chips.Delete();
  EXPECT_EQ(chips.asString("Mark"), "C");
  // C is the last record, so no next one exists and the cursor falls back to the one before.
  chips.Delete();
  EXPECT_EQ(chips.asString("Mark"), "A");  // the new last one
  EXPECT_EQ(chips.RecordCount(), 1);
}

TEST_F(TableTest, TextFieldsAreCutToTheirSize) {
  chips.AppendRecord("К155ЛА3К155ЛА3К155ЛА3К155");  // 25 characters
  // The limit of 20 counts characters, not bytes: two whole markings of 7 and the first 6
  // characters of the third.
  EXPECT_EQ(chips.asString("Mark"), "К155ЛА3К155ЛА3К155ЛА");
  Table images{imagesDef()};
  Table::create(imagesDef(), dir.path());
  images.open(dir.path());
  images.AppendRecord(std::string(45, 'x'));
  EXPECT_EQ(images.asString("Name").size(), 40U);
}

TEST_F(TableTest, UncommittedChangesAreCommittedBeforeMoving) {
  addChip("A", "", "");
  addChip("B", "", "");
  chips.First();
  // Setting a field without Edit starts editing by itself, and Next posts the change before it
  // moves.
  chips.setText("Elem_name", "changed");
  chips.Next();
  chips.First();
  EXPECT_EQ(chips.asString("Elem_name"), "changed");
  chips.Edit();  // put into editing but not changed
  chips.Next();
  EXPECT_FALSE(chips.editing());
}

TEST(TableOpen, MissingFolderGivesOneErrorPerTableNamingIt) {
  ComponentLibrary lib;
  const auto errors = lib.open("/nonexistent/korvex/bases");
  ASSERT_EQ(errors.size(), 3U);
  // "elements.db" does not occur within "elements_images.db", so these checks really tell the two
  // tables apart, in this order.
  EXPECT_NE(errors[0].find("elements.db"), std::string::npos);
  EXPECT_NE(errors[1].find("elements_images.db"), std::string::npos);
  EXPECT_NE(errors[2].find("microchips.db"), std::string::npos);
  EXPECT_FALSE(lib.microchips.active());
  EXPECT_THROW(lib.microchips.First(), DatabaseError);
  EXPECT_THROW(lib.microchips.AppendRecord("x"), DatabaseError);
}

TEST(TableOpen, DamagedFilesAreReportedNotCrashedOn) {
  testing::TempDir dir;
  {
    // The stream is closed at the end of this scope, which puts the text on disk before the table
    // is opened.
    std::ofstream junk(dir.path() / "microchips.db", std::ios::binary);
    junk << "this is not a database, just some text that is long enough to look like one";
  }
  Table chips{microchipsDef()};
  EXPECT_THROW(chips.open(dir.path()), DatabaseError);
  EXPECT_FALSE(chips.active());

  TableDef partial = elementsDef();
  // Relies on Script being the last field of elementsDef.
  partial.fields.pop_back();  // no Script
  Table::create(partial, dir.path());
  Table elements{elementsDef()};
  try {
    elements.open(dir.path());
    FAIL() << "opened a table without Script";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Script"), std::string::npos);
  }
}

TEST(PictureField, HeaderIsWrittenAndBothFormsRead) {
  const std::string bmp = "BM-some-bitmap-bytes";
  const std::string field = encodePictureField(bmp);
  ASSERT_EQ(field.size(), bmp.size() + 8);
  // Four fixed bytes, then the length in little-endian order: 20 bytes of bitmap give 0x14.
  EXPECT_EQ(field.substr(0, 8), std::string("\x01\x00\x00\x01\x14\x00\x00\x00", 8));
  EXPECT_EQ(decodePictureField(field), bmp);
  EXPECT_EQ(decodePictureField(bmp), bmp);
  std::string wrongLength = field;
  // The header now claims 19 bytes where 20 follow. It is then not taken for a header, and the
  // field comes back whole, its first eight bytes included.
  wrongLength[4] = 0x13;
  EXPECT_EQ(decodePictureField(wrongLength), wrongLength);
}

}  // namespace
}  // namespace korvex
