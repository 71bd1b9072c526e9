/*
 * Function strings such as "1&~2" are parsed by one operator-precedence routine that works on
 * either of two value types. With bool it reads pin levels and yields one output for an element;
 * with TruthTable it combines 256-row columns and yields the output for each combination of eight
 * inputs at once. Both go through the same notOf and combine overloads, so the two results follow
 * one grammar. Classification stands apart from the parser and compares plain text.
 */
#include "sim/logic.h"

#include <memory>

#include "base/text.h"

namespace korvex {
namespace {

// Waiting on the operator stack; the brackets bind nothing and stop the unwinding.
enum Op : std::uint8_t { kOpen, kOpenNot, kOr, kXor, kAnd };

// Brackets rank 0, below each binary operator, so an unwinding loop that compares precedences
// halts at an open bracket.
int precedence(Op op) { return op == kAnd ? 3 : op == kXor ? 2 : op == kOr ? 1 : 0; }

// Stack storage on the frame for function strings of a script line, on the heap beyond.
template <typename T>
class Stack {
 public:
  // The capacity is fixed here and push does no check, so the caller must pass an upper bound.
  // While the storage is inline, data_ points into the object itself, so a stack has to stay where
  // it was built.
  explicit Stack(std::size_t capacity) {
    if (capacity > kInline) {
      heap_ = std::make_unique<T[]>(capacity);
      data_ = heap_.get();
    }
  }
  bool empty() const { return size_ == 0; }
  T& top() { return data_[size_ - 1]; }
  T pop() { return data_[--size_]; }
  void push(T v) { data_[size_++] = v; }

 private:
  static constexpr std::size_t kInline = 112;
  T inline_[kInline];
  std::unique_ptr<T[]> heap_;
  T* data_ = inline_;
  std::size_t size_ = 0;
};

inline bool notOf(bool a) { return !a; }
// Anything but kAnd and kXor counts as "or", so brackets must be taken off the operator stack
// before they get here.
inline bool combine(Op op, bool a, bool b) {
  return op == kAnd ? (a && b) : op == kXor ? (a != b) : (a || b);
}

inline TruthTable notOf(const TruthTable& a) {
  TruthTable r;
  for (int w = 0; w < 4; ++w) r.words[w] = ~a.words[w];
  return r;
}
inline TruthTable combine(Op op, const TruthTable& a, const TruthTable& b) {
  TruthTable r;
  for (int w = 0; w < 4; ++w) {
    r.words[w] = op == kAnd   ? a.words[w] & b.words[w]
                 : op == kXor ? a.words[w] ^ b.words[w]
                              : a.words[w] | b.words[w];
  }
  return r;
}

// The column of input n: set where bit n - 1 of the row index is set.
TruthTable inputColumn(int n) {
  // Rows 0 to 63 of inputs 1 to 6. The pattern repeats in each word, because word w starts at row
  // 64 * w and that leaves the low six bits unchanged.
  static constexpr std::uint64_t kLow[6] = {0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL,
                                            0xF0F0F0F0F0F0F0F0ULL, 0xFF00FF00FF00FF00ULL,
                                            0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};
  TruthTable t;
  for (int w = 0; w < 4; ++w) {
    if (n <= 6) {
      t.words[w] = kLow[n - 1];
    } else {
      // Inputs 7 and 8 are constant within a word: 7 fills words 1 and 3, 8 fills words 2 and 3.
      t.words[w] = ((w >> (n - 7)) & 1) ? ~0ULL : 0;
    }
  }
  return t;
}

// Operator precedence without recursion, so that no text can run the stack out. Returns
// false with the offset of the offending character when the text is not in the notation.
template <typename Value, typename Input>
bool parse(std::string_view s, Input&& input, Value& result, std::size_t& errorAt) {
  // A character pushes at most one entry on each stack, so the text's length bounds both.
  Stack<Value> values(s.size() + 1);
  Stack<Op> ops(s.size() + 1);
  const auto apply = [&](Op op) {
    const Value b = values.pop();
    values.top() = combine(op, values.top(), b);
  };
  // True while an operand must come next. When it is false, values holds one more entry than there
  // are binary operators waiting, so apply finds its two operands.
  bool operand = true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (operand) {
      const bool negate = c == '~';
      if (negate) {
        if (++i == s.size()) {
          errorAt = i;
          return false;
        }
        c = s[i];
      }
      if (c >= '1' && c <= '8') {
        const Value v = input(c - '0');
        values.push(negate ? notOf(v) : v);
        operand = false;
      } else if (c == '(') {
        ops.push(negate ? kOpenNot : kOpen);
      } else {
        errorAt = i;
        return false;
      }
      continue;
    }
    // In "1+2&3" the "&" waits above the "+" and is applied first; in "1&2+3" the "+" forces the
    // "&" out before it is pushed. Equal precedence also unwinds, which groups from the left.
    if (c == ')') {
      while (!ops.empty() && ops.top() > kOpenNot) apply(ops.pop());
      if (ops.empty()) {
        errorAt = i;
        return false;
      }
      // The negation waited with its bracket, so in "~(1+2)" it acts on the finished sum.
      if (ops.pop() == kOpenNot) values.top() = notOf(values.top());
      continue;
    }
    const Op op = c == '&' ? kAnd : c == '^' ? kXor : c == '+' ? kOr : kOpen;
    if (op == kOpen) {
      errorAt = i;
      return false;
    }
    while (!ops.empty() && precedence(ops.top()) >= precedence(op)) apply(ops.pop());
    ops.push(op);
    operand = true;
  }
  // Catches empty text as well as a trailing operator or open bracket.
  if (operand) {
    errorAt = s.size();
    return false;
  }
  while (!ops.empty()) {
    const Op op = ops.pop();
    // A bracket left here was never closed, which only shows at the end of the text.
    if (op <= kOpenNot) {
      errorAt = s.size();
      return false;
    }
    apply(op);
  }
  result = values.top();
  return true;
}

}  // namespace

