/*
 * Checks a schematic against a hand-written table of switch settings and expected indicator
 * levels. The text is parsed into a header and cases, names are looked up as element numbers, and
 * each case flips the switches, runs the circuit for a while and compares what the indicators
 * show. A case without its own time gets a default computed from the chip connections, as the
 * heaviest path through the graph after loops are merged. Results point back at the rows of the
 * table, so the table must outlive the outcome.
 */
#include "workbench/test_vectors.h"

#include <algorithm>
#include <functional>

#include "base/numbers.h"
#include "base/text.h"
#include "format/schematic_format.h"
#include "sim/subcircuit.h"
#include "workbench/workbench.h"

namespace korvex {
namespace {

// Splits at blanks and makes each bar a field of its own, even without blanks around it: "0 1|1"
// gives 0, 1, | and 1. No field is ever empty, which is why callers may read its first character.
std::vector<std::string> fieldsOf(std::string_view line) {
  std::vector<std::string> out;
  std::string field;
  const auto flush = [&] {
    if (!field.empty()) out.push_back(std::move(field));
    // A moved-from string has an unspecified value, so it is cleared before the next field is
    // collected.
    field.clear();
  };
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') {
      flush();
    } else if (c == '|') {
      flush();
      out.emplace_back("|");
    } else {
      field += c;
    }
  }
  flush();
  return out;
}

[[noreturn]] void bad(int line, const std::string& why) {
  throw TableSyntaxError("строка " + std::to_string(line) + ": " + why);
}

// Name and kind must both match, so an indicator listed among the switches is not found. 0 means
// none, as elements are numbered from 1.
int findByName(const Schematic& s, const std::string& name, ElementKind kind) {
  for (int i = 1; i <= s.ElementCount; ++i) {
    if (s.element(i).Name == name && s.element(i).kind() == kind) return i;
  }
  return 0;
}

}  // namespace

TestTable parseTestTable(std::string_view text) {
  TestTable t;
  bool header = false;
  const std::vector<std::string> lines = splitLines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    // Comments and empty lines count too, so the number matches what an editor shows.
    const int lineNo = static_cast<int>(n) + 1;
    std::string_view line = lines[n];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string> f = fieldsOf(line);
    if (f.empty() || f.front().front() == '#') continue;
    const auto bar = std::find(f.begin(), f.end(), "|");
    // Exactly one bar is allowed; a missing one and a second one get the same message.
    if (bar == f.end() || std::find(bar + 1, f.end(), "|") != f.end())
      bad(lineNo, "нужна одна черта «|» между переключателями и индикаторами");
    if (!header) {
      t.switches.assign(f.begin(), bar);
      t.indicators.assign(bar + 1, f.end());
      if (t.indicators.empty()) bad(lineNo, "не названо ни одного индикатора");
      header = true;
      continue;
    }
    TestCase c;
    c.line = lineNo;
    c.text = std::string(line);
    std::vector<std::string> right(bar + 1, f.end());
    // The time is taken off before the values are counted: "1 1 | 1 @40" leaves one value on the
    // right and a settle time of 40.
    if (!right.empty() && right.back().front() == '@') {
      const auto v = parseDecimal(right.back().substr(1));
      if (!v || *v < 0 || *v > 100000000) bad(lineNo, "неверное время «" + right.back() + "»");
      c.settle = *v;
      right.pop_back();
    }
    if (static_cast<std::size_t>(bar - f.begin()) != t.switches.size() ||
        right.size() != t.indicators.size()) {
      bad(lineNo, "ожидается " + std::to_string(t.switches.size()) + " значений слева и " +
                      std::to_string(t.indicators.size()) + " справа");
    }
    for (auto it = f.begin(); it != bar; ++it) {
      if (*it != "0" && *it != "1") bad(lineNo, "уровень переключателя «" + *it + "» не 0 и не 1");
      c.switches.push_back(*it == "1");
    }
    for (const std::string& v : right) {
      if (v != "0" && v != "1" && v != "x" && v != "X")
        bad(lineNo, "уровень индикатора «" + v + "» не 0, 1 или x");
      // Both spellings become 'x', so the run has to compare with one only.
      c.expected.push_back(v == "X" ? 'x' : v.front());
    }
    t.cases.push_back(std::move(c));
  }
  if (!header) throw TableSyntaxError("в таблице нет строки с именами");
  return t;
}

