/*
 * Checks how a user's older component library gains the chips that the shipped library has and it
 * lacks, together with the elements, pictures, subcircuits and gate chips they are built from.
 * Most tests work on a copy of an older library in a temporary folder: edit() may change it first,
 * storedRows() takes a snapshot, add() runs the update, and addedRows() compares a second snapshot
 * with the first. The helpers open the library from disk on each call, so the tests see what was
 * really stored. One test also wires an added chip into a small circuit and simulates it.
 */
#include "workbench/new_chips.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "library/default_library.h"
#include "library/library.h"
#include "support/file_util.h"
#include "support/temp_dir.h"
#include "support/workbench_internals.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

using namespace korvex::testing;
namespace fs = std::filesystem;

// In the order of markings.
const std::vector<std::string> kNewChips = {"К155ИЕ5", "К155ИМ3", "К155КП7", "К155ТВ1", "К155ТМ2"};

const std::vector<const TableDef*> kTables = {&microchipsDef(), &elementsDef(), &imagesDef(),
                                              &subcircuitsDef()};

// Every row of every table file in the folder, by rowid, as stored.
using Rows = std::map<std::string, std::map<std::int64_t, std::vector<Cell>>>;
// A file that is absent or has no rows gets no entry in the result, so count() has to come before
// at().
Rows storedRows(const fs::path& folder) {
  Rows out;
  for (const TableDef* def : kTables) {
    if (!fs::exists(folder / def->fileName)) continue;
    for (TableRow& r : TableFile::open(*def, folder / def->fileName).readRows())
      out[def->fileName][r.rowid] = std::move(r.cells);
  }
  return out;
}

// The first field of the rows `after` has and `before` lacks, per file; fails on any row of
// `before` that is changed or gone.
std::map<std::string, std::set<std::string>> addedRows(const Rows& before, const Rows& after) {
  std::map<std::string, std::set<std::string>> added;
  for (const auto& [file, rows] : before) {
    for (const auto& [rowid, cells] : rows) {
      const auto kept = after.count(file) ? after.at(file).find(rowid) : rows.end();
      EXPECT_TRUE(kept != rows.end() && kept->second == cells)
          << file << " row " << rowid << " changed or gone";
    }
  }
  for (const auto& [file, rows] : after) {
    for (const auto& [rowid, cells] : rows) {
      // Rows are matched by rowid, not by content. A file without an entry in `before` counts with
      // all its rows.
      if (!before.count(file) || !before.at(file).count(rowid)) added[file].insert(cells[0].text);
    }
  }
  return added;
}

class NewChipsTest : public ::testing::Test {
 protected:
  // The previous version's library as a user's copy.
  void SetUp() override {
    fs::create_directories(bases);
    for (const auto& f : fs::directory_iterator(fs::path(KORVEX_TEST_DATA) / "bases_previous")) {
      if (f.path().extension() == ".db") fs::copy_file(f.path(), bases / f.path().filename());
    }
  }
  // Changes the user's library before the offer.
  void edit(const std::function<void(ComponentLibrary&)>& change) {
    // A failed ASSERT leaves only this function, not the test. The library object ends here too,
    // before add() or missing() opens the same folder again.
    ComponentLibrary lib;
    ASSERT_TRUE(lib.open(bases).empty());
    change(lib);
  }
  // Starts from what is stored on disk, not from tables an earlier call had in memory. ASSERT
  // cannot be used in a function that returns a value, hence EXPECT.
  AddedChips add(const std::vector<std::string>& marks) {
    ComponentLibrary lib;
    EXPECT_TRUE(lib.open(bases).empty());
    return shipped.addTo(lib, bases, marks);
  }
  std::vector<std::string> missing() {
    ComponentLibrary lib;
    EXPECT_TRUE(lib.open(bases).empty());
    return shipped.missingFrom(lib);
  }

  // Declared before bases, whose initializer reads it.
  TempDir dir;
  fs::path bases = dir.path() / "bases";
  // The empty path means no seed folder: the shipped side is then the default library, made for
  // the purpose.
  ShippedLibrary shipped{fs::path()};
};

