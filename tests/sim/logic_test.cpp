#include "sim/logic.h"

#include <gtest/gtest.h>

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

struct EvalCase {
  std::string fs;
  std::vector<bool> inputs;
  bool expected;
};

class EvaluateTable : public ::testing::TestWithParam<EvalCase> {};

TEST_P(EvaluateTable, Result) {
  const EvalCase& c = GetParam();
  TElement e;
  int n = 1;
  for (bool v : c.inputs) {
    TPin p;
    p.IsInput = true;
    p.Number = n++;
    p.Value = v;
    e.Pins.push_back(p);
  }
  EXPECT_EQ(Evaluate(c.fs, e), c.expected) << '"' << c.fs << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Functions, EvaluateTable,
    ::testing::Values(
        EvalCase{"~1", {false}, true}, EvalCase{"~1", {true}, false}, EvalCase{"~1", {}, true},
        EvalCase{"1+2", {false, true}, true}, EvalCase{"1+2", {false, false}, false},
        EvalCase{"1&2", {true, true}, true}, EvalCase{"1&2", {true, false}, false},
        EvalCase{"~1+~2", {true, true}, false}, EvalCase{"~1+~2", {true, false}, true},
        EvalCase{"~1&~2", {false, false}, true}, EvalCase{"~1&~2", {false, true}, false},
        EvalCase{"1+2+3+4", {false, false, false, true}, true},
        EvalCase{"1+2+3+4", {false, false, false, false}, false},
        EvalCase{"1&2&3&4", {true, true, true, true}, true},
        EvalCase{"1&2&3&4", {true, true, true}, false},  // input 4 missing reads false
        EvalCase{"~1+~2+~3+~4+~5+~6+~7+~8", {true, true, true, true, true, true, true, true}, false},
        EvalCase{"~1+~2+~3+~4+~5+~6+~7+~8", {true, true, true, true, true, true, true}, true},
        EvalCase{"~1+~2+~3+~4+~5+~6+~7+~8", {true, true, true, true, false, true, true, true}, true},
        // Only the eight whole strings mean anything; the rest is true.
        EvalCase{"1&2 ", {false, false}, true}, EvalCase{"2&1", {false, false}, false},
        EvalCase{"", {false}, true}, EvalCase{"~1 ", {true}, true}, EvalCase{"~I", {true}, true}));

TEST(InputLevel, FirstInputWithTheNumber) {
  TElement e = withInputs({false, true});
  TPin out;
  out.IsInput = false;
  out.Number = 1;
  out.Value = true;
  e.Pins.insert(e.Pins.begin(), out);  // an output numbered 1 does not count
  EXPECT_FALSE(InputLevel(e, 1));
  EXPECT_TRUE(InputLevel(e, 2));
  EXPECT_FALSE(InputLevel(e, 3));
}

TEST(FunctionString, CharactersThreeToHundredTwo) {
  EXPECT_EQ(functionString("Y=~1&~2"), "~1&~2");
  EXPECT_EQ(classify(functionString("ab~1&~2")), LogicFunction::Nor2);
  EXPECT_EQ(functionString("Y="), "");
  EXPECT_EQ(functionString("Я=~1"), "~1");  // characters, not bytes
  const std::string longLine = std::string("Y=").append(150, 'x');
  EXPECT_EQ(functionString(longLine).size(), 100U);
}

}  // namespace
}  // namespace korvex
