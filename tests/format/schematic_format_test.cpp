/*
 * Checks how a schematic and its tree turn into the bytes of three files and back into plain data.
 * Bytes come from encodeSchematic or are put together by hand, go through decodeSchematic, and the
 * result is compared field by field. The files themselves are not needed: the base path "/w/s." is
 * there for the messages, which add an ending such as "esv" to it. The last test covers the
 * helpers that derive such paths.
 */
#include "format/schematic_format.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/text.h"

namespace korvex {
namespace {

// Packs v into four bytes, lowest first, whatever the host's byte order: le(1) is 01 00 00 00.
// Shifting the unsigned value keeps the result well defined for negative numbers too.
std::string le(std::int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i)
    s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
  return s;
}

// Two elements, one net, and a tree of a group with one child, built as plain data.
struct Sample {
  Schematic schematic;
  Navigator tree;
  Sample() {
    TreeNode* group = tree.insert(nullptr, -1, "К155ЛА3");
    tree.insert(group, -1, "D1.1");
    tree.insert(nullptr, -1, "Индикатор1");
    for (const auto& [name, x, y] : {std::tuple{"D1.1", 12, 7}, std::tuple{"Индикатор1", 60, 8}}) {
      // The reference is fetched after each append and not kept over the next one, so nothing here
      // depends on whether appending moves the stored elements.
      TElement& e = schematic.element(schematic.appendElement());
      e.Name = name;
      e.X = x;
      e.Y = y;
      e.TimeLH = 5;
      e.TimeHL = 6;
    }
    // Members are pairs of record and pin: pin 2 of record 1 joined to pin 0 of record 2.
    schematic.NetList = {{{1, 2}, {2, 0}}};
  }
};

TEST(SchematicFormat, EncodedRecordsDecodeToWhatWasWritten) {
  const Sample s;
  const SchematicBytes bytes = encodeSchematic(s.schematic, s.tree);
  EXPECT_EQ(bytes.tree, toCp1251("К155ЛА3\r\n\tD1.1\r\nИндикатор1\r\n"));
  // Two records of 40 bytes each.
  ASSERT_EQ(bytes.elements.size(), 80U);
  // Each member is written as record and pin, and a pair of zeros closes the net: three pairs, 24
  // bytes.
  EXPECT_EQ(bytes.nets, le(1) + le(2) + le(2) + le(0) + le(0) + le(0));

  const DecodedSchematic d = decodeSchematic(bytes, "/w/s.");
  ASSERT_EQ(d.tree.size(), 3U);
  EXPECT_EQ(d.tree[1].depth, 1U);
  EXPECT_EQ(d.tree[1].text, "D1.1");
  ASSERT_EQ(d.elements.size(), 2U);
  EXPECT_EQ(d.elements[1].name, "Индикатор1");
  // The four numbers differ from each other, so two swapped fields would show.
  EXPECT_EQ(d.elements[1].X, 60);
  EXPECT_EQ(d.elements[1].Y, 8);
  EXPECT_EQ(d.elements[1].TimeLH, 5);
  EXPECT_EQ(d.elements[1].TimeHL, 6);
  ASSERT_EQ(d.nets.size(), 1U);
  ASSERT_EQ(d.nets[0].size(), 2U);
  EXPECT_EQ(d.nets[0][0].record, 1);
  EXPECT_EQ(d.nets[0][0].pin, 2);
  EXPECT_FALSE(d.elementsCut);
  EXPECT_FALSE(d.netsCut);
}

TEST(SchematicFormat, CutRecordsAreNamedAndEmptyNetsAreNoNets) {
  SchematicBytes bytes;
  // One whole record and seven bytes of a second: the whole one is decoded, the rest is reported.
  bytes.elements = std::string(40 + 7, '\0');
  // An empty net, a net of one member without its end record, and half a record.
  bytes.nets = le(0) + le(0) + le(1) + le(3) + le(9).substr(0, 2);
  // The leading zero pair closes a net without members, which is dropped. The pair (1, 3) is kept
  // although no zero pair follows it, and the last two bytes are too few for even one number.
  const DecodedSchematic d = decodeSchematic(bytes, "/w/s.");
  EXPECT_EQ(d.elements.size(), 1U);
  // Asserted, because the next lines dereference it.
  ASSERT_TRUE(d.elementsCut);
  EXPECT_NE(d.elementsCut->find("s.esv"), std::string::npos) << *d.elementsCut;
  EXPECT_NE(d.elementsCut->find("последние 7 байт"), std::string::npos) << *d.elementsCut;
  ASSERT_TRUE(d.netsCut);
  EXPECT_NE(d.netsCut->find("s.csv"), std::string::npos) << *d.netsCut;
  ASSERT_EQ(d.nets.size(), 1U);
  EXPECT_EQ(d.nets[0][0].pin, 3);
}

TEST(SchematicFormat, ATreeLineTwoLevelsDeeperIsRefusedNamingTheFile) {
  SchematicBytes bytes;
  // The depth jumps from 0 to 2, so "b" has no parent at depth 1.
  bytes.tree = "a\r\n\t\tb\r\n";
  try {
    decodeSchematic(bytes, "/w/s.");
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("/w/s.tsv"), std::string::npos) << e.what();
  }
}

struct TreeCase {
  const char* name;
  std::vector<TreeLine> nodes;
};

