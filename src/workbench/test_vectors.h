#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace korvex {

class Workbench;
class Schematic;
class FlatCircuit;

// A table of cases a teacher writes by hand:
//
//   # comment
//   Переключатель1 Переключатель2 | Индикатор1
//   0 0 | 0
//   1 1 | 1 @40
//
// The first line that is not a comment names switches, then `|`, then indicators; each further
// line gives 0/1 per switch, `|`, 0/1/x per indicator, and optionally `@N`, the units to let the
// circuit settle before the indicators are read. Blanks and tabs separate the fields; empty
// lines are skipped.
struct TestCase {
  int line = 0;      // 1-based, in the table's text
  std::string text;  // the row as written, without its line break
  std::vector<bool> switches;
  std::vector<char> expected;  // '0', '1' or 'x'
  std::optional<std::int64_t> settle;
};

struct TestTable {
  std::vector<std::string> switches;
  std::vector<std::string> indicators;
  std::vector<TestCase> cases;
};

// A table that cannot be read: names the line and what is wrong with it.
class TableSyntaxError : public Refusal {
 public:
  using Refusal::Refusal;
};

// Throws TableSyntaxError.
TestTable parseTestTable(std::string_view text);

// Units after which a change at any switch has reached every indicator: twice the longest path
// of chips (each loop of chips counted with all its members once), a chip counting its slower
// delay and the unit its input takes to arrive, and four units more. Twice, because a chip
// whose function pulsed for less than its delay keeps a pending change and waits up to its
// delay before it takes up the next one.
std::int64_t settleUnits(const Schematic& schematic);
// The same over the circuit a run steps, the gates inside its subcircuits in place of them.
std::int64_t settleUnits(const FlatCircuit& flat);

struct CaseResult {
  const TestCase* row = nullptr;
  std::vector<bool> seen;  // each indicator's level after the case
  bool passed = false;
};

struct TestOutcome {
  std::vector<CaseResult> results;  // one per case, in order
  std::int64_t defaultSettle = 0;
  std::size_t failed() const;
};

// Runs the table on the workbench's schematic as a person flipping switches would: one reset,
// then each case sets its switches, runs its settle time (default settleUnits) and reads the
// indicators, starting from what the case before left. Throws Refusal, with nothing run, when
// a name is no switch or indicator of the schematic.
TestOutcome runTestTable(Workbench& bench, const TestTable& table);

// The same on a copy of the schematic, so that the bench's own run state stays as it was.
TestOutcome checkCopyAgainstTable(const Workbench& bench, const TestTable& table);

// "got 0 1": what a case's indicators showed.
std::string seenText(const CaseResult& r);

}  // namespace korvex