TEST_F(NewChipsTest, APreviousLibraryGainsExactlyTheNewRowsAndASecondRunAddsNothing) {
  const Rows before = storedRows(bases);
  ASSERT_EQ(missing(), kNewChips);
  const AddedChips first = add(kNewChips);
  EXPECT_EQ(first.added, kNewChips);
  EXPECT_TRUE(first.notes.empty()) << first.notes.front();
  const Rows after = storedRows(bases);
  // Each new chip brings one element, and its picture and subcircuit are stored under the same
  // name, so all three files gain these five names.
  const std::set<std::string> elements = {"D-триггер", "JK-триггер", "Счётчик 4", "Сумматор 4",
                                          "Мультиплексор 8"};
  const std::map<std::string, std::set<std::string>> expected = {
      {"microchips.db", {kNewChips.begin(), kNewChips.end()}},
      {"elements.db", elements},
      {"elements_images.db", elements},
      {"subcircuits.db", elements}};
  EXPECT_EQ(addedRows(before, after), expected);

  // Each added row is the default library's own.
  TempDir fresh;
  createDefaultLibrary(fresh.path());
  const Rows shippedRows = storedRows(fresh.path());
  for (const auto& [file, rows] : after) {
    for (const auto& [rowid, cells] : rows) {
      if (before.count(file) && before.at(file).count(rowid)) continue;
      bool found = false;
      // Compared by cells alone, because a row appended to the user's table can have another rowid
      // than in the default library.
      for (const auto& [id, theirs] : shippedRows.at(file)) found |= theirs == cells;
      EXPECT_TRUE(found) << file << " " << cells[0].text;
    }
  }

  EXPECT_TRUE(missing().empty());
  std::map<std::string, std::string> bytes;
  for (const TableDef* def : kTables) bytes[def->fileName] = slurp(bases / def->fileName);
  const AddedChips second = add(kNewChips);
  EXPECT_TRUE(second.added.empty());
  EXPECT_EQ(second.skipped, kNewChips);
  ASSERT_EQ(second.notes.size(), 5U);
  EXPECT_EQ(second.notes[4], "К155ТМ2 не добавлена: она уже есть в вашей базе");
  for (const auto& [file, content] : bytes) EXPECT_EQ(slurp(bases / file), content) << file;
}

// A name the chip needs is taken by another row: that chip is left out, with nothing of it
// written, and the others come.
struct ClashCase {
  const char* name;
  void (*clash)(ComponentLibrary&);
  std::vector<std::string> skipped;
  const char* note;
};

void appendRow(Table& t, std::vector<Cell> cells) { t.appendRow(std::move(cells)); }

class NewChipsClash : public NewChipsTest, public ::testing::WithParamInterface<ClashCase> {};

TEST_P(NewChipsClash, LeavesThatChipOutWithANote) {
  edit(GetParam().clash);
  // Taken after the clash is set up, so the clashing row itself is not counted as added.
  const Rows before = storedRows(bases);
  const AddedChips result = add(kNewChips);
  EXPECT_EQ(result.skipped, GetParam().skipped);
  ASSERT_EQ(result.notes.size(), GetParam().skipped.size());
  EXPECT_EQ(result.notes[0], GetParam().note);
  EXPECT_EQ(result.added.size() + result.skipped.size(), kNewChips.size());
  const auto added = addedRows(before, storedRows(bases));
  for (const std::string& mark : result.skipped) {
    EXPECT_FALSE(added.count("microchips.db") && added.at("microchips.db").count(mark)) << mark;
  }
  // The rows of the skipped chips are not there in part either.
  std::size_t rows = 0;
  for (const auto& [file, names] : added) rows += names.size();
  // Each added chip accounts for one row in each of the four files, as the gates inside it are in
  // the library already. With one chip skipped that is 4 * 4 = 16 rows; with four skipped, 4. A
  // row written for a skipped chip would raise the sum.
  EXPECT_EQ(rows, 4 * result.added.size());
  // Still missing, so offered again.
  EXPECT_EQ(missing(), result.skipped);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NewChipsClash,
    ::testing::Values(
        ClashCase{"AnotherElement",
                  [](ComponentLibrary& lib) {
                    appendRow(lib.elements,
                              {Cell::ofText("D-триггер"), Cell::ofText("0101"), Cell::ofText("010"),
                               Cell::ofText("Инвертор"), Cell::ofText("Y=~1")});
                  },
                  {"К155ТМ2"},
                  "К155ТМ2 не добавлена: в вашей базе другой элемент «D-триггер»"},
        ClashCase{"AnotherPicture",
                  [](ComponentLibrary& lib) {
                    appendRow(lib.images, {Cell::ofText("Счётчик 4"), Cell{}});
                  },
                  {"К155ИЕ5"},
                  "К155ИЕ5 не добавлена: в вашей базе другое изображение «Счётчик 4»"},
        ClashCase{"AnotherSubcircuit",
                  [](ComponentLibrary& lib) {
                    // The table file has to exist and be open before a row can be appended. The
                    // folder is taken from the images table because the lambda, passed as a plain
                    // function pointer, cannot capture it.
                    Table::create(subcircuitsDef(), lib.images.path().parent_path());
                    lib.subcircuits.open(lib.images.path().parent_path());
                    appendRow(lib.subcircuits, {Cell::ofText("Сумматор 4")});
                  },
                  {"К155ИМ3"},
                  "К155ИМ3 не добавлена: в вашей базе другая схема элемента «Сумматор 4»"},
        // Every chip but ТМ2 has NANDs of ЛА3 inside.
        ClashCase{"AGateChipOnAnotherElement",
                  [](ComponentLibrary& lib) {
                    // findChip also makes the chip the current row, which setText then changes and
                    // Post stores. The marking stays as it was, so the clash is reported for the
                    // chip and not for its element.
                    ASSERT_TRUE(lib.findChip("К155ЛА3"));
                    lib.microchips.setText("Elem_name", "2И");
                    lib.microchips.Post();
                  },
                  {"К155ИЕ5", "К155ИМ3", "К155КП7", "К155ТВ1"},
                  "К155ИЕ5 не добавлена: в вашей базе другая микросхема «К155ЛА3»"},
        ClashCase{"AGateInsideThatDiffers",
                  [](ComponentLibrary& lib) {
                    ASSERT_TRUE(lib.elements.locate(
                        [](const Table& t) { return t.asString("Name") == "3И-НЕ"; }));
                    // Only the script differs here. It affects both chips built with this gate,
                    // and the first note is about ТВ1 because that comes first in the request.
                    lib.elements.setText("Script", "Y=~1+~2");
                    lib.elements.Post();
                  },
                  {"К155ТВ1", "К155ТМ2"},
                  "К155ТВ1 не добавлена: в вашей базе другой элемент «3И-НЕ»"}),
    [](const ::testing::TestParamInfo<ClashCase>& i) { return std::string(i.param.name); });

