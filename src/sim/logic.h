#pragma once

#include <string>
#include <string_view>

#include "model/element.h"

namespace korvex {

// The eight function strings a chip may state, and "anything else", which is true.
enum class LogicFunction {
  Not1,     // ~1
  Or2,      // 1+2
  And2,     // 1&2
  Nand2,    // ~1+~2
  Nor2,     // ~1&~2
  Or4,      // 1+2+3+4
  And4,     // 1&2&3&4
  Nand8,    // ~1+~2+~3+~4+~5+~6+~7+~8
  True,
};

// Exact, case-sensitive whole-string match.
LogicFunction classify(std::string_view functionString);

// Characters 3 to 102 of a script line: the function string.
std::string functionString(std::string_view scriptLine);

// Value of the first input pin whose Number is n; false when there is none.
bool InputLevel(const TElement& e, int n);

bool Evaluate(std::string_view functionString, const TElement& e);

// Evaluates with inputs read through level(n); inputs are read left to right and reading
// stops once the result is decided.
template <typename Level>
bool evaluateWith(LogicFunction f, Level&& level) {
  switch (f) {
    case LogicFunction::Not1:
      return !level(1);
    case LogicFunction::Or2:
      return level(1) || level(2);
    case LogicFunction::And2:
      return level(1) && level(2);
    case LogicFunction::Nand2:
      return !level(1) || !level(2);
    case LogicFunction::Nor2:
      return !level(1) && !level(2);
    case LogicFunction::Or4:
      return level(1) || level(2) || level(3) || level(4);
    case LogicFunction::And4:
      return level(1) && level(2) && level(3) && level(4);
    case LogicFunction::Nand8:
      for (int n = 1; n <= 8; ++n) {
        if (!level(n)) return true;
      }
      return false;
    case LogicFunction::True:
      break;
  }
  return true;
}

}  // namespace korvex
