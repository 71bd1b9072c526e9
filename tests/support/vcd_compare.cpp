/*
 * Turns value change dumps into lists of level changes and compares two such lists within a time
 * tolerance, so that Korvex and Icarus Verilog runs of one circuit can be held against each other.
 * A dump goes through readVcd, findVar picks a signal from the result, and compareWaves returns an
 * empty text on agreement. The remaining functions prepare or examine the schematics behind the
 * waves. A wave starts low, and its changes must be in time order.
 */
#include "support/vcd_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "export/verilog_netlist.h"
#include "sim/logic.h"

namespace korvex::testing {

// Reads the dump word by word, so line breaks carry no meaning. One identifier code may stand for
// several variables, so byCode keeps a list for each; it holds indices, which stay valid while
// vars grows.
std::vector<VcdVar> readVcd(const std::string& text) {
  std::istringstream in(text);
  std::vector<VcdVar> vars;
  std::map<std::string, std::vector<std::size_t>> byCode;
  double unit = 1;  // ns per tick
  double now = 0;
  std::string t;
  std::vector<std::string> scopes;
  const auto set = [&](const std::string& code, char v) {
    const auto it = byCode.find(code);
    if (it == byCode.end()) return;
    for (std::size_t k : it->second) {
      Wave& w = vars[k].wave;
      const bool level = v == '1';
      // An empty wave counts as low, so an initial 0, x or z adds nothing and the first entry of a
      // wave is a rise.
      const bool last = w.empty() ? false : w.back().level;
      if (level != last) w.push_back({now, level});
    }
  };
  while (in >> t) {
    if (t == "$var") {
      std::string type, width, code, name, end;
      in >> type >> width >> code >> name;
      while (in >> end && end != "$end") {
      }
      if (width != "1") continue;
      byCode[code].push_back(vars.size());
      std::string scope;
      for (const std::string& s : scopes) scope += (scope.empty() ? "" : ".") + s;
      vars.push_back({name, {}, scope});
    } else if (t == "$timescale") {
      std::string spec, part;
      while (in >> part && part != "$end") spec += part;
      // The words are joined first, so "100 ps" and "100ps" read alike: u is 3, n is 100 and a
      // tick is 0.1 ns, which puts #125 at 12.5 ns.
      const std::size_t u = spec.find_first_not_of("0123456789");
      const double n = std::stod(spec.substr(0, u));
      const std::string name = spec.substr(u);
      unit = n * (name == "ps" ? 1e-3 : name == "us" ? 1e3 : name == "fs" ? 1e-6 : 1);
    } else if (t == "$scope") {
      std::string type, name, end;
      in >> type >> name;
      while (in >> end && end != "$end") {
      }
      scopes.push_back(name);
    } else if (t == "$upscope") {
      if (!scopes.empty()) scopes.pop_back();
    } else if (t == "$date" || t == "$version" || t == "$comment") {
      std::string part;
      while (in >> part && part != "$end") {
      }
    } else if (t[0] == '#') {
      now = std::stod(t.substr(1)) * unit;
    } else if (t[0] == '0' || t[0] == '1' || t[0] == 'x' || t[0] == 'z' || t[0] == 'X' ||
               t[0] == 'Z') {
      set(t.substr(1), t[0]);
    }
  }
  return vars;
}

const VcdVar* findVar(const std::vector<VcdVar>& vars, const std::string& name) {
  for (const VcdVar& v : vars) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

const VcdVar* findVar(const std::vector<VcdVar>& vars, const std::string& name,
                      const std::string& scope) {
  for (const VcdVar& v : vars) {
    if (v.name == name && v.scope == scope) return &v;
  }
  return nullptr;
}

// A change exactly at t already counts. The early exit relies on ascending times.
bool levelAt(const Wave& w, double t) {
  bool level = false;
  for (const Change& c : w) {
    if (c.at > t) break;
    level = c.level;
  }
  return level;
}

namespace {

// The first change of `a` well inside the span that `b` has no partner for.
std::string unmatched(const Wave& a, const Wave& b, double slack, double from, double until) {
  for (const Change& c : a) {
    // Near either end the partner may lie outside the span, so such changes are not judged. With
    // slack 1 and a span of 100 to 200, changes from 101 up to but not including 199 are checked.
    if (c.at < from + slack || c.at >= until - slack) continue;
    const bool found = std::any_of(b.begin(), b.end(), [&](const Change& d) {
      return d.level == c.level && std::abs(d.at - c.at) <= slack;
    });
    if (!found) return std::to_string(c.at) + "->" + (c.level ? "1" : "0");
  }
  return {};
}

bool changesNear(const Wave& w, double t, double slack) {
  return std::any_of(w.begin(), w.end(),
                     [&](const Change& c) { return std::abs(c.at - t) <= slack; });
}

}  // namespace

std::string compareWaves(const Wave& a, const Wave& b, double slack, double from, double until) {
  // An edge near the start may fall on different sides of it in the two waves: with slack 1, rises
  // at 99.5 and 100.5 give different levels at 100 and still agree.
  if (!changesNear(a, from, slack) && !changesNear(b, from, slack) &&
      levelAt(a, from) != levelAt(b, from)) {
    return "levels at " + std::to_string(from) + " differ";
  }
  std::string m = unmatched(a, b, slack, from, until);
  if (!m.empty()) return "first has " + m + ", second not";
  m = unmatched(b, a, slack, from, until);
  if (!m.empty()) return "second has " + m + ", first not";
  return {};
}

double firstShortPulse(const Schematic& s, const std::vector<VcdVar>& nets, double from) {
  // The net each input reads: the last one that lists it.
  std::map<std::pair<int, int>, int> netOf;
  for (std::size_t n = 0; n < s.NetList.size(); ++n) {
    for (const TConn& m : s.NetList[n]) netOf[{m.Element, m.Pin}] = static_cast<int>(n);
  }
  double first = std::numeric_limits<double>::infinity();
  for (int e = 1; e <= s.ElementCount; ++e) {
    const TElement& el = s.element(e);
    if (el.kind() != ElementKind::Chip) continue;
    const TruthTable f = compileFunction(functionString(el.Script->front()));
    std::vector<const Wave*> inputs;
    std::vector<double> times;
    for (int p = 0; p < static_cast<int>(el.Pins.size()); ++p) {
      if (el.Pins[static_cast<std::size_t>(p)].DX != 0) continue;
      const auto it = netOf.find({e, p});
      const Wave* w =
          it == netOf.end() ? nullptr : &nets[static_cast<std::size_t>(it->second)].wave;
      inputs.push_back(w);
      if (w) {
        for (const Change& c : *w) times.push_back(c.at);
      }
    }
    std::sort(times.begin(), times.end());
    const auto value = [&](double t) {
      unsigned bits = 0;
      for (std::size_t k = 0; k < inputs.size() && k < 8; ++k) {
        if (inputs[k] && levelAt(*inputs[k], t)) bits |= 1u << k;
      }
      return f.at(bits);
    };
    // With delays 11 and 7 the limit is 13: a level held from 250 to 260 is short and is reported
    // by its start, 250, while one lasting 13 is not.
    const double hold = std::max(el.TimeLH, el.TimeHL) + 2;
    bool level = value(-1);
    // Far enough in the past that the first change of the function never ends a short pulse.
    double since = -1e9;
    for (double t : times) {
      const bool v = value(t);
      if (v == level) continue;
      if (t - since < hold && since >= from) first = std::min(first, since);
      level = v;
      since = t;
    }
  }
  return first;
}

// Works in rounds: the net levels are taken first and every chip is then evaluated on them, so a
// level passes one gate per round. A round that changes nothing is a steady state. A NAND driving
// its own inputs would flip each round until the limit and give false.
bool presetSteadyLevels(Schematic& s) {
  const auto driven = [&](const TConns& net) {
    bool level = false;
    for (const TConn& m : net) {
      const TElement& e = s.element(m.Element);
      const TPin& p = e.Pins[static_cast<std::size_t>(m.Pin)];
      if (p.DX == 0) continue;
      if (e.kind() == ElementKind::Generator) {
        // Each output member overwrites the level, so the last one in the net decides. A
        // generator's pin 0 is high and its other outputs are low.
        level = m.Pin == 0;
      } else if (e.kind() == ElementKind::Switch) {
        level = e.State;
      } else {
        level = p.Value;
      }
    }
    return level;
  };
  for (int round = 0; round < 1000; ++round) {
    std::map<std::pair<int, int>, bool> inputs;
    for (const TConns& net : s.NetList) {
      const bool level = driven(net);
      for (const TConn& m : net) inputs[{m.Element, m.Pin}] = level;
    }
    bool changed = false;
    for (int e = 1; e <= s.ElementCount; ++e) {
      TElement& el = s.element(e);
      if (el.kind() != ElementKind::Chip) continue;
      const TruthTable f = compileFunction(functionString(el.Script->front()));
      unsigned bits = 0, n = 0;
      for (int p = 0; p < static_cast<int>(el.Pins.size()); ++p) {
        if (el.Pins[static_cast<std::size_t>(p)].DX != 0) continue;
        const auto it = inputs.find({e, p});
        // The first input is the lowest bit, so levels 1, 0, 1 give the index 5. n counts
        // unconnected inputs too, which read low, so that later inputs keep their bits.
        if (n < 8 && it != inputs.end() && it->second) bits |= 1u << n;
        ++n;
      }
      for (TPin& o : el.Pins) {
        if (o.DX == 0 || o.Value == f.at(bits)) continue;
        o.Value = o.NextValue = f.at(bits);
        changed = true;
      }
    }
    if (!changed) return true;
  }
  return false;
}

std::unique_ptr<Schematic> flatCopy(const FlatCircuit& flat) {
  auto s = std::make_unique<Schematic>(std::max(1, flat.count()));
  for (int i = 1; i <= flat.count(); ++i) {
    TElement& e = s->element(s->appendElement());
    const TElement& from = flat.element(i);
    e.Name = from.Name;
    e.Pins = from.Pins;
    e.State = from.State;
    if (from.Script) *e.Script = *from.Script;
    e.TimeLH = from.TimeLH;
    e.TimeHL = from.TimeHL;
  }
  // A net inside that held only a subcircuit's ends has no members left.
  for (const TConns& net : flat.nets()) {
    // Skipping one moves the later nets down, so a net's index here can differ from its index in
    // flat.nets().
    if (!net.empty()) s->NetList.push_back(net);
  }
  return s;
}

int longestDelay(const Schematic& s) {
  int d = 0;
  for (int e = 1; e <= s.ElementCount; ++e) {
    if (s.element(e).kind() == ElementKind::Chip)
      d = std::max({d, s.element(e).TimeLH, s.element(e).TimeHL});
  }
  return d;
}

std::string driverWire(const Schematic& s, int net) {
  std::string w;
  for (const TConn& m : s.NetList[static_cast<std::size_t>(net)]) {
    // Members with an empty wire name are passed over, and a later driver replaces an earlier one,
    // the same choice presetSteadyLevels makes.
    const std::string o = verilogWire(s, m.Element, m.Pin);
    if (!o.empty()) w = o;
  }
  return w;
}

int shell(const std::string& command) { return std::system(command.c_str()); }

bool icarusInstalled() {
  return shell("command -v iverilog >/dev/null 2>&1 && command -v vvp >/dev/null 2>&1") == 0;
}

}  // namespace korvex::testing