// A one-chip rig: the chip on the field with a switch on each input and an indicator on each
// output.
struct Rig {
  explicit Rig(const fs::path& bases) {
    EXPECT_TRUE(library.open(bases).empty());
    bench = std::make_unique<Workbench>(&library, &pictures);
  }
  // Selects the tree node with this text and places it; the text must be in the tree, or whatever
  // was selected before is placed. Elements are numbered from 1 and the new one is last, so the
  // count is its number.
  int place(const std::string& text) {
    for (TreeNode* n : inside(*bench).tree.nodes()) {
      if (n->Text == text) inside(*bench).tree.selected = n;
    }
    bench->placeSelectedNode();
    return inside(*bench).schematic.ElementCount;
  }
  ComponentLibrary library;
  PlainPictures pictures;
  std::unique_ptr<Workbench> bench;
};

TEST_F(NewChipsTest, PartsAChipNeedsThatTheUserRemovedComeBackAndItRuns) {
  // The user removed the two NAND chips ТМ2 is made of, and one of their elements.
  edit([](ComponentLibrary& lib) {
    for (const char* mark : {"К155ЛА4", "К155ЛА1"}) {
      ASSERT_TRUE(lib.findChip(mark));
      lib.microchips.Delete();
    }
    ASSERT_TRUE(lib.elements.locate([](const Table& t) { return t.asString("Name") == "3И-НЕ"; }));
    lib.elements.Delete();
  });
  const Rows before = storedRows(bases);
  std::vector<std::string> offered = missing();
  // The five new chips and the two just removed.
  EXPECT_EQ(offered.size(), 7U);
  const AddedChips result = add({"К155ТМ2"});
  EXPECT_EQ(result.added, std::vector<std::string>{"К155ТМ2"});
  // Asking for ТМ2 alone brings its parts back. 3И-НЕ returns to elements.db only, since its
  // picture row was never deleted.
  const std::map<std::string, std::set<std::string>> expected = {
      {"microchips.db", {"К155ТМ2", "К155ЛА4", "К155ЛА1"}},
      {"elements.db", {"D-триггер", "3И-НЕ"}},
      {"elements_images.db", {"D-триггер"}},
      {"subcircuits.db", {"D-триггер"}}};
  EXPECT_EQ(addedRows(before, storedRows(bases)), expected);

  // Placed with switches S, D, C, R and indicators Q, Q̄: a D flip-flop taking D on the
  // rising edge.
  Rig rig(bases);
  Workbench& wb = *rig.bench;
  ASSERT_TRUE(rig.library.findChip("К155ТМ2"));
  wb.addCurrentChip();
  const int chip = rig.place("D1.1");
  ASSERT_EQ(chip, 1);
  std::vector<int> switches, indicators;
  // Switch k drives chip pin k, so pins 0 to 3 are S, D, C and R; the enum below relies on this
  // order. Pins 4 and 5 are the outputs Q and Q̄.
  for (int k = 0; k < 4; ++k) {
    switches.push_back(rig.place(wb.addSpecialNode(ElementKind::Switch)->Text));
    wb.ConnectPins(switches.back(), 0, chip, k);
  }
  for (int k = 0; k < 2; ++k) {
    indicators.push_back(rig.place(wb.addSpecialNode(ElementKind::Indicator)->Text));
    wb.ConnectPins(chip, 4 + k, indicators.back(), 0);
  }
  wb.resetSimulation();
  // Runs 400 units after each change so that the gates settle before an output is read.
  const auto set = [&](int k, bool on) {
    wb.setSwitchState(switches[static_cast<std::size_t>(k)], on);
    wb.runSession().runUnits(400);
  };
  const auto q = [&] { return wb.model().element(indicators[0]).State; };
  const auto qn = [&] { return wb.model().element(indicators[1]).State; };
  enum { S, D, C, R };
  set(S, true);
  // R is still low, its active level, so the flip-flop is held cleared.
  EXPECT_FALSE(q());
  EXPECT_TRUE(qn());
  set(R, true);
  set(D, true);
  // D is high, but C has not risen yet.
  EXPECT_FALSE(q());
  set(C, true);
  EXPECT_TRUE(q());
  EXPECT_FALSE(qn());
  set(D, false);
  set(C, false);
  // Neither D going low nor the falling edge of C changes Q.
  EXPECT_TRUE(q());
  set(C, true);
  EXPECT_FALSE(q());
  EXPECT_TRUE(qn());
}

