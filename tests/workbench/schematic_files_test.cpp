#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "base/file_set.h"
#include "base/text.h"
#include "support/file_util.h"
#include "support/workbench_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

using testing::slurp;
using testing::spit;

// Gives the four bytes of a number as the files hold it, lowest byte first: le(12) is 0C 00 00 00.
// The cast to unsigned keeps the shift well defined for negative values.
std::string le(std::int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i)
    s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
  return s;
}

class FilesTest : public testing::WorkbenchTest {
 protected:
  std::filesystem::path file(const char* name) { return dir.path() / name; }
  // A schematic of a NAND chip element, a generator and an indicator, wired together.
  void buildSample() {
    addChip("К155ЛА3");
    bench->addSpecialNode(ElementKind::Generator);
    bench->addSpecialNode(ElementKind::Indicator);
    const int chip = place("D1.1");
    const int gen = place("Генератор1");
    const int ind = place("Индикатор1");
    auto& s = inside(*bench).schematic;
    s.element(chip).X = 12;
    s.element(chip).Y = 7;
    s.element(chip).TimeLH = 5;  // saved values win over the library's
    s.element(chip).TimeHL = 6;
    s.element(gen).X = 40;
    s.element(gen).Y = 30;
    s.element(gen).TimeLH = 30;
    s.element(gen).TimeHL = 70;
    s.element(ind).X = 60;
    s.element(ind).Y = 8;
    s.NetList = {{{gen, 0}, {chip, 0}}, {{chip, 2}, {ind, 0}}};
    s.changed();
  }
};

TEST_F(FilesTest, EmptySchematicGivesThreeEmptyFiles) {
  bench->saveSchematic(file("empty.tsv"));
  for (const char* f : {"empty.tsv", "empty.esv", "empty.csv"}) {
    ASSERT_TRUE(std::filesystem::exists(file(f))) << f;
    EXPECT_EQ(std::filesystem::file_size(file(f)), 0U) << f;
  }
  EXPECT_TRUE(bench->openSchematic(file("empty.tsv")).empty());
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 0);
  EXPECT_TRUE(inside(*bench).tree.empty());
}

TEST_F(FilesTest, RoundTripRestoresPositionsDelaysNetsAndWires) {
  buildSample();
  bench->reroute();
  const NodeGrid wires = inside(*bench).router.WireGrid;
  bench->saveSchematic(file("sample.tsv"));
  bench->newSchematic();
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 0);
  EXPECT_TRUE(bench->openSchematic(file("sample.tsv")).empty());
  const auto& s = inside(*bench).schematic;
  ASSERT_EQ(s.ElementCount, 3);
  EXPECT_EQ(s.element(1).Name, "D1.1");
  EXPECT_EQ(s.element(1).X, 12);
  EXPECT_EQ(s.element(1).Y, 7);
  EXPECT_EQ(s.element(1).TimeLH, 5);
  EXPECT_EQ(s.element(1).TimeHL, 6);
  EXPECT_EQ(pictureRect(s.element(1), 10).Left, 12 * 10 + 2);
  EXPECT_EQ(s.element(2).TimeLH, 30);
  EXPECT_EQ(s.element(2).TimeHL, 70);
  EXPECT_EQ(s.NetList, (std::vector<TConns>{{{2, 0}, {1, 0}}, {{1, 2}, {3, 0}}}));
  EXPECT_EQ(inside(*bench).router.WireGrid, wires);
  EXPECT_EQ(node("D1.1")->ImageIndex, kIconPlaced);
  EXPECT_EQ(node("D1.2")->ImageIndex, kIconNotPlaced);
  EXPECT_EQ(node("К155ЛА3")->ImageIndex, kIconGroup);
}

TEST_F(FilesTest, BytesOfTheThreeFiles) {
  buildSample();
  bench->saveSchematic(file("b.tsv"));
  const std::string tree = slurp(file("b.tsv"));
  EXPECT_EQ(tree, toCp1251("К155ЛА3\r\n\tD1.1\r\n\tD1.2\r\n\tD1.3\r\n\tD1.4\r\n"
                           "Спец. элементы\r\n\tГенератор1\r\n\tИндикатор1\r\n"));
  const std::string elements = slurp(file("b.esv"));
  ASSERT_EQ(elements.size(), 3 * 40U);
  const std::string first = elements.substr(0, 40);
  EXPECT_EQ(first.substr(0, 8), le(12) + le(7));
  EXPECT_EQ(first[8], 4);
  EXPECT_EQ(first.substr(9, 4), "D1.1");
  EXPECT_EQ(first.substr(29, 3), std::string(3, '\0'));
  EXPECT_EQ(first.substr(32, 8), le(6) + le(5));  // high-to-low first
  const std::string second = elements.substr(40, 40);
  EXPECT_EQ(static_cast<unsigned char>(second[8]), 10U);
  EXPECT_EQ(second.substr(9, 10), toCp1251("Генератор1"));
  EXPECT_EQ(second.substr(32, 8), le(70) + le(30));
  EXPECT_EQ(slurp(file("b.csv")), le(2) + le(0) + le(1) + le(0) + le(0) + le(0) + le(1) + le(2) +
                                      le(3) + le(0) + le(0) + le(0));
}

