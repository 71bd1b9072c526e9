#include "sim/logic.h"

#include "base/text.h"

namespace korvex {

LogicFunction classify(std::string_view fs) {
  static constexpr std::pair<std::string_view, LogicFunction> kTable[] = {
      {"~1", LogicFunction::Not1},
      {"1+2", LogicFunction::Or2},
      {"1&2", LogicFunction::And2},
      {"~1+~2", LogicFunction::Nand2},
      {"~1&~2", LogicFunction::Nor2},
      {"1+2+3+4", LogicFunction::Or4},
      {"1&2&3&4", LogicFunction::And4},
      {"~1+~2+~3+~4+~5+~6+~7+~8", LogicFunction::Nand8},
  };
  for (const auto& [text, f] : kTable) {
    if (fs == text) return f;
  }
  return LogicFunction::True;
}

std::string functionString(std::string_view scriptLine) {
  return charSubstr(scriptLine, 2, 100);
}

bool InputLevel(const TElement& e, int n) {
  for (const TPin& p : e.Pins) {
    if (p.IsInput && p.Number == n) return p.Value;
  }
  return false;
}

bool Evaluate(std::string_view fs, const TElement& e) {
  return evaluateWith(classify(fs), [&e](int n) { return InputLevel(e, n); });
}

}  // namespace korvex