// The match is by exact spelling: "2+1" gives True although it computes the same as "1+2".
LogicFunction classify(std::string_view fs) {
  static constexpr std::pair<std::string_view, LogicFunction> kTable[] = {
      {"~1", LogicFunction::Not1},      {"1+2", LogicFunction::Or2},
      {"1&2", LogicFunction::And2},     {"~1+~2", LogicFunction::Nand2},
      {"~1&~2", LogicFunction::Nor2},   {"1+2+3+4", LogicFunction::Or4},
      {"1&2&3&4", LogicFunction::And4}, {"~1+~2+~3+~4+~5+~6+~7+~8", LogicFunction::Nand8},
  };
  for (const auto& [text, f] : kTable) {
    if (fs == text) return f;
  }
  return LogicFunction::True;
}

std::string functionString(std::string_view scriptLine) { return charSubstr(scriptLine, 2, 100); }

// The first input pin with the number decides; an input without a pin reads as low.
bool InputLevel(const TElement& e, int n) {
  for (const TPin& p : e.Pins) {
    if (p.IsInput && p.Number == n) return p.Value;
  }
  return false;
}

TruthTable TruthTable::constant(bool value) {
  TruthTable t;
  t.words.fill(value ? ~0ULL : 0);
  return t;
}

ParsedFunction parseFunction(std::string_view fs) {
  ParsedFunction r;
  TruthTable table;
  if (parse(fs, inputColumn, table, r.errorAt)) {
    r.ok = true;
    r.table = table;
  }
  return r;
}

// Returns 0 when the text parses. Error columns begin at 3, where the function string starts: for
// "~1)" the stray bracket has offset 2, giving column 5.
std::size_t scriptErrorColumn(std::string_view scriptLine) {
  const std::string fs = functionString(scriptLine);
  const ParsedFunction parsed = parseFunction(fs);
  if (parsed.ok) return 0;
  return 3 + charCount(std::string_view(fs).substr(0, parsed.errorAt));
}

TruthTable compileFunction(std::string_view fs) { return parseFunction(fs).table; }

// Text that does not parse evaluates to true, whatever the pins carry.
bool Evaluate(std::string_view fs, const TElement& e) {
  bool result = true;
  std::size_t errorAt = 0;
  if (!parse(
          fs, [&e](int n) { return InputLevel(e, n); }, result, errorAt))
    return true;
  return result;
}

}  // namespace korvex