TEST_F(FilesTest, LastThreeCharactersOfTheChosenNameAreReplaced) {
  bench->saveSchematic(file("adder.x"));
  for (const char* f : {"addetsv", "addeesv", "addecsv"})
    EXPECT_TRUE(std::filesystem::exists(file(f))) << f;
}

// Names that hold no file name, or nothing but dots before the ending, would
// give files called just "tsv", "esv" and "csv": refused before anything is written.
TEST_F(FilesTest, ANameThatNamesNoSchematicFileIsRefused) {
  buildSample();
  const std::string folder = dir.path().string();
  for (const std::string& name :
       {std::string(), folder + "/", folder + "/.", folder + "/..", folder + "/sub/..",
        folder + "/ab", folder + "/abc", folder + "/схе", folder + "/.tsv", folder + "/..tsv"}) {
    SCOPED_TRACE("«" + name + "»");
    try {
      bench->saveSchematic(name);
      ADD_FAILURE() << "saved";
    } catch (const Refusal& e) {
      EXPECT_NE(std::string(e.what()).find("не называет файл схемы"), std::string::npos)
          << e.what();
    }
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "bases") << e.path();
  for (const char* f : {"tsv", "esv", "csv"}) {
    EXPECT_FALSE(std::filesystem::exists(f)) << f;
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / f)) << f;
  }
  EXPECT_TRUE(bench->modified());          // nothing was saved
  bench->saveSchematic(folder + "/abcd");  // one character before the ending is enough
  EXPECT_TRUE(std::filesystem::exists(file("atsv")));
}

TEST_F(FilesTest, NetRecordsWithoutTheFinalEndOrWithEmptyNets) {
  buildSample();
  bench->saveSchematic(file("n.tsv"));
  // Two end records in a row, then a last net with no end record.
  spit(file("n.csv"), le(2) + le(0) + le(1) + le(0) + le(0) + le(0) + le(0) + le(0) + le(1) +
                          le(2) + le(3) + le(0) + "xyz");
  const auto notes = bench->openSchematic(file("n.tsv"));
  EXPECT_EQ(inside(*bench).schematic.NetList,
            (std::vector<TConns>{{{2, 0}, {1, 0}}, {{1, 2}, {3, 0}}}));
  // The three bytes that fill no record are ignored, and said so.
  ASSERT_EQ(notes.size(), 1U);
  EXPECT_NE(
      notes[0].find("«" + file("n.csv").string() + "» обрывается посреди записи: последние 3 байт"),
      std::string::npos)
      << notes[0];
}

TEST_F(FilesTest, MembersThatDoNotResolveAreDropped) {
  buildSample();
  bench->saveSchematic(file("d.tsv"));
  spit(file("d.csv"), le(2) + le(0) + le(9) + le(0) + le(1) + le(0) + le(0) +
                          le(0) +                                          // 9: no element
                          le(1) + le(7) + le(3) + le(0) + le(0) + le(0));  // pin 7: none
  const auto notes = bench->openSchematic(file("d.tsv"));
  EXPECT_EQ(inside(*bench).schematic.NetList, (std::vector<TConns>{{{2, 0}, {1, 0}}}));
  // Element 9 is past the element file's end; pin 7 is none of the chip's; the second net is
  // then left with one member. Each is its own note.
  ASSERT_EQ(notes.size(), 3U);
  EXPECT_NE(notes[0].find("«" + file("d.esv").string() + "» короче"), std::string::npos)
      << notes[0];
  EXPECT_NE(notes[0].find("элементы до 9; отброшено участников соединений: 1"), std::string::npos)
      << notes[0];
  EXPECT_NE(notes[1].find("(1): элемент 1 вывод 7"), std::string::npos) << notes[1];
  EXPECT_NE(notes[2].find("«" + file("d.csv").string() + "»"), std::string::npos) << notes[2];
  EXPECT_NE(notes[2].find("меньше двух участников: 1"), std::string::npos) << notes[2];
  EXPECT_EQ(bench->lostOnOpen(), notes);  // each says what a copy would lack
  bench->reroute();                       // and routing it is safe
}

// A member that comes again in its net adds nothing: it is dropped when read, with a note,
// and counts as nothing lost. The same pin in another net is that net's own member.
TEST_F(FilesTest, RepeatedMembersAreDroppedWhenRead) {
  buildSample();
  bench->saveSchematic(file("r.tsv"));
  std::string nets = le(2) + le(0);
  for (int i = 0; i < 3; ++i) nets += le(1) + le(0) + le(2) + le(0);
  nets +=
      le(0) + le(0) + le(1) + le(2) + le(3) + le(0) + le(1) + le(2) + le(2) + le(0) + le(0) + le(0);
  spit(file("r.csv"), nets);
  const auto notes = bench->openSchematic(file("r.tsv"));
  EXPECT_EQ(inside(*bench).schematic.NetList,
            (std::vector<TConns>{{{2, 0}, {1, 0}}, {{1, 2}, {3, 0}, {2, 0}}}));
  ASSERT_EQ(notes.size(), 1U);
  EXPECT_NE(notes[0].find("«" + file("r.csv").string() +
                          "» отброшено повторных участников "
                          "соединений: 6"),
            std::string::npos)
      << notes[0];
  EXPECT_TRUE(bench->lostOnOpen().empty());
  bench->openSchematicBytes({slurp(file("r.tsv")), slurp(file("r.esv")), le(2) + le(0) + le(9)},
                            dir.path() / "x.");
  EXPECT_FALSE(bench->lostOnOpen().empty());  // of the last Open only
}

