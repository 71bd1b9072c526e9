/*
 * Writes a schematic as a Verilog netlist in which a subcircuit becomes a module of its own,
 * instantiated where it is used, with a bench around the top module. verilogNetlist has
 * writeModule write the top; for a subcircuit element writeModule asks Definitions for a module
 * name, and Definitions writes a definition it has not met by calling writeModule again, so the
 * two recurse through nested definitions. Definitions holds the shared state: the names given out
 * and the text of finished modules. That text is complete only once the top module has been
 * written.
 */
#include "export/verilog_netlist.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "model/subcircuit.h"
#include "sim/logic.h"

namespace korvex {
namespace {

std::string el(int e) { return "e" + std::to_string(e); }

// True only for a pin that exists and has a DX of 0. An index out of range gives false as an
// output does, so callers that need an output check the range themselves.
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

// Builds the function string of a gate with n inputs: joined(3, "", "&") is "1&2&3", joined(2,
// "~", "+") is "~1+~2".
std::string joined(int n, const char* before, const char* between) {
  std::string out;
  for (int k = 1; k <= n; ++k)
    out += (k > 1 ? between : "") + std::string(before) + std::to_string(k);
  return out;
}

// The primitive that says the same function of n inputs, if one does.
const char* primitiveFor(const TruthTable& t, int n) {
  // The notation names inputs by the digits 1 to 8, so an element with no inputs or with more than
  // eight is left to the expression form.
  if (n < 1 || n > 8) return nullptr;
  if (n == 1) {
    if (t == compileFunction("~1")) return "not";
    if (t == compileFunction("1")) return "buf";
    return nullptr;
  }
  // By De Morgan's rule an "or" of inverted inputs is nand, and below an "and" of inverted inputs
  // is nor. Tables are compared, so another spelling of the same function finds the same gate.
  if (t == compileFunction(joined(n, "~", "+"))) return "nand";
  if (t == compileFunction(joined(n, "", "&"))) return "and";
  if (t == compileFunction(joined(n, "", "+"))) return "or";
  if (t == compileFunction(joined(n, "~", "&"))) return "nor";
  // With more than two inputs this is odd parity, as a Verilog xor gate has it: "1^2^3" is high
  // when one or all three inputs are high.
  if (t == compileFunction(joined(n, "", "^"))) return "xor";
  return nullptr;
}

// Verilog's operators bind as the notation's: ~ before & before ^ before |.
std::string expression(const std::string& fs, const std::vector<std::string>& inputs) {
  std::string out;
  for (char c : fs) {
    if (c >= '1' && c <= '8') {
      const auto n = static_cast<std::size_t>(c - '1');
      // A digit beyond the inputs the element has reads low, so "1+3" on two inputs becomes the
      // first input or'ed with 1'b0.
      out += n < inputs.size() ? inputs[n] : "1'b0";
    } else if (c == '+') {
      out += " | ";
    } else if (c == '&' || c == '^') {
      out += std::string(" ") + c + " ";
    } else {
      // Other characters, such as ~, go through as they are.
      out += c;
    }
  }
  return out;
}

using Insides = std::vector<std::shared_ptr<const SubcircuitDef>>;  // by element

// The output pins of element i by their number among its outputs, from 1.
int outputNumber(const TElement& e, int pin) {
  // With pins in, out, out, pin 2 gives 2. The result means something only for an output pin, as
  // an input would get the number of the output before it.
  int k = 0;
  for (int p = 0; p <= pin; ++p) k += isInput(e, p) ? 0 : 1;
  return k;
}

// What each input pin reads: the last output member of the last net that lists it, as the
// step delivers it; an input on no net, or on a net with no output, stays low. The gates of a
// subcircuit come after the schematic's own elements in the step's nets, so a subcircuit's
// output drives a net before any other output on it does.
std::map<std::pair<int, int>, std::string> inputSources(const Schematic& s, const Insides& in) {
  std::map<std::pair<int, int>, std::string> reads;
  for (const TConns& net : s.NetList) {
    // Two candidates are kept per net: the last output of an ordinary element and the last output
    // of a subcircuit.
    std::string plain = "1'b0", inner;
    for (const TConn& m : net) {
      if (!s.validElement(m.Element)) continue;
      const std::string w = verilogWire(s, m.Element, m.Pin);
      if (w.empty()) continue;
      const SubcircuitDef* def = in[static_cast<std::size_t>(m.Element)].get();
      if (!def) {
        // Output pins beyond those the definition has are passed over, so they never take a net
        // from a real driver.
        plain = w;
      } else if (outputNumber(s.element(m.Element), m.Pin) <=
                 static_cast<int>(def->outputs.size())) {
        inner = w;
      }
    }
    // The subcircuit's output wins wherever it stands in the list: with e1 a subcircuit and e2 a
    // gate on one net, the inputs read e1_out1 though e2 comes later.
    const std::string& driver = inner.empty() ? plain : inner;
    // Inputs are filled in after the whole net has been seen, since they may be listed before its
    // driver. An input on several nets ends with the driver of the last.
    for (const TConn& m : net) {
      if (s.validElement(m.Element) && isInput(s.element(m.Element), m.Pin))
        reads[{m.Element, m.Pin}] = driver;
    }
  }
  return reads;
}

// A port as writeModule declared it. The bench is built from these, so its signals carry the same
// names as the ports they connect to.
struct Port {
  std::string direction;  // "input" or "output"
  std::string wire;
  std::string name;  // the element's
};

// A definition's parts as a schematic of their own, numbered as in its nets.
std::unique_ptr<Schematic> schematicOf(const SubcircuitDef& def) {
  // Part q of the definition becomes element q + 1, the numbering that def.nets, def.inputs and
  // def.outputs rely on; the parts must therefore be appended in order. The size asked for is at
  // least one even when there are no parts.
  auto s =
      std::make_unique<Schematic>(static_cast<int>(std::max<std::size_t>(1, def.parts.size())));
  for (const SubcircuitPart& part : def.parts) {
    TElement& e = s->element(s->appendElement());
    e.Name = part.name;
    e.Pins = part.pins;
    *e.Script = part.script;
    e.TimeLH = part.timeLH;
    e.TimeHL = part.timeHL;
  }
  s->NetList = def.nets;
  return s;
}

// Each letter is a string and not a char because it takes more than one byte in UTF-8. The hard
// and soft signs map to nothing and are dropped.
const std::pair<const char*, const char*> kLatin[] = {
    {"а", "a"},  {"б", "b"},  {"в", "v"},  {"г", "g"},    {"д", "d"},  {"е", "e"},    {"ё", "yo"},
    {"ж", "zh"}, {"з", "z"},  {"и", "i"},  {"й", "y"},    {"к", "k"},  {"л", "l"},    {"м", "m"},
    {"н", "n"},  {"о", "o"},  {"п", "p"},  {"р", "r"},    {"с", "s"},  {"т", "t"},    {"у", "u"},
    {"ф", "f"},  {"х", "kh"}, {"ц", "ts"}, {"ч", "ch"},   {"ш", "sh"}, {"щ", "shch"}, {"ъ", ""},
    {"ы", "y"},  {"ь", ""},   {"э", "e"},  {"ю", "yu"},   {"я", "ya"}, {"А", "A"},    {"Б", "B"},
    {"В", "V"},  {"Г", "G"},  {"Д", "D"},  {"Е", "E"},    {"Ё", "Yo"}, {"Ж", "Zh"},   {"З", "Z"},
    {"И", "I"},  {"Й", "Y"},  {"К", "K"},  {"Л", "L"},    {"М", "M"},  {"Н", "N"},    {"О", "O"},
    {"П", "P"},  {"Р", "R"},  {"С", "S"},  {"Т", "T"},    {"У", "U"},  {"Ф", "F"},    {"Х", "Kh"},
    {"Ц", "Ts"}, {"Ч", "Ch"}, {"Ш", "Sh"}, {"Щ", "Shch"}, {"Ъ", ""},   {"Ы", "Y"},    {"Ь", ""},
    {"Э", "E"},  {"Ю", "Yu"}, {"Я", "Ya"},
};

// Russian letters in Latin ones, so that "D-триггер" reads as D_trigger.
std::string latin(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool done = false;
    for (const auto& [from, to] : kLatin) {
      const std::size_t n = std::char_traits<char>::length(from);
      // Compares the bytes at i with the whole letter; at the end of the text compare sees fewer
      // bytes, so a letter cut short does not match.
      if (text.compare(i, n, from) == 0) {
        out += to;
        i += n;
        done = true;
        break;
      }
    }
    // Anything not in the table is copied byte by byte, which also makes sure that i moves on in
    // every round.
    if (!done) out += text[i++];
  }
  return out;
}

// The subcircuit definitions a netlist uses, each written once as a module of its own, the
// ones it uses before it.
class Definitions {
 public:
  // The names in `taken` are never given to a definition; verilogNetlist passes those of the top
  // module and its bench.
  Definitions(SubcircuitCatalog* catalog, std::set<std::string> taken)
      : catalog_(catalog), taken_(std::move(taken)) {}

