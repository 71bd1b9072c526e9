#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/element.h"

namespace korvex {

// The eight function strings of the original table, and "anything else". Kept for callers
// that name a function by its row; the step itself works on truth tables.
enum class LogicFunction {
  Not1,   // ~1
  Or2,    // 1+2
  And2,   // 1&2
  Nand2,  // ~1+~2
  Nor2,   // ~1&~2
  Or4,    // 1+2+3+4
  And4,   // 1&2&3&4
  Nand8,  // ~1+~2+~3+~4+~5+~6+~7+~8
  True,
};

// Exact, case-sensitive whole-string match against the eight rows.
LogicFunction classify(std::string_view functionString);

// Characters 3 to 102 of a script line: the function string.
std::string functionString(std::string_view scriptLine);

// Value of the first input pin whose Number is n; false when there is none.
bool InputLevel(const TElement& e, int n);

// A function of inputs 1 to 8 as its truth table: bit i holds the result when input n reads
// bit n - 1 of i.
struct TruthTable {
  std::array<std::uint64_t, 4> words{};

  bool at(unsigned inputs) const { return (words[(inputs >> 6) & 3] >> (inputs & 63)) & 1; }
  static TruthTable constant(bool value);
  bool operator==(const TruthTable&) const = default;
};

struct ParsedFunction {
  bool ok = false;
  // Byte offset of the first character that does not fit the notation; the length of the
  // text when the text ends too early (the empty text included).
  std::size_t errorAt = 0;
  TruthTable table = TruthTable::constant(true);  // constant true unless ok
};

// The notation: inputs 1 to 8, "~" (not) applying to an input or a bracketed group, then
// "&", "^" (exclusive or) and "+" in that order of precedence, left to right, brackets, no
// spaces.
ParsedFunction parseFunction(std::string_view functionString);

// The 1-based character position in a script line at which its function (characters 3 on)
// stops fitting the notation; 0 when it parses.
std::size_t scriptErrorColumn(std::string_view scriptLine);

// The table of a function string, constant true when it does not parse.
TruthTable compileFunction(std::string_view functionString);

// The function string evaluated on the element's inputs; true when it does not parse. An
// input the element lacks reads false.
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