TEST_F(FilesTest, LongNamesAreCutAndThenMatchNoNode) {
  bench->addSpecialNode(ElementKind::Indicator);
  place("Индикатор1");
  node("Индикатор1")->Text = "Индикатор1234567890123";  // 22 characters
  inside(*bench).schematic.element(1).Name = "Индикатор1234567890123";
  bench->saveSchematic(file("l.tsv"));
  EXPECT_EQ(static_cast<unsigned char>(slurp(file("l.esv"))[8]), 20U);
  const auto notes = bench->openSchematic(file("l.tsv"));
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 0);
  EXPECT_EQ(notes.size(), 1U);
}

TEST_F(FilesTest, OpenSelectsWithCreationSelectionAndCountsOscilloscopes) {
  bench->addSpecialNode(ElementKind::Oscilloscope);
  bench->addSpecialNode(ElementKind::Switch);
  place("Переключатель1");
  place("Осциллограф1");
  bench->saveSchematic(file("o.tsv"));
  inside(*bench).settings.CreationSelection = true;
  bench->openSchematic(file("o.tsv"));
  EXPECT_EQ(inside(*bench).schematic.ScopeCount, 1);
  EXPECT_EQ(inside(*bench).schematic.ScopeSlots[1], 2);
  EXPECT_TRUE(inside(*bench).schematic.element(1).Selected);
  EXPECT_TRUE(inside(*bench).schematic.element(2).Selected);
}

TEST_F(FilesTest, TreeIndentedTwoLevelsDeeperStopsOpenNamingLevelAndText) {
  spit(file("t.tsv"), "Group\r\n\t\tD1\r\n");
  spit(file("t.esv"), "");
  spit(file("t.csv"), "");
  try {
    bench->openSchematic(file("t.tsv"));
    FAIL() << "opened";
  } catch (const FileError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("«" + file("t.tsv").string() + "»: уровень 2 у строки «D1»"),
              std::string::npos)
        << msg;
  }
}

TEST_F(FilesTest, TreeLinesEndInAnyWayAndSpacesCountAsDepth) {
  spit(file("e.tsv"), toCp1251("К155ЛА2\n D7\rСпец. элементы\r\n\tИндикатор2"));
  spit(file("e.esv"), "");
  spit(file("e.csv"), "");
  bench->openSchematic(file("e.tsv"));
  EXPECT_EQ(texts(), (std::vector<std::string>{"К155ЛА2", "D7", "Спец. элементы", "Индикатор2"}));
  EXPECT_EQ(inside(*bench).tree.top()[0]->Children.size(), 1U);
  EXPECT_EQ(inside(*bench).ChipCounter, 7);  // numbering goes on after the loaded chips
  bench->addSpecialNode(ElementKind::Indicator);
  EXPECT_NE(node("Индикатор3"), nullptr);
}

// A chip marking of a hand-edited tree that runs on for a megabyte: the note about it quotes
// only its start.
TEST_F(FilesTest, NotesQuoteAVeryLongTreeLineOnlyInPart) {
  std::string record(40, '\0');
  record[8] = 4;
  record.replace(9, 4, "D1.1");
  spit(file("v.tsv"), std::string(1000000, 'Z') + "\r\n\tD1.1\r\n");
  spit(file("v.esv"), record);
  spit(file("v.csv"), "");
  const auto notes = bench->openSchematic(file("v.tsv"));
  ASSERT_EQ(notes.size(), 1U);
  EXPECT_LT(charCount(notes[0]), 200U) << notes[0].substr(0, 300);
  EXPECT_NE(notes[0].find("«" + std::string(kQuotedChars - 1, 'Z') + "…» нет в базе"),
            std::string::npos)
      << notes[0].substr(0, 300);
}

// A chip whose marking is empty is written as a blank line; it opens again as the group it was,
// its elements under it and placed, not moved to the group before.
TEST_F(FilesTest, AChipOfEmptyMarkingOpensAsItWasSaved) {
  addChip("К155ЛА3");
  library.microchips.AppendRecord("");
  library.microchips.setText("Type", "ТТЛ");
  library.microchips.setField("Elem_Count", Cell::ofNumber(2));
  library.microchips.setText("Elem_name", "2И-НЕ");
  library.microchips.setField("React_Time_LH", Cell::ofNumber(3));
  library.microchips.setField("React_Time_HL", Cell::ofNumber(4));
  library.microchips.Post();
  bench->addCurrentChip();  // the new group goes first: "", D2.1, D2.2, К155ЛА3, D1.1, ...
  const int a = place("D2.2");
  const int b = place("D1.1");
  inside(*bench).schematic.element(b).X = 30;
  inside(*bench).schematic.NetList = {{{a, 2}, {b, 0}}};
  inside(*bench).schematic.changed();
  bench->saveSchematic(file("e.tsv"));
  const std::vector<std::string> before = texts();
  const SchematicBytes saved = encodeSchematic(inside(*bench).schematic, inside(*bench).tree);

  bench->newSchematic();
  EXPECT_TRUE(bench->openSchematic(file("e.tsv")).empty());
  EXPECT_EQ(texts(), before);
  ASSERT_EQ(inside(*bench).tree.top().size(), 2U);
  EXPECT_EQ(inside(*bench).tree.top()[0]->Children.size(), 2U);
  EXPECT_EQ(node("D2.2")->ImageIndex, kIconPlaced);
  const SchematicBytes again = encodeSchematic(inside(*bench).schematic, inside(*bench).tree);
  EXPECT_EQ(again.tree, saved.tree);
  EXPECT_EQ(again.elements, saved.elements);
  EXPECT_EQ(again.nets, saved.nets);
}