// GoogleTest finds this overload by the argument's type; without it a failing case would be
// printed as raw bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class TreeRoundTrip : public ::testing::TestWithParam<TreeCase> {};

// What is written of a tree reads back as it was, also with nodes of empty or blank text (a
// chip whose marking is empty): the lines under such a node stay its own.
TEST_P(TreeRoundTrip, ReadsBackAsItWas) {
  Navigator tree;
  // atDepth[k] is the latest node at depth k on the current path. Shrinking it to l.depth first
  // drops finished branches: after A, B and "", it holds only "", so C goes under "" and not under
  // A. A case may therefore go only one level deeper at a time.
  std::vector<TreeNode*> atDepth;
  for (const TreeLine& l : GetParam().nodes) {
    atDepth.resize(l.depth);
    atDepth.push_back(tree.insert(l.depth ? atDepth[l.depth - 1] : nullptr, -1, l.text));
  }
  const DecodedSchematic d = decodeSchematic(encodeSchematic(Schematic{}, tree), "/w/s.");
  // Asserted, because the loop indexes the expected nodes by the decoded count.
  ASSERT_EQ(d.tree.size(), GetParam().nodes.size());
  for (std::size_t i = 0; i < d.tree.size(); ++i) {
    EXPECT_EQ(d.tree[i].depth, GetParam().nodes[i].depth) << i;
    EXPECT_EQ(d.tree[i].text, GetParam().nodes[i].text) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, TreeRoundTrip,
    ::testing::Values(TreeCase{"EmptyMarkingAfterAGroup", {{0, "A"}, {1, "B"}, {0, ""}, {1, "C"}}},
                      TreeCase{"EmptyMarkingFirst",
                               {{0, ""}, {1, "D1.1"}, {1, "D1.2"}, {0, "К155ЛА3"}}},
                      TreeCase{"EmptyMarkingsWithoutElements", {{0, ""}, {0, ""}, {0, "A"}}},
                      TreeCase{"EmptyMarkingLast", {{0, "A"}, {1, "B"}, {0, ""}}},
                      TreeCase{"BlankMarking", {{0, "A"}, {1, "B"}, {0, "  "}, {1, "C"}}},
                      TreeCase{"EmptyElementText", {{0, "A"}, {1, ""}, {1, "B"}}}),
    [](const ::testing::TestParamInfo<TreeCase>& i) { return std::string(i.param.name); });

// Files written before read as they did: tabs or spaces before a text are its depth, and the
// last line's ending, of whatever kind, or none, makes no node of its own.
TEST(SchematicFormat, StoredTreesReadAsBefore) {
  for (const char* ending : {"", "\r\n", "\n", "\r"}) {
    SchematicBytes bytes;
    // Each leading tab or space counts as one level, so "\t D1.2.1" is at depth 2, like the line
    // with two spaces. CR LF, LF and CR each end a line, even mixed in one file.
    bytes.tree =
        toCp1251("К155ЛА3\r\n\tD1.1\r\n  D1.2\n\t D1.2.1\rСпец. элементы\r\n\tИндикатор1") + ending;
    const DecodedSchematic d = decodeSchematic(bytes, "/w/s.");
    std::vector<std::pair<std::size_t, std::string>> got;
    for (const TreeLine& l : d.tree) got.emplace_back(l.depth, l.text);
    EXPECT_EQ(got, (std::vector<std::pair<std::size_t, std::string>>{{0, "К155ЛА3"},
                                                                     {1, "D1.1"},
                                                                     {2, "D1.2"},
                                                                     {2, "D1.2.1"},
                                                                     {0, "Спец. элементы"},
                                                                     {1, "Индикатор1"}}))
        << "ending " << testing::PrintToString(ending);
  }
}

TEST(SchematicFormat, AnErrorQuotesAVeryLongLineOnlyInPart) {
  SchematicBytes bytes;
  bytes.tree = "a\r\n\t\t" + std::string(4000000, 'x') + "\r\n";
  try {
    decodeSchematic(bytes, "/w/s.");
    FAIL() << "no error";
  } catch (const FileError& e) {
    const std::string msg = e.what();
    // The message must stay short although the line has four million characters; the output on
    // failure is cut as well.
    EXPECT_LT(charCount(msg), 200U) << msg.substr(0, 300);
    // The ellipsis counts towards the kQuotedChars characters of the excerpt, which leaves one
    // fewer for the line's own text.
    EXPECT_NE(msg.find("«" + std::string(kQuotedChars - 1, 'x') + "…»"), std::string::npos) << msg;
  }
}

TEST(SchematicFormat, TheLastThreeCharactersOfTheChosenNameGiveWayToTheEndings) {
  EXPECT_EQ(schematicBaseOf("/w/adder.tsv"), std::filesystem::path("/w/adder."));
  // Exactly three characters go, whatever they are: here ".x" and the "r" before it. With a
  // three-letter ending the dot stays, and the endings are appended straight to it.
  EXPECT_EQ(schematicBaseOf("/w/adder.x"), std::filesystem::path("/w/adde"));
  EXPECT_EQ(schematicBaseOf("/w/схема.tsv"), std::filesystem::path("/w/схема."));
  EXPECT_EQ(schematicFile("/w/adder.", "esv"), std::filesystem::path("/w/adder.esv"));
  EXPECT_EQ(schematicJournalOf("/w/adder."), std::filesystem::path("/w/adder.tsv.journal"));
}

}  // namespace
}  // namespace korvex
