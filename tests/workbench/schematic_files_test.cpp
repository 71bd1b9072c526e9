#include <gtest/gtest.h>

#include "support/file_util.h"

#include <fstream>
#include <random>
#include <sstream>

#include "base/text.h"
#include "support/workbench_fixture.h"

namespace korvex {
namespace {

using testing::slurp;
using testing::spit;

std::string le(std::int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
  return s;
}

class FilesTest : public testing::WorkbenchTest {
 protected:
  std::filesystem::path file(const char* name) { return dir.path() / name; }
  // A schematic of a NAND chip element, a generator and an indicator, wired together.
  void buildSample() {
    addChip("К155ЛА3");
    bench->addSpecialNode(SpecialKind::Generator);
    bench->addSpecialNode(SpecialKind::Indicator);
    const int chip = place("D1.1");
    const int gen = place("Генератор1");
    const int ind = place("Индикатор1");
    auto& s = bench->schematic;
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
  bench->saveAs(file("empty.tsv"));
  for (const char* f : {"empty.tsv", "empty.esv", "empty.csv"}) {
    ASSERT_TRUE(std::filesystem::exists(file(f))) << f;
    EXPECT_EQ(std::filesystem::file_size(file(f)), 0U) << f;
  }
  EXPECT_TRUE(bench->open(file("empty.tsv")).empty());
  EXPECT_EQ(bench->schematic.ElementCount, 0);
  EXPECT_TRUE(bench->tree.empty());
}

TEST_F(FilesTest, RoundTripRestoresPositionsDelaysNetsAndWires) {
  buildSample();
  bench->reroute();
  const NodeGrid wires = bench->router.WireGrid;
  bench->saveAs(file("sample.tsv"));
  bench->New();
  EXPECT_EQ(bench->schematic.ElementCount, 0);
  EXPECT_TRUE(bench->open(file("sample.tsv")).empty());
  const auto& s = bench->schematic;
  ASSERT_EQ(s.ElementCount, 3);
  EXPECT_EQ(s.element(1).Name, "D1.1");
  EXPECT_EQ(s.element(1).X, 12);
  EXPECT_EQ(s.element(1).Y, 7);
  EXPECT_EQ(s.element(1).TimeLH, 5);
  EXPECT_EQ(s.element(1).TimeHL, 6);
  EXPECT_EQ(s.element(1).Image->Left, 12 * 10 + 2);
  EXPECT_EQ(s.element(2).TimeLH, 30);
  EXPECT_EQ(s.element(2).TimeHL, 70);
  EXPECT_EQ(s.NetList, (std::vector<TConns>{{{2, 0}, {1, 0}}, {{1, 2}, {3, 0}}}));
  EXPECT_EQ(bench->router.WireGrid, wires);
  EXPECT_EQ(node("D1.1")->ImageIndex, kIconPlaced);
  EXPECT_EQ(node("D1.2")->ImageIndex, kIconNotPlaced);
  EXPECT_EQ(node("К155ЛА3")->ImageIndex, kIconGroup);
}

TEST_F(FilesTest, BytesOfTheThreeFiles) {
  buildSample();
  bench->saveAs(file("b.tsv"));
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
  EXPECT_EQ(slurp(file("b.csv")),
            le(2) + le(0) + le(1) + le(0) + le(0) + le(0) + le(1) + le(2) + le(3) + le(0) + le(0) + le(0));
}

TEST_F(FilesTest, LastThreeCharactersOfTheChosenNameAreReplaced) {
  EXPECT_EQ(Workbench::baseOf("/w/adder.tsv"), std::filesystem::path("/w/adder."));
  EXPECT_EQ(Workbench::baseOf("/w/adder.x"), std::filesystem::path("/w/adde"));
  EXPECT_EQ(Workbench::baseOf("/w/схема.tsv"), std::filesystem::path("/w/схема."));
  bench->saveAs(file("adder.x"));
  for (const char* f : {"addetsv", "addeesv", "addecsv"}) EXPECT_TRUE(std::filesystem::exists(file(f))) << f;
}

TEST_F(FilesTest, NetRecordsWithoutTheFinalEndOrWithEmptyNets) {
  buildSample();
  bench->saveAs(file("n.tsv"));
  // Two end records in a row, then a last net with no end record.
  spit(file("n.csv"), le(2) + le(0) + le(1) + le(0) + le(0) + le(0) + le(0) + le(0) + le(1) + le(2) +
                          le(3) + le(0) + "xyz");
  EXPECT_TRUE(bench->open(file("n.tsv")).empty());
  EXPECT_EQ(bench->schematic.NetList, (std::vector<TConns>{{{2, 0}, {1, 0}}, {{1, 2}, {3, 0}}}));
}

TEST_F(FilesTest, MembersThatDoNotResolveAreDropped) {
  buildSample();
  bench->saveAs(file("d.tsv"));
  spit(file("d.csv"), le(2) + le(0) + le(9) + le(0) + le(1) + le(0) + le(0) + le(0) +  // 9: no element
                          le(1) + le(7) + le(3) + le(0) + le(0) + le(0));          // pin 7: none
  const auto notes = bench->open(file("d.tsv"));
  EXPECT_EQ(bench->schematic.NetList, (std::vector<TConns>{{{2, 0}, {1, 0}}}));
  EXPECT_EQ(notes.size(), 1U);
  bench->reroute();  // and routing it is safe
}

TEST_F(FilesTest, LongNamesAreCutAndThenMatchNoNode) {
  bench->addSpecialNode(SpecialKind::Indicator);
  place("Индикатор1");
  node("Индикатор1")->Text = "Индикатор1234567890123";  // 22 characters
  bench->schematic.element(1).Name = "Индикатор1234567890123";
  bench->saveAs(file("l.tsv"));
  EXPECT_EQ(static_cast<unsigned char>(slurp(file("l.esv"))[8]), 20U);
  const auto notes = bench->open(file("l.tsv"));
  EXPECT_EQ(bench->schematic.ElementCount, 0);
  EXPECT_EQ(notes.size(), 1U);
}

TEST_F(FilesTest, OpenSelectsWithCreationSelectionAndCountsOscilloscopes) {
  bench->addSpecialNode(SpecialKind::Oscilloscope);
  bench->addSpecialNode(SpecialKind::Switch);
  place("Переключатель1");
  place("Осциллограф1");
  bench->saveAs(file("o.tsv"));
  bench->settings.CreationSelection = true;
  bench->open(file("o.tsv"));
  EXPECT_EQ(bench->schematic.ScopeCount, 1);
  EXPECT_EQ(bench->schematic.ScopeSlots[1], 2);
  EXPECT_TRUE(bench->schematic.element(1).Selected);
  EXPECT_TRUE(bench->schematic.element(2).Selected);
}

TEST_F(FilesTest, TreeIndentedTwoLevelsDeeperStopsOpenNamingLevelAndText) {
  spit(file("t.tsv"), "Group\r\n\t\tD1\r\n");
  spit(file("t.esv"), "");
  spit(file("t.csv"), "");
  try {
    bench->open(file("t.tsv"));
    FAIL() << "opened";
  } catch (const FileError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("2"), std::string::npos);
    EXPECT_NE(msg.find("D1"), std::string::npos);
  }
  EXPECT_EQ(texts(), std::vector<std::string>{"Group"});  // what was read stays
}

TEST_F(FilesTest, TreeLinesEndInAnyWayAndSpacesCountAsDepth) {
  spit(file("e.tsv"), toCp1251("К155ЛА2\n D7\rСпец. элементы\r\n\tИндикатор2"));
  spit(file("e.esv"), "");
  spit(file("e.csv"), "");
  bench->open(file("e.tsv"));
  EXPECT_EQ(texts(), (std::vector<std::string>{"К155ЛА2", "D7", "Спец. элементы", "Индикатор2"}));
  EXPECT_EQ(bench->tree.top()[0]->Children.size(), 1U);
  EXPECT_EQ(bench->ChipCounter, 7);  // numbering goes on after the loaded chips
  bench->addSpecialNode(SpecialKind::Indicator);
  EXPECT_NE(node("Индикатор3"), nullptr);
}

TEST_F(FilesTest, FailedSaveKeepsThePreviousFiles) {
  buildSample();
  bench->saveAs(file("k.tsv"));
  const std::string before = slurp(file("k.tsv"));
  std::filesystem::create_directory(file("k.tsv.part"));  // the temporary file cannot be made
  bench->New();
  EXPECT_THROW(bench->saveAs(file("k.tsv")), FileError);
  EXPECT_EQ(slurp(file("k.tsv")), before);
}

TEST_F(FilesTest, MissingFileIsAClearError) {
  try {
    bench->open(file("none.tsv"));
    FAIL() << "opened";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("none.tsv"), std::string::npos);
  }
}

TEST_F(FilesTest, DamagedFilesNeverCrashTheLoader) {
  buildSample();
  bench->saveAs(file("f.tsv"));
  const std::string tree = slurp(file("f.tsv")), elements = slurp(file("f.esv")), nets = slurp(file("f.csv"));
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
      bench->open(file("f.tsv"));
    } catch (const FileError&) {
    }
    bench->reroute();
    bench->sim.SimReset();
    for (int t = 0; t < 3; ++t) bench->sim.advance();
  }
}

}  // namespace
}  // namespace korvex