TEST_F(FilesTest, FailedSaveKeepsThePreviousFiles) {
  buildSample();
  bench->saveSchematic(file("k.tsv"));
  const std::string before = slurp(file("k.tsv"));
  std::filesystem::create_directory(
      file("k.esv.part"));  // the second temporary file cannot be made
  bench->newSchematic();
  EXPECT_THROW(bench->saveSchematic(file("k.tsv")), FileError);
  EXPECT_EQ(slurp(file("k.tsv")), before);
  EXPECT_FALSE(std::filesystem::exists(file("k.tsv.part")));
}

// "Сохранить как" over a schematic whose net file cannot be replaced: its name is a folder
// with something in it, which stops a rename for root as well.
TEST_F(FilesTest, AThirdFileThatCannotBeReplacedLeavesThePreviousThreeAndNamesIt) {
  buildSample();
  bench->saveSchematic(file("lock.tsv"));
  const std::string tree = slurp(file("lock.tsv")), elements = slurp(file("lock.esv"));
  std::filesystem::remove(file("lock.csv"));
  std::filesystem::create_directories(file("lock.csv") / "inside");
  bench->newSchematic();
  bench->addSpecialNode(ElementKind::Switch);
  place("Переключатель1");
  try {
    bench->saveSchematic(file("lock.tsv"));
    FAIL() << "saved";
  } catch (const FileError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("«" + file("lock.csv").string() + "»: это папка, а не файл"),
              std::string::npos)
        << msg;
  }
  EXPECT_EQ(slurp(file("lock.tsv")), tree);
  EXPECT_EQ(slurp(file("lock.esv")), elements);
  EXPECT_TRUE(std::filesystem::is_directory(file("lock.csv") / "inside"));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bases", "lock.csv", "lock.esv", "lock.tsv"}));
  EXPECT_EQ(inside(*bench).schematic.ElementCount,
            1);  // and the schematic is still the one being edited
}

// A schematic being edited, then an Open of damaged files: the error names the damaged
// file and the schematic, navigator and nets are exactly as before.
struct DamageCase {
  const char* name;
  const char* damaged;  // the ending of the file the message must name
  // Gets the common path up to and including the dot, so each case appends the ending it wants to
  // harm.
  void (*damage)(const std::filesystem::path& base);
};

class FailedOpenTest : public FilesTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(FailedOpenTest, KeepsTheSchematicAndNamesTheFile) {
  buildSample();
  bench->saveSchematic(file("bad.tsv"));
  GetParam().damage(dir.path() / "bad.");
  bench->addSpecialNode(ElementKind::Switch);
  place("Переключатель1");
  inside(*bench).schematic.element(1).X = 33;
  const SchematicBytes before = encodeSchematic(inside(*bench).schematic, inside(*bench).tree);
  const int elements = inside(*bench).schematic.ElementCount;
  try {
    bench->openSchematic(file("bad.tsv"));
    FAIL() << "opened";
  } catch (const FileError& e) {
    const std::string wanted = "«" + (dir.path() / "bad.").string() + GetParam().damaged + "»";
    EXPECT_NE(std::string(e.what()).find(wanted), std::string::npos) << e.what();
  }
  const SchematicBytes after = encodeSchematic(inside(*bench).schematic, inside(*bench).tree);
  EXPECT_EQ(after.tree, before.tree);
  EXPECT_EQ(after.elements, before.elements);
  EXPECT_EQ(after.nets, before.nets);
  ASSERT_EQ(inside(*bench).schematic.ElementCount, elements);
  for (int i = 1; i <= elements; ++i) EXPECT_TRUE(inside(*bench).schematic.element(i).Image) << i;
  EXPECT_EQ(node("Переключатель1")->ImageIndex, kIconPlaced);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, FailedOpenTest,
    ::testing::Values(DamageCase{"MissingElementFile", "esv",
                                 [](const std::filesystem::path& b) {
                                   std::filesystem::remove(b.string() + "esv");
                                 }},
                      DamageCase{"MissingNetFile", "csv",
                                 [](const std::filesystem::path& b) {
                                   std::filesystem::remove(b.string() + "csv");
                                 }},
                      DamageCase{"TreeTwoLevelsDeeper", "tsv",
                                 [](const std::filesystem::path& b) {
                                   spit(b.string() + "tsv", "К155ЛА3\r\n\t\tD1.1\r\n");
                                 }},
                      DamageCase{"TreeFileIsAFolder", "tsv",
                                 [](const std::filesystem::path& b) {
                                   std::filesystem::remove(b.string() + "tsv");
                                   std::filesystem::create_directory(b.string() + "tsv");
                                 }},
                      // One of the program's own journals, damaged: the set may be mixed.
                      // (Something else under its name does not stop Open.)
                      DamageCase{"DamagedJournal", "tsv.journal",
                                 [](const std::filesystem::path& b) {
                                   spit(b.string() + "tsv.journal",
                                        "korvex file set 1\nforward\n1 99 bad.tsv\n");
                                 }}),
    [](const ::testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.name); });