namespace {

// Gives a schematic the same interface as the flat circuit. It holds a reference, so it must not
// outlive the schematic.
struct SchematicView {
  const Schematic& s;
  int count() const { return s.ElementCount; }
  bool valid(int i) const { return s.validElement(i); }
  const TElement& element(int i) const { return s.element(i); }
  const std::vector<TConns>& nets() const { return s.NetList; }
};

// Over a circuit with count(), valid(i), element(i) and nets(), as a schematic or the flat
// circuit of its run.
template <typename Circuit>
std::int64_t settleOf(const Circuit& s) {
  // Elements are numbered from 1, so the per-element arrays have n + 1 places and place 0 stays
  // unused.
  const int n = s.count();
  // Chip to chip through the nets: every output member drives every input member.
  std::vector<std::vector<int>> next(static_cast<std::size_t>(n) + 1);
  for (const TConns& net : s.nets()) {
    for (const TConn& from : net) {
      // A pin with a nonzero DX is taken as an output and one with DX 0 as an input. Members that
      // name no valid element or pin are skipped.
      if (!s.valid(from.Element)) continue;
      const TElement& a = s.element(from.Element);
      if (a.kind() != ElementKind::Chip || from.Pin < 0 ||
          from.Pin >= static_cast<int>(a.Pins.size()) ||
          a.Pins[static_cast<std::size_t>(from.Pin)].DX == 0)
        continue;
      for (const TConn& to : net) {
        if (!s.valid(to.Element)) continue;
        const TElement& b = s.element(to.Element);
        if (b.kind() == ElementKind::Chip && to.Pin >= 0 &&
            to.Pin < static_cast<int>(b.Pins.size()) &&
            b.Pins[static_cast<std::size_t>(to.Pin)].DX == 0)
          next[static_cast<std::size_t>(from.Element)].push_back(to.Element);
      }
    }
  }
  // Delays of 3 and 5 give 6: the slower one and one unit for the input to arrive. Negative delays
  // count as 0, and elements other than chips weigh nothing.
  const auto weight = [&](int e) -> std::int64_t {
    const TElement& el = s.element(e);
    if (el.kind() != ElementKind::Chip) return 0;
    return std::max<std::int64_t>({0, el.TimeLH, el.TimeHL}) + 1;
  };
  // Tarjan's components, iteratively so that a long chain cannot exhaust the stack.
  std::vector<int> index(static_cast<std::size_t>(n) + 1, -1), low(index.size()),
      comp(index.size(), -1);
  std::vector<char> onStack(index.size());
  std::vector<int> stack;
  std::vector<std::int64_t> compWeight;
  int counter = 0;
  for (int root = 1; root <= n; ++root) {
    if (index[static_cast<std::size_t>(root)] >= 0) continue;
    // Each frame holds an element and the position of the next successor to look at, which stands
    // in for a recursive call.
    std::vector<std::pair<int, std::size_t>> work{{root, 0}};
    while (!work.empty()) {
      auto& [v, k] = work.back();
      const auto vi = static_cast<std::size_t>(v);
      // Position 0 marks the first visit. An element without successors is finished in the same
      // pass, so this block runs once for each element.
      if (k == 0) {
        index[vi] = low[vi] = counter++;
        stack.push_back(v);
        onStack[vi] = 1;
      }
      if (k < next[vi].size()) {
        const int w = next[vi][k++];
        const auto wi = static_cast<std::size_t>(w);
        if (index[wi] < 0) {
          // The push may move the frames and leave v and k dangling; nothing reads them before the
          // loop fetches the top frame again.
          work.push_back({w, 0});
        } else if (onStack[wi]) {
          low[vi] = std::min(low[vi], index[wi]);
        }
        continue;
      }
      // No earlier element still on the stack can be reached from v, so v and everything above it
      // form one component. Its weight is the sum over its members: a loop of chips weighing 6 and
      // 4 counts 10.
      if (low[vi] == index[vi]) {
        const int c = static_cast<int>(compWeight.size());
        std::int64_t sum = 0;
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          onStack[static_cast<std::size_t>(w)] = 0;
          comp[static_cast<std::size_t>(w)] = c;
          sum += weight(w);
        } while (w != v);
        compWeight.push_back(sum);
      }
      // v refers into the frame about to be removed, so its value is copied first.
      const int done = v;
      work.pop_back();
      if (!work.empty()) {
        const auto pi = static_cast<std::size_t>(work.back().first);
        // Hands the result up to the caller's frame, as the return from a recursive call would.
        low[pi] = std::min(low[pi], low[static_cast<std::size_t>(done)]);
      }
    }
  }
  // Components come out of Tarjan's walk in reverse topological order: successors first.
  std::vector<std::int64_t> longest(compWeight.size(), 0);
  std::vector<std::vector<int>> compNext(compWeight.size());
  for (int v = 1; v <= n; ++v) {
    for (int w : next[static_cast<std::size_t>(v)]) {
      const int a = comp[static_cast<std::size_t>(v)], b = comp[static_cast<std::size_t>(w)];
      // Connections inside a component are dropped, since its weight already includes all its
      // members.
      if (a != b) compNext[static_cast<std::size_t>(a)].push_back(b);
    }
  }
  std::int64_t deepest = 0;
  // Successors have smaller component numbers, so their longest values are ready when they are
  // read. A chip of weight 6 driving one of weight 4 gives 10, and a result of 24; a schematic
  // without chips gives 4.
  for (std::size_t c = 0; c < compWeight.size(); ++c) {
    std::int64_t after = 0;
    for (int d : compNext[c]) after = std::max(after, longest[static_cast<std::size_t>(d)]);
    longest[c] = compWeight[c] + after;
    deepest = std::max(deepest, longest[c]);
  }
  // The switch's own step, the indicator's, and the unit a reset spends before chips evaluate.
  return 2 * deepest + 4;
}

}  // namespace

