/*
 * Checks how logic functions written as text, such as ~1+~2, are parsed and evaluated. Each table
 * case pairs a string with a hand-written truth and runs both over the possible input levels, once
 * through Evaluate on an element's pins and once through the table compileFunction makes. Strings
 * that do not parse have to act as constant true and report the offset where parsing stopped. The
 * last tests cover reading a pin's level and cutting the function out of a script line.
 */
#include "sim/logic.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvex {
namespace {

TElement withInputs(std::initializer_list<bool> levels) {
  TElement e;
  int n = 1;
  for (bool v : levels) {
    TPin p;
    p.IsInput = true;
    p.Number = n++;
    p.Value = v;
    e.Pins.push_back(p);
  }
  return e;
}

// Inputs 1 to k of an element with k inputs, read from the bits of `levels`.
TElement withLevels(int k, unsigned levels) {
  // Bit n - 1 of levels becomes input n: with k = 3 and levels = 5, binary 101, inputs 1 and 3 are
  // high and input 2 is low. Bits from k upwards are ignored.
  std::vector<bool> v;
  for (int n = 0; n < k; ++n) v.push_back((levels >> n) & 1);
  TElement e;
  int n = 1;
  for (bool level : v) {
    TPin p;
    p.IsInput = true;
    p.Number = n++;
    p.Value = level;
    e.Pins.push_back(p);
  }
  return e;
}

// in(n) is input n as the element has it: false for an input it lacks.
using In = std::function<bool(int)>;

struct FunctionCase {
  std::string name;
  std::string fs;
  int inputs;  // the element's inputs
  // Written with C++ operators, so the expected value does not pass through the parser under test.
  std::function<bool(const In&)> truth;
};
// Cases print as their names.
void PrintTo(const FunctionCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const ::testing::TestParamInfo<FunctionCase>& info) { return info.param.name; }

class FunctionTable : public ::testing::TestWithParam<FunctionCase> {};

// Every combination of the element's inputs against the truth written out by hand.
TEST_P(FunctionTable, MatchesTheTruthTable) {
  const FunctionCase& c = GetParam();
  const TruthTable table = compileFunction(c.fs);
  // Covers 2 to the power of c.inputs combinations: 256 passes for 8 inputs, and for 0 inputs the
  // single pass with levels 0.
  for (unsigned levels = 0; levels < (1U << c.inputs); ++levels) {
    // Input n is bit n - 1. The comparison with c.inputs comes first, so an input the element
    // lacks reads false whatever the string asks for.
    const In in = [&](int n) { return n <= c.inputs && ((levels >> (n - 1)) & 1); };
    const bool expected = c.truth(in);
    EXPECT_EQ(Evaluate(c.fs, withLevels(c.inputs, levels)), expected)
        << '"' << c.fs << "\" inputs " << levels;
    // The step's table reads absent inputs as low, which is what the element gives them.
    EXPECT_EQ(table.at(levels), expected) << '"' << c.fs << "\" inputs " << levels;
  }
}

// The eight strings of the original table, each for elements with fewer inputs than it
// reads as well.
INSTANTIATE_TEST_SUITE_P(
    TheEight, FunctionTable,
    ::testing::Values(
        FunctionCase{"Not", "~1", 1, [](const In& in) { return !in(1); }},
        FunctionCase{"NotWithoutInputs", "~1", 0, [](const In&) { return true; }},
        FunctionCase{"Or2", "1+2", 2, [](const In& in) { return in(1) || in(2); }},
        FunctionCase{"And2", "1&2", 2, [](const In& in) { return in(1) && in(2); }},
        FunctionCase{"And2OneInput", "1&2", 1, [](const In&) { return false; }},
        FunctionCase{"Nand2", "~1+~2", 2, [](const In& in) { return !(in(1) && in(2)); }},
        FunctionCase{"Nor2", "~1&~2", 2, [](const In& in) { return !(in(1) || in(2)); }},
        FunctionCase{"Or4", "1+2+3+4", 4,
                     [](const In& in) { return in(1) || in(2) || in(3) || in(4); }},
        FunctionCase{"And4", "1&2&3&4", 4,
                     [](const In& in) { return in(1) && in(2) && in(3) && in(4); }},
        FunctionCase{"And4ThreeInputs", "1&2&3&4", 3, [](const In&) { return false; }},
        FunctionCase{"Nand8", "~1+~2+~3+~4+~5+~6+~7+~8", 8,
                     [](const In& in) {
                       for (int n = 1; n <= 8; ++n) {
                         if (!in(n)) return true;
                       }
                       return false;
                     }},
        FunctionCase{"Nand8SevenInputs", "~1+~2+~3+~4+~5+~6+~7+~8", 7,
                     [](const In&) { return true; }}),
    caseName);

// Not binds first, then &, then ^, then +. With inputs 1, 2 and 3 high, 1+2^3 is 1+(2^3), which is
// true, whereas (1+2)^3 would be false.
INSTANTIATE_TEST_SUITE_P(
    Notation, FunctionTable,
    ::testing::Values(
        FunctionCase{"OtherOrder", "2&1", 2, [](const In& in) { return in(1) && in(2); }},
        FunctionCase{"Xor", "1^2", 2, [](const In& in) { return in(1) != in(2); }},
        FunctionCase{"Nand3", "~1+~2+~3", 3,
                     [](const In& in) { return !(in(1) && in(2) && in(3)); }},
        FunctionCase{"AndBeforeOr", "1+2&3", 3,
                     [](const In& in) { return in(1) || (in(2) && in(3)); }},
        FunctionCase{"AndBeforeXor", "1^2&3", 3,
                     [](const In& in) { return in(1) != (in(2) && in(3)); }},
        FunctionCase{"XorBeforeOr", "1+2^3", 3,
                     [](const In& in) { return in(1) || (in(2) != in(3)); }},
        FunctionCase{"XorBeforeOrLeft", "1^2+3", 3,
                     [](const In& in) { return (in(1) != in(2)) || in(3); }},
        FunctionCase{"NotBindsTightest", "~1^2", 2, [](const In& in) { return !in(1) != in(2); }},
        FunctionCase{"NotOfAGroup", "~(1+2)&3", 3,
                     [](const In& in) { return !(in(1) || in(2)) && in(3); }},
        FunctionCase{"BracketsFirst", "(1+2)&(3^4)", 4,
                     [](const In& in) { return (in(1) || in(2)) && (in(3) != in(4)); }},
        FunctionCase{"NestedBrackets", "~((1))", 1, [](const In& in) { return !in(1); }},
        FunctionCase{"AndOrInvert", "~(1&2+3&4)", 4,
                     [](const In& in) { return !((in(1) && in(2)) || (in(3) && in(4))); }},
        FunctionCase{"XorChain", "1^2^3^4^5^6^7^8", 8,
                     [](const In& in) {
                       bool r = false;
                       // Unequal acts as xor on bool, so the loop ends true for an odd number of
                       // high inputs: three high give true, four give false.
                       for (int n = 1; n <= 8; ++n) r = r != in(n);
                       return r;
                     }},
        FunctionCase{"MissingInputReadsLow", "~3+1^3", 2, [](const In&) { return true; }},
        FunctionCase{"MissingInputInXor", "1^3", 2, [](const In& in) { return in(1); }}),
    caseName);

// errorAt counts from 0 within the function text. When the text ends too early it equals the
// length, as 2 for the string (1.
struct Unparsable {
  std::string name;
  std::string fs;
  std::size_t errorAt;
};
void PrintTo(const Unparsable& c, std::ostream* os) { *os << c.name; }

class NotInTheNotation : public ::testing::TestWithParam<Unparsable> {};

TEST_P(NotInTheNotation, IsTrueAndSaysWhere) {
  const Unparsable& c = GetParam();
  const ParsedFunction parsed = parseFunction(c.fs);
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(parsed.errorAt, c.errorAt);
  EXPECT_EQ(parsed.table, TruthTable::constant(true));
  for (unsigned levels = 0; levels < 4; ++levels)
    EXPECT_TRUE(Evaluate(c.fs, withLevels(2, levels))) << levels;
}

// An input is one digit from 1 to 8: 0 and 9 fail at once, and 12 fails at its second digit.
// Spaces are not skipped, so the one at the end of "1&2 " stops the parse at offset 3.
INSTANTIATE_TEST_SUITE_P(
    Functions, NotInTheNotation,
    ::testing::Values(Unparsable{"TrailingSpace", "1&2 ", 3}, Unparsable{"DoubledAnd", "1&&2", 2},
                      Unparsable{"UnclosedBracket", "(1", 2}, Unparsable{"NoSuchInput", "9", 0},
                      Unparsable{"Empty", "", 0}, Unparsable{"InputZero", "0", 0},
                      Unparsable{"NotAlone", "~", 1}, Unparsable{"NotOfNot", "~~1", 1},
                      Unparsable{"OperatorAtTheEnd", "1&", 2}, Unparsable{"EmptyBrackets", "()", 1},
                      Unparsable{"TwoDigits", "12", 1}, Unparsable{"UnopenedBracket", "1)", 1},
                      Unparsable{"InnerSpace", "1 &2", 1}, Unparsable{"Letter", "~I", 1}),
    [](const ::testing::TestParamInfo<Unparsable>& info) { return info.param.name; });

TEST(InputLevel, FirstInputWithTheNumber) {
  TElement e = withInputs({false, true});
  TPin out;
  out.IsInput = false;
  out.Number = 1;
  out.Value = true;
  // It stands before the inputs and is high, so a search that ignored IsInput would find it first
  // and read input 1 as true.
  e.Pins.insert(e.Pins.begin(), out);  // an output numbered 1 does not count
  EXPECT_FALSE(InputLevel(e, 1));
  EXPECT_TRUE(InputLevel(e, 2));
  EXPECT_FALSE(InputLevel(e, 3));
}

TEST(ScriptErrorColumn, CountsCharactersOfTheLine) {
  // Columns count from 1 and include the two characters before the function: the second & of 1&&2
  // is at offset 2, and 2 + 2 + 1 = 5. A result of 0 is no column and means the function parses.
  EXPECT_EQ(scriptErrorColumn("Y=~1+~2+~3"), 0U);
  EXPECT_EQ(scriptErrorColumn("Y=1&&2"), 5U);
  EXPECT_EQ(scriptErrorColumn("Я=1&Ж"), 5U);  // characters, not bytes
  EXPECT_EQ(scriptErrorColumn("Y=(1"), 5U);   // where the text ended too early
  // Only one character is there, yet the function would begin at column 3, and that is where the
  // error is put.
  EXPECT_EQ(scriptErrorColumn("Y"), 3U);
}

TEST(FunctionString, CharactersThreeToHundredTwo) {
  EXPECT_EQ(functionString("Y=~1&~2"), "~1&~2");
  // The first two characters are dropped by position, whatever they are; no equals sign is needed.
  EXPECT_EQ(classify(functionString("ab~1&~2")), LogicFunction::Nor2);
  EXPECT_EQ(functionString("Y="), "");
  EXPECT_EQ(functionString("Я=~1"), "~1");  // characters, not bytes
  // The line has 152 characters: two are cut from the front, the next 100 are kept and the last 50
  // are lost.
  const std::string longLine = std::string("Y=").append(150, 'x');
  EXPECT_EQ(functionString(longLine).size(), 100U);
}

}  // namespace
}  // namespace korvex