TEST_F(FilesTest, ACutElementFileIsBlamedOnItself) {
  buildSample();
  bench->saveSchematic(file("cut.tsv"));
  std::string elements = slurp(file("cut.esv"));
  elements.resize(elements.size() - 7);  // the indicator's record loses its delays
  spit(file("cut.esv"), elements);
  const auto notes = bench->openSchematic(file("cut.tsv"));
  EXPECT_EQ(inside(*bench).schematic.ElementCount, 2);
  EXPECT_EQ(inside(*bench).schematic.NetList, (std::vector<TConns>{{{2, 0}, {1, 0}}}));
  ASSERT_EQ(notes.size(), 3U);
  EXPECT_NE(notes[0].find("«" + file("cut.esv").string() +
                          "» обрывается посреди записи: последние 33 байт"),
            std::string::npos)
      << notes[0];
  EXPECT_NE(notes[1].find("«" + file("cut.esv").string() +
                          "» короче, чем нужно соединениям: в нём записей 2"),
            std::string::npos)
      << notes[1];
  EXPECT_NE(notes[2].find("меньше двух участников: 1"), std::string::npos) << notes[2];
}

// Record k of the element file is element k for the net file, also when a record before it
// placed nothing: the nets are not shifted onto other elements.
TEST_F(FilesTest, ARecordThatPlacesNothingShiftsNoNet) {
  buildSample();
  bench->saveSchematic(file("g.tsv"));
  std::string elements = slurp(file("g.esv"));
  elements[40 + 8] = 3;  // the generator's record now names "Нет", which is in no node
  elements.replace(40 + 9, 3, toCp1251("Нет"));
  spit(file("g.esv"), elements);
  const auto notes = bench->openSchematic(file("g.tsv"));
  const auto& s = inside(*bench).schematic;
  ASSERT_EQ(s.ElementCount, 2);
  EXPECT_EQ(s.element(2).Name, "Индикатор1");
  // The chip's output to the indicator stays; the generator's net loses its member and goes.
  EXPECT_EQ(s.NetList, (std::vector<TConns>{{{1, 2}, {2, 0}}}));
  ASSERT_EQ(notes.size(), 3U);
  EXPECT_EQ(notes[0], "Элемент «Нет» из файла «" + file("g.esv").string() +
                          "» не найден в дереве и не размещён");
  EXPECT_NE(notes[1].find("чьи элементы не размещены: 1"), std::string::npos) << notes[1];
  EXPECT_NE(notes[2].find("меньше двух участников: 1"), std::string::npos) << notes[2];
}

// Two nodes of one text (a hand-edited file, or numbering past 99): the first record places
// both, the second places nothing and sets the last one, and the nets keep their members.
TEST_F(FilesTest, ANodeTextThatComesTwiceKeepsTheNets) {
  const std::string tree = toCp1251(
      "Спец. элементы\r\n\tПереключатель1\r\n\tПереключатель1\r\n"
      "\tИндикатор1\r\n");
  std::string elements;
  for (const auto& [name, x] : {std::pair{"Переключатель1", 3}, std::pair{"Переключатель1", 9},
                                std::pair{"Индикатор1", 20}}) {
    std::string record(40, '\0');
    const std::string text = toCp1251(name);
    record.replace(0, 4, le(x));
    record[8] = static_cast<char>(text.size());
    record.replace(9, text.size(), text);
    elements += record;
  }
  spit(file("d.tsv"), tree);
  spit(file("d.esv"), elements);
  spit(file("d.csv"), le(2) + le(0) + le(3) + le(0) + le(0) + le(0));
  const auto notes = bench->openSchematic(file("d.tsv"));
  EXPECT_TRUE(notes.empty()) << notes.front();
  const auto& s = inside(*bench).schematic;
  ASSERT_EQ(s.ElementCount, 3);
  EXPECT_EQ(s.element(1).X, 3);
  EXPECT_EQ(s.element(2).X, 9);
  EXPECT_EQ(s.NetList, (std::vector<TConns>{{{2, 0}, {3, 0}}}));
}