std::int64_t settleUnits(const Schematic& s) { return settleOf(SchematicView{s}); }

std::int64_t settleUnits(const FlatCircuit& flat) { return settleOf(flat); }

std::size_t TestOutcome::failed() const {
  return static_cast<std::size_t>(
      std::count_if(results.begin(), results.end(), [](const CaseResult& r) { return !r.passed; }));
}

TestOutcome runTestTable(Workbench& bench, const TestTable& table) {
  const Schematic& s = bench.model();
  std::vector<int> switches, indicators;
  std::vector<std::string> missing;
  for (const std::string& name : table.switches) {
    switches.push_back(findByName(s, name, ElementKind::Switch));
    // Missing names are collected over both lists, so that one refusal can name several of them
    // before the bench is touched.
    if (!switches.back()) missing.push_back("переключателя «" + name + "»");
  }
  for (const std::string& name : table.indicators) {
    indicators.push_back(findByName(s, name, ElementKind::Indicator));
    if (!indicators.back()) missing.push_back("индикатора «" + name + "»");
  }
  if (!missing.empty()) throw Refusal("В схеме нет " + firstFewOf(missing));

  TestOutcome out;
  // The gates inside subcircuits count, not the subcircuit elements' own delays.
  out.defaultSettle = settleUnits(bench.flatCircuit());
  // The only reset of the run: later cases start from the levels and pending changes left by the
  // one before, so their order matters.
  bench.resetSimulation();
  for (const TestCase& c : table.cases) {
    for (std::size_t k = 0; k < switches.size(); ++k)
      bench.setSwitchState(switches[k], c.switches[k]);
    // A written @0 is a time of its own and runs no units; only a row without @ takes the default.
    bench.runSession().runUnits(c.settle.value_or(out.defaultSettle));
    CaseResult r;
    r.row = &c;
    r.passed = true;
    for (std::size_t k = 0; k < indicators.size(); ++k) {
      const bool level = bench.model().element(indicators[k]).State;
      r.seen.push_back(level);
      // An 'x' accepts either level, though the level is still kept in `seen`.
      if (c.expected[k] != 'x' && (c.expected[k] == '1') != level) r.passed = false;
    }
    out.results.push_back(std::move(r));
  }
  return out;
}

// The outcome points into `table`, not into the copy, so it stays usable after the copy is
// destroyed.
TestOutcome checkCopyAgainstTable(const Workbench& bench, const TestTable& table) {
  PlainPictures pictures;
  Workbench copy(bench.library(), &pictures);
  copy.openSchematicBytes(encodeSchematic(bench.model(), bench.navigator()),
                          bench.fileName().empty() ? "схема" : bench.fileName());
  return runTestTable(copy, table);
}

std::string seenText(const CaseResult& r) {
  std::string out = "got";
  for (bool v : r.seen) out += v ? " 1" : " 0";
  return out;
}

}  // namespace korvex