  // The definitions of the schematic's subcircuit elements; null for the others.
  Insides of(const Schematic& s) const {
    // Elements count from 1, so slot 0 stays unused and the vector has one place more than there
    // are elements. Without a catalog every slot is null and chips are written by their function
    // strings.
    Insides in(static_cast<std::size_t>(s.ElementCount) + 1);
    if (!catalog_) return in;
    for (int i = 1; i <= s.ElementCount; ++i) {
      const TElement& e = s.element(i);
      if (e.kind() != ElementKind::Chip || !e.Script) continue;
      if (const auto ref = subcircuitReference(*e.Script))
        in[static_cast<std::size_t>(i)] = catalog_->definitionOf(*ref);
    }
    return in;
  }

  // The module of `def`, written into text() when it is new.
  const std::string& moduleOf(const std::shared_ptr<const SubcircuitDef>& def);

  std::string text() const { return text_.str(); }

 private:
  SubcircuitCatalog* catalog_;
  // Module names in use, which is not the same as the keys of names_: two definitions with
  // different names can come down to one Verilog name, as "a-b" and "a b" both do.
  std::set<std::string> taken_;
  std::map<std::string, std::string> names_;  // by the definition's element name
  std::ostringstream text_;
};

// One schematic, or one definition's, as one module. A definition's module has its switches
// as inputs and its indicators as outputs in pin order, and leaves out any other switch (low,
// as nothing drives it in a run) and indicator.
std::vector<Port> writeModule(const Schematic& s, const std::string& name, const Insides& insides,
                              const SubcircuitDef* def, Definitions& defs, std::ostream& v) {
  // Must be worked out with the same `insides` that the element loop uses, since it decides which
  // output drives a shared net.
  const auto reads = inputSources(s, insides);
  const auto read = [&](int e, int pin) {
    const auto r = reads.find({e, pin});
    return r == reads.end() ? std::string("1'b0") : r->second;
  };
  // For the top module ports are listed in element order as the loop meets them; for a definition
  // they are added after the loop, in pin order.
  std::vector<Port> ports;
  std::ostringstream decl, body;
  const auto listed = [&](const std::vector<int>& ends, int i) {
    return std::find(ends.begin(), ends.end(), i) != ends.end();
  };
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    switch (e.kind()) {
      case ElementKind::Switch:
        if (!def) {
          ports.push_back({"input", el(i) + "_out1", e.Name});
        } else if (!listed(def->inputs, i)) {
          // The wire is still declared because an input inside may read it by this name.
          decl << "  wire " << el(i) << "_out1 = 1'b0;" << comment(e.Name) << "\n";
        }
        break;
      case ElementKind::Indicator:
      case ElementKind::Oscilloscope:
        if (def) break;
        ports.push_back({"output", el(i) + "_in1", e.Name});
        body << "  assign " << el(i) << "_in1 = " << read(i, 0) << ";\n";
        break;
      case ElementKind::Generator: {
        if (def) break;
        // TimeHL is the length of the high phase and TimeLH that of the low one. Both are at least
        // 1, as a forever loop with zero delays would hold simulation time still.
        const int high = std::max(1, e.TimeHL), low = std::max(1, e.TimeLH);
        decl << "  reg " << el(i) << "_out1 = 1'b0;" << comment(e.Name) << "\n  wire " << el(i)
             << "_out2 = ~" << el(i) << "_out1;" << comment(e.Name) << "\n";
        body << "  initial forever begin\n    " << el(i) << "_out1 = 1'b1;\n    #" << high
             << ";\n    " << el(i) << "_out1 = 1'b0;\n    #" << low << ";\n  end\n";
        break;
      }
      case ElementKind::Chip: {
        std::vector<std::string> inputs;
        // The k-th input pin lands in inputs[k - 1], whatever outputs lie between; the function's
        // digits and the subcircuit's inputs both count on this order.
        for (int p = 0; p < static_cast<int>(e.Pins.size()); ++p) {
          if (isInput(e, p)) inputs.push_back(read(i, p));
        }
        if (const auto& inside = insides[static_cast<std::size_t>(i)]) {
          // Input k of the element is the k-th switch inside, output k the k-th indicator.
          const std::string& module = defs.moduleOf(inside);
          std::vector<std::string> links;
          // Walks the definition's inputs, not the element's pins: with inside->inputs {2, 5} and
          // one input pin, e2_out1 gets that pin's source and e5_out1 is tied low.
          for (std::size_t k = 0; k < inside->inputs.size(); ++k) {
            links.push_back("." + el(inside->inputs[k]) + "_out1(" +
                            (k < inputs.size() ? inputs[k] : std::string("1'b0")) + ")");
          }
          for (int p = 0; p < static_cast<int>(e.Pins.size()); ++p) {
            if (isInput(e, p)) continue;
            const std::string w = verilogWire(s, i, p);
            const auto k = static_cast<std::size_t>(outputNumber(e, p));
            // An output pin with no counterpart inside still gets its wire, held low, so that the
            // name is declared. Such a pin adds no connection to the instance.
            decl << "  wire " << w << (k > inside->outputs.size() ? " = 1'b0" : "") << ";"
                 << comment(e.Name) << "\n";
            if (k <= inside->outputs.size())
              links.push_back("." + el(inside->outputs[k - 1]) + "_in1(" + w + ")");
          }
          body << "  " << module << " u" << i << "(";
          for (std::size_t k = 0; k < links.size(); ++k) body << (k ? ", " : "") << links[k];
          body << ");" << comment(e.Name) << "\n";
          // Leaves the switch, so an element with a subcircuit inside is not written a second time
          // as a gate.
          break;
        }
        const std::string fs =
            e.Script && !e.Script->empty() ? functionString(e.Script->front()) : std::string();
        const ParsedFunction f = parseFunction(fs);
        // Verilog takes the rise delay first, so TimeLH 10 and TimeHL 15 give "#(10, 15)". A
        // negative time is written as 0.
        const std::string delay = "#(" + std::to_string(std::max(0, e.TimeLH)) + ", " +
                                  std::to_string(std::max(0, e.TimeHL)) + ")";
        const char* gate = f.ok ? primitiveFor(f.table, static_cast<int>(inputs.size())) : nullptr;
        for (int p = 0; p < static_cast<int>(e.Pins.size()); ++p) {
          if (isInput(e, p)) continue;
          const std::string w = verilogWire(s, i, p);
          decl << "  wire " << w << ";" << comment(e.Name) << "\n";
          if (gate) {
            // The gate is named after its wire, e3_out1 giving g3_out1, so names stay unique when
            // an element has several outputs. Subcircuit instances begin with u and cannot clash
            // with them.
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
  // The order here is that of def->inputs and def->outputs, the same lists from which an instance
  // builds its connections; the element loop left these ports out for that reason.
  if (def) {
    for (int i : def->inputs) {
      if (s.validElement(i)) ports.push_back({"input", el(i) + "_out1", s.element(i).Name});
    }
    for (int i : def->outputs) {
      if (!s.validElement(i)) continue;
      ports.push_back({"output", el(i) + "_in1", s.element(i).Name});
      body << "  assign " << el(i) << "_in1 = " << read(i, 0) << ";\n";
    }
  }
  v << "module " << name;
  if (!ports.empty()) {
    v << "(\n";
    for (std::size_t k = 0; k < ports.size(); ++k) {
      // The comma goes before the comment, which runs to the end of the line and would swallow it.
      v << "  " << ports[k].direction << " wire " << ports[k].wire
        << (k + 1 < ports.size() ? "," : "") << comment(ports[k].name) << "\n";
    }
    v << ")";
  }
  // Declarations precede the statements because a statement may read the wire of an element with a
  // higher number.
  v << ";\n" << decl.str() << body.str() << "endmodule\n";
  return ports;
}

// Definitions are told apart by name alone, so a second one with the same name gets the module
// written for the first.
const std::string& Definitions::moduleOf(const std::shared_ptr<const SubcircuitDef>& def) {
  const auto known = names_.find(def->name);
  if (known != names_.end()) return known->second;
  std::string name = verilogModuleName(latin(def->name));
  // insert fails while the name is in use, so a second "D_trigger" becomes "D_trigger_2", the next
  // "D_trigger_3". The name that gets through is reserved by the same call.
  for (int n = 2; !taken_.insert(name).second; ++n) {
    name = verilogModuleName(latin(def->name)) + "_" + std::to_string(n);
  }
  // The reference stays good while nested definitions add their own names, as inserting into a
  // std::map does not move its entries.
  const std::string& saved = names_.emplace(def->name, name).first->second;
  const auto s = schematicOf(*def);
  Insides in(static_cast<std::size_t>(s->ElementCount) + 1);
  // Shifted by one to match schematicOf, where part q is element q + 1. Nested definitions come
  // from the parts themselves, so the catalog is not asked here.
  for (std::size_t q = 0; q < def->parts.size(); ++q) in[q + 1] = def->parts[q].inside;
  // A stream of its own is needed: writing this module can append nested ones to text_, and they
  // have to be complete before this one is added. substr(2) below drops the indent that comment()
  // puts first.
  std::ostringstream module;
  writeModule(*s, saved, in, def.get(), *this, module);
  text_ << comment(def->name).substr(2) << "\n" << module.str() << "\n";
  return saved;
}

// Reserved words of Verilog, which cannot serve as a module name. The search is linear, so the
// order is only for the reader; case counts, so "Wire" is allowed.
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

// The output number counts only outputs up to this pin: for pins in, in, out on element 3, pin 2
// gives "e3_out1". An empty result is how inputSources tells that a net member drives nothing.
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
  // Catches an empty stem as well as one with no usable character, so out[0] below always exists.
  if (out.find_first_not_of('_') == std::string::npos) return "schematic";
  const bool letter = (out[0] >= 'a' && out[0] <= 'z') || (out[0] >= 'A' && out[0] <= 'Z');
  const bool keyword =
      std::find(std::begin(kKeywords), std::end(kKeywords), out) != std::end(kKeywords);
  // The prefix mends both a bad first character and a reserved word: "4bit" becomes "m_4bit" and
  // "and" becomes "m_and".
  return letter && !keyword ? out : "m_" + out;
}

// Bench text that dumps the instance by the name dut, so it fits only a bench that calls it so, as
// verilogNetlist does. vcd has room for a file name of 1024 characters.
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

std::string verilogNetlist(const Schematic& s, const std::string& name, const std::string& body,
                           SubcircuitCatalog* catalog) {
  // Both names are reserved first, so a subcircuit called like the schematic gets a number added
  // instead of defining the module twice.
  Definitions defs(catalog, {name, name + "_bench"});
  std::ostringstream top;
  // Written to a stream of its own before defs.text() is read below, because this call is what
  // collects the definitions that must stand ahead of the top module.
  const std::vector<Port> ports = writeModule(s, name, defs.of(s), nullptr, defs, top);

  std::ostringstream v;
  v << "// Structural netlist written by Korvex 0.99; one time unit is 1 ns.\n"
    << "`timescale 1ns/1ns\n\n"
    << defs.text() << top.str();
  v << "\nmodule " << name << "_bench;\n";
  // Each switch is an input port of the top module, and the reg made here has that port's name.
  // Its starting level comes from a parameter, so it can be overridden for a run.
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    if (e.kind() != ElementKind::Switch) continue;
    v << "  parameter " << el(i) << "_level = 1'b" << (e.State ? 1 : 0) << ";" << comment(e.Name)
      << "\n  reg " << el(i) << "_out1 = " << el(i) << "_level;\n";
  }
  for (const Port& p : ports) {
    // Input ports are skipped, as the switches' regs above already declare those names.
    if (p.direction == "output") v << "  wire " << p.wire << ";" << comment(p.name) << "\n";
  }
  v << "  " << name << " dut(";
  for (std::size_t k = 0; k < ports.size(); ++k)
    v << (k ? ", " : "") << "." << ports[k].wire << "(" << ports[k].wire << ")";
  // `body` goes inside the bench module after the instance, so it can refer to dut and to the
  // signals declared above.
  v << ");\n" << body << "endmodule\n";
  return v.str();
}

}  // namespace korvex