TEST_F(FilesTest, ManyMissingElementsAreSummarised) {
  std::string elements;
  for (int k = 1; k <= 12; ++k) {
    std::string record(40, '\0');
    const std::string name = "X" + std::to_string(k);
    record[8] = static_cast<char>(name.size());
    record.replace(9, name.size(), name);
    elements += record;
  }
  spit(file("m.tsv"), "");
  spit(file("m.esv"), elements);
  spit(file("m.csv"), le(1) + le(0) + le(2) + le(0) + le(0) + le(0));
  const auto notes = bench->openSchematic(file("m.tsv"));
  ASSERT_EQ(notes.size(), 3U);
  EXPECT_EQ(notes[0],
            "Элементы из файла «" + file("m.esv").string() +
                "» не найдены в дереве и не размещены (12): «X1», «X2», «X3», «X4», «X5» и ещё 7");
  EXPECT_NE(notes[1].find("чьи элементы не размещены: 2"), std::string::npos) << notes[1];
  EXPECT_NE(notes[2].find("меньше двух участников: 1"), std::string::npos) << notes[2];
}

// A save stopped in the middle of switching the files is put right by the next Open, which
// says what it did.
struct CutSaveCase {
  const char* name;
  // Called before each step of switching the files: 0 lets the step go on, an errno value makes it
  // fail, and throwing Stopped breaks off the save as a dying process would. The two counters
  // belong to the test and keep their values between calls.
  int (*probe)(std::string_view step, int& renames, int& after);
  bool newer;  // whether the new schematic is the one that opens
  const char* note;
};

class InterruptedSaveTest : public FilesTest, public ::testing::WithParamInterface<CutSaveCase> {};

// Unrelated to std::exception, so a handler for FileError or std::exception on the way does not
// catch it and clean up after the save.
struct Stopped {};

TEST_P(InterruptedSaveTest, OpenFinishesOrUndoesIt) {
  buildSample();
  bench->saveSchematic(file("cut.tsv"));
  const SchematicBytes older = encodeSchematic(inside(*bench).schematic, inside(*bench).tree);
  bench->addSpecialNode(ElementKind::Switch);
  place("Переключатель1");
  const SchematicBytes newer = encodeSchematic(inside(*bench).schematic, inside(*bench).tree);
  int renames = 0, after = 0;
  setFileSetProbe([&](std::string_view step) { return GetParam().probe(step, renames, after); });
  try {
    bench->saveSchematic(file("cut.tsv"));
  } catch (const Stopped&) {
  }
  setFileSetProbe(nullptr);
  ASSERT_TRUE(std::filesystem::exists(file("cut.tsv.journal")));
  const auto notes = bench->openSchematic(file("cut.tsv"));
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes[0], "Сохранение схемы «" + file("cut.tsv").string() + "» было прервано; " +
                          GetParam().note);
  const SchematicBytes& wanted = GetParam().newer ? newer : older;
  EXPECT_EQ(slurp(file("cut.tsv")), wanted.tree);
  EXPECT_EQ(slurp(file("cut.esv")), wanted.elements);
  EXPECT_EQ(slurp(file("cut.csv")), wanted.nets);
  EXPECT_EQ(encodeSchematic(inside(*bench).schematic, inside(*bench).tree).elements,
            wanted.elements);
  EXPECT_FALSE(std::filesystem::exists(file("cut.tsv.journal")));
}

INSTANTIATE_TEST_SUITE_P(
    Cut, InterruptedSaveTest,
    ::testing::Values(
        // Stopped after the tree file was switched (the journal's own rename comes first).
        CutSaveCase{"AfterTheFirstFile",
                    [](std::string_view step, int& renames, int&) -> int {
                      // The renames are journal, tree, elements. Throwing at the third, before it
                      // happens, leaves a new tree beside old elements and nets; the journal lets
                      // open() carry the switch through.
                      if (step == "rename" && ++renames == 3) throw Stopped{};
                      return 0;
                    },
                    true, "оно завершено, открыта новая версия"},
        // The net file's switch failed and the process stopped while putting the old ones back.
        CutSaveCase{"WhileUndoingAFailure",
                    [](std::string_view step, int& renames, int& after) -> int {
                      // Counts the steps that follow the failed fourth rename and stops at the
                      // eighth. At the fourth rename itself renames is still 3 here, so that step
                      // is not counted; the next line raises it to 4 and reports a full disk.
                      if (renames >= 4 && ++after == 8) throw Stopped{};
                      if (step == "rename" && ++renames == 4) return ENOSPC;
                      return 0;
                    },
                    false, "оно отменено, открыта прежняя версия"}),
    [](const ::testing::TestParamInfo<CutSaveCase>& i) { return std::string(i.param.name); });

