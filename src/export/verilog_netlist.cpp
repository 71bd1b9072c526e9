#include "export/verilog_netlist.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "sim/logic.h"

namespace korvex {
namespace {

std::string el(int e) { return "e" + std::to_string(e); }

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

std::string joined(int n, const char* before, const char* between) {
  std::string out;
  for (int k = 1; k <= n; ++k)
    out += (k > 1 ? between : "") + std::string(before) + std::to_string(k);
  return out;
}

// The primitive that says the same function of n inputs, if one does.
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
  if (t == compileFunction(joined(n, "", "^"))) return "xor";
  return nullptr;
}

// Verilog's operators bind as the notation's: ~ before & before ^ before |.
std::string expression(const std::string& fs, const std::vector<std::string>& inputs) {
  std::string out;
  for (char c : fs) {
    if (c >= '1' && c <= '8') {
      const auto n = static_cast<std::size_t>(c - '1');
      out += n < inputs.size() ? inputs[n] : "1'b0";
    } else if (c == '+') {
      out += " | ";
    } else if (c == '&' || c == '^') {
      out += std::string(" ") + c + " ";
    } else {
      out += c;
    }
  }
  return out;
}

// What each input pin reads: the last output member of the last net that lists it, as the
// step delivers it; an input on no net, or on a net with no output, stays low.
std::map<std::pair<int, int>, std::string> inputSources(const Schematic& s) {
  std::map<std::pair<int, int>, std::string> reads;
  for (const TConns& net : s.NetList) {
    std::string driver = "1'b0";
    for (const TConn& m : net) {
      if (!s.validElement(m.Element)) continue;
      const std::string w = verilogWire(s, m.Element, m.Pin);
      if (!w.empty()) driver = w;
    }
    for (const TConn& m : net) {
      if (s.validElement(m.Element) && isInput(s.element(m.Element), m.Pin))
        reads[{m.Element, m.Pin}] = driver;
    }
  }
  return reads;
}

struct Port {
  std::string direction;  // "input" or "output"
  std::string wire;
  std::string name;  // the element's
};

// One schematic as one module. A chip whose element is a schematic of its own will become an
// instance of that schematic's module, written before this one with this same function.
std::vector<Port> writeModule(const Schematic& s, const std::string& name, std::ostream& v) {
  const auto reads = inputSources(s);
  const auto read = [&](int e, int pin) {
    const auto r = reads.find({e, pin});
    return r == reads.end() ? std::string("1'b0") : r->second;
  };
  std::vector<Port> ports;
  std::ostringstream decl, body;
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    switch (e.kind()) {
      case ElementKind::Switch:
        ports.push_back({"input", el(i) + "_out1", e.Name});
        break;
      case ElementKind::Indicator:
      case ElementKind::Oscilloscope:
        ports.push_back({"output", el(i) + "_in1", e.Name});
        body << "  assign " << el(i) << "_in1 = " << read(i, 0) << ";\n";
        break;
      case ElementKind::Generator: {
        const int high = std::max(1, e.TimeHL), low = std::max(1, e.TimeLH);
        decl << "  reg " << el(i) << "_out1 = 1'b0;" << comment(e.Name) << "\n  wire " << el(i)
             << "_out2 = ~" << el(i) << "_out1;" << comment(e.Name) << "\n";
        body << "  initial forever begin\n    " << el(i) << "_out1 = 1'b1;\n    #" << high
             << ";\n    " << el(i) << "_out1 = 1'b0;\n    #" << low << ";\n  end\n";
        break;
      }
      case ElementKind::Chip: {
        std::vector<std::string> inputs;
        for (int p = 0; p < static_cast<int>(e.Pins.size()); ++p) {
          if (isInput(e, p)) inputs.push_back(read(i, p));
        }
        const std::string fs =
            e.Script && !e.Script->empty() ? functionString(e.Script->front()) : std::string();
        const ParsedFunction f = parseFunction(fs);
        const std::string delay = "#(" + std::to_string(std::max(0, e.TimeLH)) + ", " +
                                  std::to_string(std::max(0, e.TimeHL)) + ")";
        const char* gate = f.ok ? primitiveFor(f.table, static_cast<int>(inputs.size())) : nullptr;
        for (int p = 0; p < static_cast<int>(e.Pins.size()); ++p) {
          if (isInput(e, p)) continue;
          const std::string w = verilogWire(s, i, p);
          decl << "  wire " << w << ";" << comment(e.Name) << "\n";
          if (gate) {
            body << "  " << gate << " " << delay << " g" << w.substr(1) << "(" << w;
            for (const std::string& in : inputs) body << ", " << in;
            body << ");\n";
          } else {
            // A function the notation cannot read makes the output high, as in the step.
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
  v << "module " << name;
  if (!ports.empty()) {
    v << "(\n";
    for (std::size_t k = 0; k < ports.size(); ++k) {
      v << "  " << ports[k].direction << " wire " << ports[k].wire
        << (k + 1 < ports.size() ? "," : "") << comment(ports[k].name) << "\n";
    }
    v << ")";
  }
  v << ";\n" << decl.str() << body.str() << "endmodule\n";
  return ports;
}

constexpr std::string_view kKeywords[] = {
    "always",
    "and",
    "assign",
    "automatic",
    "begin",
    "buf",
    "bufif0",
    "bufif1",
    "case",
    "casex",
    "casez",
    "cell",
    "cmos",
    "config",
    "deassign",
    "default",
    "defparam",
    "design",
    "disable",
    "edge",
    "else",
    "end",
    "endcase",
    "endconfig",
    "endfunction",
    "endgenerate",
    "endmodule",
    "endprimitive",
    "endspecify",
    "endtable",
    "endtask",
    "event",
    "for",
    "force",
    "forever",
    "fork",
    "function",
    "generate",
    "genvar",
    "highz0",
    "highz1",
    "if",
    "ifnone",
    "incdir",
    "include",
    "initial",
    "inout",
    "input",
    "instance",
    "integer",
    "join",
    "large",
    "liblist",
    "library",
    "localparam",
    "macromodule",
    "medium",
    "module",
    "nand",
    "negedge",
    "nmos",
    "nor",
    "noshowcancelled",
    "not",
    "notif0",
    "notif1",
    "or",
    "output",
    "parameter",
    "pmos",
    "posedge",
    "primitive",
    "pull0",
    "pull1",
    "pulldown",
    "pullup",
    "pulsestyle_ondetect",
    "pulsestyle_onevent",
    "rcmos",
    "real",
    "realtime",
    "reg",
    "release",
    "repeat",
    "rnmos",
    "rpmos",
    "rtran",
    "rtranif0",
    "rtranif1",
    "scalared",
    "showcancelled",
    "signed",
    "small",
    "specify",
    "specparam",
    "strong0",
    "strong1",
    "supply0",
    "supply1",
    "table",
    "task",
    "time",
    "tran",
    "tranif0",
    "tranif1",
    "tri",
    "tri0",
    "tri1",
    "triand",
    "trior",
    "trireg",
    "unsigned",
    "use",
    "uwire",
    "vectored",
    "wait",
    "wand",
    "weak0",
    "weak1",
    "while",
    "wire",
    "wor",
    "xnor",
    "xor",
};

}  // namespace

std::string verilogWire(const Schematic& s, int element, int pin) {
  if (!s.validElement(element)) return {};
  const TElement& e = s.element(element);
  if (pin < 0 || pin >= static_cast<int>(e.Pins.size()) || isInput(e, pin)) return {};
  int k = 0;
  for (int p = 0; p <= pin; ++p) k += isInput(e, p) ? 0 : 1;
  return el(element) + "_out" + std::to_string(k);
}

std::string verilogModuleName(const std::string& stem) {
  std::string out;
  for (char c : stem) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += ok ? c : '_';
  }
  if (out.find_first_not_of('_') == std::string::npos) return "schematic";
  const bool letter = (out[0] >= 'a' && out[0] <= 'z') || (out[0] >= 'A' && out[0] <= 'Z');
  const bool keyword =
      std::find(std::begin(kKeywords), std::end(kKeywords), out) != std::end(kKeywords);
  return letter && !keyword ? out : "m_" + out;
}

std::string verilogRunControl() {
  return "  reg [8*1024-1:0] vcd;\n"
         "  integer units;\n"
         "  initial begin\n"
         "    if (!$value$plusargs(\"units=%d\", units)) units = 1000;\n"
         "    if ($value$plusargs(\"vcd=%s\", vcd)) begin\n"
         "      $dumpfile(vcd);\n"
         "      $dumpvars(0, dut);\n"
         "    end\n"
         "    #(units) $finish;\n"
         "  end\n";
}

std::string verilogNetlist(const Schematic& s, const std::string& name, const std::string& body) {
  std::ostringstream v;
  v << "// Structural netlist written by Korvex 0.99; one time unit is 1 ns.\n"
    << "`timescale 1ns/1ns\n\n";
  const std::vector<Port> ports = writeModule(s, name, v);

  v << "\nmodule " << name << "_bench;\n";
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    if (e.kind() != ElementKind::Switch) continue;
    v << "  parameter " << el(i) << "_level = 1'b" << (e.State ? 1 : 0) << ";" << comment(e.Name)
      << "\n  reg " << el(i) << "_out1 = " << el(i) << "_level;\n";
  }
  for (const Port& p : ports) {
    if (p.direction == "output") v << "  wire " << p.wire << ";" << comment(p.name) << "\n";
  }
  v << "  " << name << " dut(";
  for (std::size_t k = 0; k < ports.size(); ++k)
    v << (k ? ", " : "") << "." << ports[k].wire << "(" << ports[k].wire << ")";
  v << ");\n" << body << "endmodule\n";
  return v.str();
}

}  // namespace korvex