// The made library's folder is gone as soon as its tables are read; none is made for a library
// that lacks none of the default chips.
TEST_F(NewChipsTest, TheMadeLibraryLeavesNoFolderBehind) {
  TempDir temp, fresh;
  createDefaultLibrary(fresh.path());
  const char* was = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer getenv gave.
  const std::string saved = was ? was : "";
  // Points the temporary folder at an empty one, so that anything left there can be counted.
  setenv("TMPDIR", temp.path().c_str(), 1);
  const auto madeFolders = [&] {
    return std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator());
  };
  {
    ShippedLibrary made{fs::path()};
    ComponentLibrary full;
    ASSERT_TRUE(full.open(fresh.path()).empty());
    EXPECT_TRUE(made.missingFrom(full).empty());
    EXPECT_EQ(madeFolders(), 0);
    // The fixture's `shipped` is still alive here, so the folder must have gone with the reading
    // and not with the object.
    EXPECT_EQ(missing(), kNewChips);
    EXPECT_EQ(madeFolders(), 0);
  }
  if (was) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(ShippedLibrary, IsTheSeedWhenThereIsOne) {
  TempDir dir;
  const fs::path seed = dir.path() / "seed", bases = dir.path() / "bases";
  fs::create_directories(seed);
  for (const auto& f : fs::directory_iterator(fs::path(KORVEX_TEST_DATA) / "bases_previous")) {
    if (f.path().extension() == ".db") fs::copy_file(f.path(), seed / f.path().filename());
  }
  fs::copy(seed, bases);
  {
    ComponentLibrary lib;
    ASSERT_TRUE(lib.open(bases).empty());
    ASSERT_TRUE(lib.findChip("К155ЛЕ4"));
    lib.microchips.Delete();
  }
  ShippedLibrary shipped(seed);
  ComponentLibrary lib;
  ASSERT_TRUE(lib.open(bases).empty());
  // The seed lacks the five new chips as well. A made default library would have listed them here,
  // so the single marking shows that the seed was used.
  EXPECT_EQ(shipped.missingFrom(lib), std::vector<std::string>{"К155ЛЕ4"});
  EXPECT_EQ(shipped.addTo(lib, bases, {"К155ЛЕ4"}).added, std::vector<std::string>{"К155ЛЕ4"});
  EXPECT_TRUE(lib.findChip("К155ЛЕ4"));
  EXPECT_TRUE(shipped.missingFrom(lib).empty());
}

}  // namespace
}  // namespace korvex