// A process saving two schematics in turn is killed at random moments; every time, Open
// then finds one of the two sets whole, byte for byte.
TEST_F(FilesTest, KilledSavesAlwaysLeaveOneWholeSet) {
  buildSample();
  bench->saveSchematic(file("a.tsv"));
  const SchematicBytes setA = encodeSchematic(inside(*bench).schematic, inside(*bench).tree);
  bench->addSpecialNode(ElementKind::Switch);
  bench->addSpecialNode(ElementKind::Oscilloscope);
  const int sw = place("Переключатель1");
  const int osc = place("Осциллограф1");
  inside(*bench).schematic.NetList.push_back({{sw, 0}, {1, 1}, {osc, 0}});
  inside(*bench).schematic.changed();
  bench->saveSchematic(file("b.tsv"));
  const SchematicBytes setB = encodeSchematic(inside(*bench).schematic, inside(*bench).tree);
  ASSERT_NE(setA.elements, setB.elements);

  // How long one save takes here, so that the kills fall all over the saves.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) bench->saveCopy(dir.path() / "timing.tsv");
  const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                               .count() /
                           10 +
                       1;

  const std::uint32_t seed = std::random_device{}();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<long> delay(0, 6 * oneSave);
  const std::string out = file("out.tsv").string();
  const std::string bases = (dir.path() / "bases").string(), a = file("a.tsv").string(),
                    b = file("b.tsv").string();
  bench->saveCopy(dir.path() / "out.tsv");  // set B, until the first save of A lands
  int outcomes[2] = {0, 0}, finished = 0, undone = 0;
  constexpr int kKills = 250;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char* args[] = {const_cast<char*>(KORVEX_SAVE_LOOP), const_cast<char*>(bases.c_str()),
                    const_cast<char*>(a.c_str()),        const_cast<char*>(b.c_str()),
                    const_cast<char*>(out.c_str()),      nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, KORVEX_SAVE_LOOP, &actions, nullptr, args, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char ready[6] = {};
    const bool started = ::read(fds[0], ready, sizeof ready) == 6;
    ::close(fds[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(started) << "the saving process did not start";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "it ended by itself: " << status;

    std::vector<std::string> notes;
    ASSERT_NO_THROW(notes = bench->openSchematic(out));
    const std::string tree = slurp(file("out.tsv")), elements = slurp(file("out.esv")),
                      nets = slurp(file("out.csv"));
    const bool isA = tree == setA.tree && elements == setA.elements && nets == setA.nets;
    const bool isB = tree == setB.tree && elements == setB.elements && nets == setB.nets;
    ASSERT_TRUE(isA || isB) << "a mixed set after the kill";
    ++outcomes[isA ? 0 : 1];
    EXPECT_EQ(inside(*bench).schematic.ElementCount, isA ? 3 : 5);
    for (const std::string& n : notes) {
      if (n.find("оно завершено") != std::string::npos) ++finished;
      if (n.find("оно отменено") != std::string::npos) ++undone;
    }
    EXPECT_FALSE(std::filesystem::exists(file("out.tsv.journal")));
    // Nothing of the killed save is left beside the set.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string n = e.path().filename().string();
      EXPECT_EQ(n.rfind("out.", 0) == 0 ? n.size() : 7, 7U) << n;
    }
  }
  std::printf(
      "%d kills (a save takes ~%ld us): set A %d times, set B %d times; interrupted switches "
      "finished %d, undone %d\n",
      kKills, static_cast<long>(oneSave), outcomes[0], outcomes[1], finished, undone);
}

// Whatever stands in the way of a save stops it before anything is written, with a message
// naming what to remove; the set that was there still opens, and once the thing is removed
// the save goes through.
TEST_F(FilesTest, WhatStandsInTheWayOfASaveIsNamedAndThePreviousSetStillOpens) {
  buildSample();
  bench->saveSchematic(file("out.tsv"));
  const std::string tree = slurp(file("out.tsv")), elements = slurp(file("out.esv")),
                    nets = slurp(file("out.csv"));
  struct Case {
    const char* name;  // what stands in the way
    char kind;         // 'd' a folder with a file in it, 'f' a foreign file, 'p' a pipe
  };
  for (const Case c :
       {Case{"out.csv.old", 'd'}, Case{"out.esv.part", 'd'}, Case{"out.tsv.journal", 'f'},
        Case{"out.tsv.journal", 'd'}, Case{"out.esv.part", 'p'}, Case{"out.tsv.lock", 'd'},
        Case{"out.tsv.journal.part", 'd'}, Case{"out.csv", 'd'}}) {
    SCOPED_TRACE(std::string(c.name) + " " + c.kind);
    const std::filesystem::path obstacle = file(c.name);
    if (std::string(c.name) == "out.csv") std::filesystem::remove(obstacle);
    if (c.kind == 'd') {
      std::filesystem::create_directories(obstacle / "inside");
    } else if (c.kind == 'f') {
      spit(obstacle, "notes of someone else\n");
    } else {
      ASSERT_EQ(::mkfifo(obstacle.c_str(), 0644), 0);
    }
    Workbench other(&library, &pictures);
    try {
      other.saveSchematic(file("out.tsv"));
      ADD_FAILURE() << "saved";
    } catch (const FileError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("«" + obstacle.string() + "»"), std::string::npos) << msg;
      EXPECT_NE(msg.find("уберите"), std::string::npos) << msg;
    }
    if (std::string(c.name) == "out.csv") {
      EXPECT_TRUE(std::filesystem::is_directory(obstacle / "inside"));
      std::filesystem::remove_all(obstacle);
      spit(obstacle, nets);
      continue;
    }
    // Nothing was written or turned to "undo", and the previous set opens.
    EXPECT_EQ(slurp(file("out.tsv")), tree);
    EXPECT_EQ(slurp(file("out.esv")), elements);
    EXPECT_EQ(slurp(file("out.csv")), nets);
    std::vector<std::string> notes;
    ASSERT_NO_THROW(notes = bench->openSchematic(file("out.tsv")));
    EXPECT_EQ(inside(*bench).schematic.ElementCount, 3);
    if (std::string(c.name) == "out.tsv.journal") {
      ASSERT_EQ(notes.size(), 1U);
      EXPECT_NE(notes[0].find("чужой файл или папка"), std::string::npos) << notes[0];
    } else {
      EXPECT_TRUE(notes.empty()) << notes[0];
    }
    std::filesystem::remove_all(obstacle);
    bench->saveSchematic(file("out.tsv"));
    EXPECT_EQ(slurp(file("out.esv")), elements);
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string n = e.path().filename().string();
      EXPECT_TRUE(n == "bases" || n == "out.tsv" || n == "out.esv" || n == "out.csv") << n;
    }
  }
}

