/*
 * Turns a schematic into the text of two Verilog modules, the circuit and a bench that runs it. A
 * first pass over the nets settles which wire each input pin reads; a second pass over the
 * elements fills separate buffers, which are joined at the end so that declarations come before
 * the statements that use them. Chip outputs take their names from verilogWire in both passes, so
 * its numbering must agree with the names spelled out by hand for switches and generators. No
 * state is kept between calls.
 */
#include "export/verilog_module.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "sim/logic.h"

namespace korvex {
namespace {

std::string el(int e) { return "e" + std::to_string(e); }

// A pin whose DX is 0 is an input, one with another value an output. An index out of range also
// gives false, so false alone does not prove an output; verilogWire checks the range first.
bool isInput(const TElement& e, int pin) {
  return pin >= 0 && pin < static_cast<int>(e.Pins.size()) &&
         e.Pins[static_cast<std::size_t>(pin)].DX == 0;
}

// A comment may hold any text but a line break.
std::string comment(const std::string& text) {
  std::string out = "  // ";
  for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
  return out;
}

// Function strings that a gate primitive says as well, for n inputs.
std::string joined(int n, const char* before, const char* between) {
  // For example, joined(3, "~", "+") gives "~1+~2+~3", which by De Morgan's rule is a three-input
  // nand.
  std::string out;
  for (int k = 1; k <= n; ++k) out += (k > 1 ? between : "") + std::string(before) + std::to_string(k);
  return out;
}

// Compares truth tables, not text, so that "~2+~1" on two inputs is found to be nand too. Null
// tells the caller to write an expression instead, as for "1" on an element with two inputs.
const char* primitiveFor(const TruthTable& t, int n) {
  if (n < 1 || n > 8) return nullptr;
  if (n == 1) {
    if (t == compileFunction("~1")) return "not";
    if (t == compileFunction("1")) return "buf";
    return nullptr;
  }
  if (t == compileFunction(joined(n, "~", "+"))) return "nand";
  if (t == compileFunction(joined(n, "", "&"))) return "and";
  if (t == compileFunction(joined(n, "", "+"))) return "or";
  if (t == compileFunction(joined(n, "~", "&"))) return "nor";
  if (n == 2 && t == compileFunction("1^2")) return "xor";
  return nullptr;
}

// Verilog's operators bind as the notation's: ~ before & before ^ before |.
std::string expression(const std::string& fs, const std::vector<std::string>& inputs) {
  std::string out;
  for (char c : fs) {
    if (c >= '1' && c <= '8') {
      // Digit 1 stands for inputs[0]. A digit past the element's inputs reads low: with two
      // inputs, "1&3" ends in "& 1'b0".
      const auto n = static_cast<std::size_t>(c - '1');
      out += n < inputs.size() ? inputs[n] : "1'b0";
    } else if (c == '+') {
      out += " | ";
    } else if (c == '&') {
      out += " & ";
    } else if (c == '^') {
      out += " ^ ";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string verilogWire(const Schematic& s, int element, int pin) {
  if (!s.validElement(element)) return {};
  const TElement& e = s.element(element);
  if (pin < 0 || pin >= static_cast<int>(e.Pins.size()) || isInput(e, pin)) return {};
  // Counts the outputs up to and including this pin: with pins in, out, in, out, pin 3 gives k = 2
  // and a name ending in "_out2".
  int k = 0;
  for (int p = 0; p <= pin; ++p) k += isInput(e, p) ? 0 : 1;
  return el(element) + "_out" + std::to_string(k);
}

std::string verilogModuleName(const std::string& stem) {
  // "4bit" becomes "schematic" as a whole, while "my-adder" only has its dash replaced and becomes
  // "my_adder".
  if (stem.empty() || !((stem[0] >= 'a' && stem[0] <= 'z') || (stem[0] >= 'A' && stem[0] <= 'Z')))
    return "schematic";
  std::string out;
  for (char c : stem) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += ok ? c : '_';
  }
  return out;
}

std::string verilogModule(const Schematic& s, const std::string& name) {
  // What each input pin reads: the last output member of the last net that lists it, as
  // the step delivers it; an input on no net, or on a net with no output, stays low.
  std::map<std::pair<int, int>, std::string> reads;
  for (const TConns& net : s.NetList) {
    std::string driver = "1'b0";
    for (const TConn& m : net) {
      if (!s.validElement(m.Element)) continue;
      const std::string w = verilogWire(s, m.Element, m.Pin);
      // A later output replaces an earlier one: on a net of e1_out1, e2_out1 and an input of e3,
      // that input reads e2_out1.
      if (!w.empty()) driver = w;
    }
    // This takes a second walk because an input may be listed before the output that drives it. A
    // later net overwrites what an earlier one stored, even with the constant low.
    for (const TConn& m : net) {
      if (s.validElement(m.Element) && isInput(s.element(m.Element), m.Pin))
        reads[{m.Element, m.Pin}] = driver;
    }
  }
  const auto read = [&](int e, int pin) {
    const auto r = reads.find({e, pin});
    return r == reads.end() ? std::string("1'b0") : r->second;
  };

  std::vector<std::string> ports;  // with their comments, "input wire e2_out1" then the name
  std::vector<std::string> portNames;
  std::ostringstream decl, body, bench, hookup;
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    switch (e.kind()) {
      case ElementKind::Switch: {
        const std::string w = el(i) + "_out1";
        ports.push_back("  input wire " + w + "," + comment(e.Name));
        portNames.push_back(w);
        // The switch's present position is only the parameter's default, so a run can start from
        // another level by overriding the parameter, with the circuit module left as it is.
        bench << "  parameter " << el(i) << "_level = 1'b" << (e.State ? 1 : 0) << ";"
              << comment(e.Name) << "\n  reg " << w << " = " << el(i) << "_level;\n";
        break;
      }
      case ElementKind::Indicator:
      case ElementKind::Oscilloscope: {
        const std::string w = el(i) + "_in1";
        ports.push_back("  output wire " + w + "," + comment(e.Name));
        portNames.push_back(w);
        body << "  assign " << w << " = " << read(i, 0) << ";\n";
        bench << "  wire " << w << ";" << comment(e.Name) << "\n";
        break;
      }
      case ElementKind::Generator: {
        // A period below one unit cannot be said in whole units: it is written as one.
        const int high = std::max(1, e.TimeHL), low = std::max(1, e.TimeLH);
        decl << "  reg " << el(i) << "_out1 = 1'b0;" << comment(e.Name) << "\n  wire " << el(i)
             << "_out2 = ~" << el(i) << "_out1;" << comment(e.Name) << "\n";
        // The clock goes high first: TimeHL 30 and TimeLH 20 give 30 units high, then 20 low, and
        // so on. A forever loop without any delay would keep simulation time from moving on.
        body << "  initial forever begin\n    " << el(i) << "_out1 = 1'b1;\n    #" << high << ";\n    "
             << el(i) << "_out1 = 1'b0;\n    #" << low << ";\n  end\n";
        break;
      }
      case ElementKind::Chip: {
        std::vector<std::string> inputs;
        // Inputs are gathered in pin order, so the k-th input pin answers to digit k of the
        // function even when output pins lie between.
        for (int p = 0; p < static_cast<int>(e.Pins.size()); ++p) {
          if (isInput(e, p)) inputs.push_back(read(i, p));
        }
        const std::string fs =
            e.Script && !e.Script->empty() ? functionString(e.Script->front()) : std::string();
        const ParsedFunction f = parseFunction(fs);
        // The step never lets a change due before it take effect; Verilog has no such delay.
        const std::string delay = "#(" + std::to_string(std::max(0, e.TimeLH)) + ", " +
                                  std::to_string(std::max(0, e.TimeHL)) + ")";
        const char* gate = f.ok ? primitiveFor(f.table, static_cast<int>(inputs.size())) : nullptr;
        for (int p = 0; p < static_cast<int>(e.Pins.size()); ++p) {
          if (isInput(e, p)) continue;
          const std::string w = verilogWire(s, i, p);
          decl << "  wire " << w << ";" << comment(e.Name) << "\n";
          // Each output pin gets a statement of its own for the same function. The pin index keeps
          // gate names apart: g4_2 and g4_3 for pins 2 and 3 of element 4.
          if (gate) {
            body << "  " << gate << " " << delay << " g" << i << "_" << p << "(" << w;
            for (const std::string& in : inputs) body << ", " << in;
            body << ");\n";
          } else {
            body << "  assign " << delay << " " << w << " = "
                 << (f.ok ? expression(fs, inputs) : std::string("1'b1")) << ";\n";
          }
        }
        break;
      }
      case ElementKind::None:
        break;
    }
  }

  std::ostringstream v;
  v << "// Written by Korvex 0.99: structural netlist, one time unit is 1 ns.\n"
    << "`timescale 1ns/1ns\n\n";
  if (ports.empty()) {
    v << "module " << name << ";\n";
  } else {
    v << "module " << name << "(\n";
    for (std::size_t k = 0; k < ports.size(); ++k) {
      std::string line = ports[k];
      // The first comma in the line is the one after the wire's name; a comma in the element's
      // name comes later, inside the comment, and stays.
      if (k + 1 == ports.size()) line.erase(line.find(','), 1);  // no comma after the last
      v << line << "\n";
    }
    v << ");\n";
  }
  v << decl.str() << body.str() << "endmodule\n\n";

  v << "module " << name << "_bench;\n" << bench.str();
  v << "  " << name << " dut(";
  // Ports are connected by name to bench signals of the same name, so the order of the list does
  // not matter.
  for (std::size_t k = 0; k < portNames.size(); ++k)
    v << (k ? ", " : "") << "." << portNames[k] << "(" << portNames[k] << ")";
  v << ");\n"
    << "  reg [8*1024-1:0] vcd;\n"
    << "  integer units;\n"
    << "  initial begin\n"
    << "    if (!$value$plusargs(\"units=%d\", units)) units = 1000;\n"
    << "    if ($value$plusargs(\"vcd=%s\", vcd)) begin\n"
    << "      $dumpfile(vcd);\n"
    << "      $dumpvars(0, dut);\n"
    << "    end\n"
    << "    #(units) $finish;\n"
    << "  end\n"
    << "endmodule\n";
  return v.str();
}

}  // namespace korvex
