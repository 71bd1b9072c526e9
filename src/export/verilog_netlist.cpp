#include "export/verilog_netlist.h"

#include <map>
#include <sstream>
#include <vector>

#include "sim/logic.h"

namespace korvex {
namespace {

int key(int element, int pin) { return element * 64 + pin; }

}  // namespace

std::string verilogOutputOf(const Schematic& s, int e) {
  const TElement& el = s.element(e);
  for (std::size_t k = 0; k < el.Pins.size(); ++k) {
    if (el.Pins[k].DX != 0) return "s" + std::to_string(e) + "_" + std::to_string(k);
  }
  return "1'b0";
}

namespace {

// The expression of a function string over the named inputs, with Verilog's precedence,
// which is the notation's: ~ before & before ^ before |.
std::string expression(const std::string& fs, const std::vector<std::string>& inputs) {
  std::string out;
  for (char c : fs) {
    if (c >= '1' && c <= '8') {
      const auto n = static_cast<std::size_t>(c - '1');
      out += n < inputs.size() ? inputs[n] : "1'b0";
    } else {
      out += c == '+' ? '|' : c;
    }
  }
  return out;
}

}  // namespace

std::string verilogNetlist(const Schematic& s, const std::string& tail) {
  std::ostringstream v;
  // The signal each input reads: the driver of the last net that lists it.
  std::map<int, std::string> reads;
  for (const TConns& net : s.NetList) {
    std::string driver = "1'b0";
    for (const TConn& m : net) {
      const TElement& e = s.element(m.Element);
      const TPin& p = e.Pins[static_cast<std::size_t>(m.Pin)];
      if (p.DX == 0) continue;
      if (e.kind() == ElementKind::Generator) {
        driver = "g" + std::to_string(m.Element) + (m.Pin == 0 ? "" : "b");
      } else {
        driver = "s" + std::to_string(m.Element) + "_" + std::to_string(m.Pin);
      }
    }
    for (const TConn& m : net) {
      if (s.element(m.Element).Pins[static_cast<std::size_t>(m.Pin)].DX == 0)
        reads[key(m.Element, m.Pin)] = driver;
    }
  }
  v << "`timescale 1ns/1ns\nmodule top;\n";
  std::ostringstream body;
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    if (e.kind() == ElementKind::Generator) {
      const std::string g = "g" + std::to_string(i);
      v << "  reg " << g << ";\n  wire " << g << "b = ~" << g << ";\n";
      body << "  initial begin " << g << " = 1'b1; forever begin #" << e.TimeHL << " " << g
           << " = 1'b0; #" << e.TimeLH << " " << g << " = 1'b1; end end\n";
      continue;
    }
    if (e.kind() != ElementKind::Chip) continue;
    std::vector<std::string> inputs;
    for (std::size_t k = 0; k < e.Pins.size(); ++k) {
      if (e.Pins[k].DX != 0) continue;
      const auto r = reads.find(key(i, static_cast<int>(k)));
      inputs.push_back(r == reads.end() ? "1'b0" : r->second);
    }
    const std::string out = verilogOutputOf(s, i);
    v << "  wire " << out << ";\n";
    const std::string fs = functionString(e.Script->front());
    const TruthTable t = compileFunction(fs);
    const std::string delay =
        "#(" + std::to_string(e.TimeLH) + "," + std::to_string(e.TimeHL) + ")";
    const std::string name = " u" + std::to_string(i) + " (" + out;
    if (t == compileFunction("~1+~2") && inputs.size() == 2) {
      body << "  nand " << delay << name << ", " << inputs[0] << ", " << inputs[1] << ");\n";
    } else if (t == compileFunction("~1") && inputs.size() == 1) {
      body << "  not " << delay << name << ", " << inputs[0] << ");\n";
    } else if (t == compileFunction("1^2") && inputs.size() == 2) {
      body << "  xor " << delay << name << ", " << inputs[0] << ", " << inputs[1] << ");\n";
    } else {
      body << "  assign " << delay << " " << out << " = " << expression(fs, inputs) << ";\n";
    }
  }
  v << body.str() << tail << "endmodule\n";
  return v.str();
}

}  // namespace korvex