// What a killed save plainly left (its temporary files) goes at the next Open; a folder
// under such a name is not the program's and stays.
TEST_F(FilesTest, OpenRemovesTheTemporariesOfAKilledSave) {
  buildSample();
  bench->saveSchematic(file("k.tsv"));
  for (const char* f : {"k.tsv.part", "k.esv.part", "k.csv.old.part", "k.tsv.journal.part"})
    spit(file(f), "left by a killed save");
  std::filesystem::create_directories(file("k.csv.part") / "inside");
  bench->openSchematic(file("k.tsv"));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bases", "k.csv", "k.csv.part", "k.esv", "k.tsv"}));
}

// Two programs saving to one set at once, again and again, take turns: neither fails, for as
// long as they run, and the set is always one of the two whole.
TEST_F(FilesTest, TwoProgramsSavingOneSetTakeTurns) {
  buildSample();
  bench->saveSchematic(file("a.tsv"));
  bench->addSpecialNode(ElementKind::Switch);
  place("Переключатель1");
  bench->saveSchematic(file("b.tsv"));
  const std::string out = file("out.tsv").string();
  const std::string bases = (dir.path() / "bases").string(), a = file("a.tsv").string(),
                    b = file("b.tsv").string();
  std::vector<pid_t> pids;
  for (int k = 0; k < 2; ++k) {
    char* args[] = {const_cast<char*>(KORVEX_SAVE_LOOP),
                    const_cast<char*>(bases.c_str()),
                    const_cast<char*>(k ? a.c_str() : b.c_str()),
                    const_cast<char*>(k ? b.c_str() : a.c_str()),
                    const_cast<char*>(out.c_str()),
                    const_cast<char*>("2000"),
                    nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, KORVEX_SAVE_LOOP, nullptr, nullptr, args, environ), 0);
    pids.push_back(pid);
  }
  // Until the first save is whole there is nothing to read: a loaded machine may take longer
  // to start a program than the reads below wait between them.
  const auto saved = [&] {
    for (const char* ending : {".esv", ".csv", ".tsv"}) {
      if (!std::filesystem::exists(file(("out" + std::string(ending)).c_str()))) return false;
    }
    return true;
  };
  for (int wait = 0; wait < 400 && !saved(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(saved()) << "no saving program made its first save in 20 s";
  std::vector<std::string> notes;
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NO_THROW(notes = bench->openSchematic(out));  // reading takes its turn too
    EXPECT_TRUE(notes.empty()) << notes[0];
    // What was read is compared, not the files after it: a save may have replaced them since.
    bench->saveSchematic(file("copy.tsv"));
    const char* whole = inside(*bench).schematic.ElementCount == 3 ? "a" : "b";
    for (const char* ending : {".esv", ".csv", ".tsv"})
      EXPECT_EQ(slurp(file((whole + std::string(ending)).c_str())),
                slurp(file(("copy" + std::string(ending)).c_str())))
          << ending;
  }
  for (const pid_t pid : pids) {
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "a saving program ended: " << status;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
}

TEST_F(FilesTest, MissingFileIsAClearError) {
  try {
    bench->openSchematic(file("none.tsv"));
    FAIL() << "opened";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("none.tsv"), std::string::npos);
  }
}

TEST_F(FilesTest, DamagedFilesNeverCrashTheLoader) {
  buildSample();
  bench->saveSchematic(file("f.tsv"));
  const std::string tree = slurp(file("f.tsv")), elements = slurp(file("f.esv")),
                    nets = slurp(file("f.csv"));
  std::mt19937 rng(99);
  auto mutate = [&](std::string s) {
    const int kind = static_cast<int>(rng() % 4);
    if (kind == 0 || s.empty()) {  // random bytes
      s.resize(rng() % 200);
      for (char& c : s) c = static_cast<char>(rng());
    } else if (kind == 1) {  // truncated
      s.resize(rng() % s.size());
    } else {  // flipped bytes, huge counts
      for (int i = 0; i < 1 + static_cast<int>(rng() % 6); ++i) {
        s[rng() % s.size()] = static_cast<char>(kind == 2 ? rng() : 0xFF);
      }
    }
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    spit(file("f.tsv"), round % 3 == 0 ? mutate(tree) : tree);
    spit(file("f.esv"), round % 3 == 1 ? mutate(elements) : elements);
    spit(file("f.csv"), round % 3 == 2 ? mutate(nets) : nets);
    try {
      bench->openSchematic(file("f.tsv"));
    } catch (const FileError&) {
    }
    bench->reroute();
    inside(*bench).sim.SimReset();
    for (int t = 0; t < 3; ++t) inside(*bench).sim.advance();
  }
}

}  // namespace
}  // namespace korvex
