/*
 * Checks the reader of switch and indicator tables, both what it accepts and the start of each
 * error message, and the settling time worked out from a schematic's chips and nets.
 */
#include "workbench/test_vectors.h"

#include <gtest/gtest.h>

#include "sim/sim_fixture.h"

namespace korvex {
namespace {

using namespace korvex::testing;

TEST(TestTable, ReadsCommentsBlanksTabsSettleTimesAndAnyLevel) {
  const TestTable t = parseTestTable(
      "# a comment\r\n"
      "\n"
      "A\tB|C D\r\n"
      "  # an indented comment\n"
      "0 1 | 1 x\n"
      "1\t1|X 0 @40\n");
  EXPECT_EQ(t.switches, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(t.indicators, (std::vector<std::string>{"C", "D"}));
  ASSERT_EQ(t.cases.size(), 2U);
  EXPECT_EQ(t.cases[0].line, 5);
  EXPECT_EQ(t.cases[0].text, "0 1 | 1 x");
  EXPECT_EQ(t.cases[0].switches, (std::vector<bool>{false, true}));
  EXPECT_EQ(t.cases[0].expected, (std::vector<char>{'1', 'x'}));
  EXPECT_FALSE(t.cases[0].settle);
  EXPECT_EQ(t.cases[1].text, "1\t1|X 0 @40");
  // An upper-case X is stored as a small x, while text keeps the line as written, tab included.
  EXPECT_EQ(t.cases[1].expected, (std::vector<char>{'x', '0'}));
  EXPECT_EQ(t.cases[1].settle, 40);
}

TEST(TestTable, SaysWhichLineItCannotRead) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "в таблице нет строки с именами"},
      {"# only\n", "в таблице нет строки с именами"},
      {"A B\n", "строка 1: нужна одна черта"},
      {"A | \n", "строка 1: не названо ни одного индикатора"},
      {"A | C\n0 | 1 | 0\n", "строка 2: нужна одна черта"},
      {"A | C\n\n0 1 | 1\n", "строка 3: ожидается 1 значений слева и 1 справа"},
      {"A | C\n0 |\n", "строка 2: ожидается"},
      {"A | C\nx | 1\n", "строка 2: уровень переключателя «x»"},
      {"A | C\n1 | 2\n", "строка 2: уровень индикатора «2»"},
      {"A | C\n1 | 1 @\n", "строка 2: неверное время «@»"},
      {"A | C\n1 | 1 @-3\n", "строка 2: неверное время «@-3»"},
  };
  for (const auto& [text, says] : cases) {
    try {
      parseTestTable(text);
      // Records the failure and goes on, so one bad row does not hide the rest.
      ADD_FAILURE() << "read: " << text;
    } catch (const TableSyntaxError& e) {
      // rfind from position 0 matches only at the start, so says must be a prefix of the message.
      EXPECT_EQ(std::string(e.what()).rfind(says, 0), 0U) << text << ": " << e.what();
    }
  }
}

// Twice the slowest path, each chip counting its slower delay and a unit; a loop counts its
// members once, a chip on no path of another counts alone.
TEST(TestTable, SettlesAlongTheDeepestPathOfChips) {
  Schematic s;
  const int sw = addSwitch(s, "П1");
  const int a = addChip(s, "D1.1", "1", "01", "Y=~1", 5, 9);
  const int b = addChip(s, "D2.1", "1", "01", "Y=~1", 3, 4);
  const int c = addChip(s, "D3.1", "11", "01", "Y=~1+~2", 10, 2);
  const int fast = addChip(s, "D4.1", "1", "01", "Y=~1", 1, 1);
  addNet(s, {{sw, 0}, {a, 0}, {fast, 0}});
  addNet(s, {{a, 1}, {b, 0}, {c, 0}});
  addNet(s, {{b, 1}, {c, 1}});
  // The path a, b, c gives 10 + 5 + 11 = 26, so the result is 2 x 26 + 4 = 56. The fast chip's
  // branch costs only 2 and does not count.
  EXPECT_EQ(settleUnits(s), 2 * ((9 + 1) + (4 + 1) + (10 + 1)) + 4);
  // c feeds a back: the loop a, b, c counts once.
  addNet(s, {{c, 2}, {a, 0}});
  EXPECT_EQ(settleUnits(s), 2 * ((9 + 1) + (4 + 1) + (10 + 1)) + 4);
  const Schematic none;
  // With no chips the path is 0 and only the constant 4 remains.
  EXPECT_EQ(settleUnits(none), 4);
}

}  // namespace
}  // namespace korvex
