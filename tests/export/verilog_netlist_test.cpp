#include "export/verilog_netlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "base/error.h"
#include "model/subcircuit.h"
#include "sim/sim_fixture.h"
#include "support/file_util.h"

namespace korvex {
namespace {

using namespace korvex::testing;

// Every way a gate is written (primitives of two and three inputs, an assign for any other
// function, a function that does not parse), a generator and its inverted output, a switch
// that is on, an unconnected input, an input listed by two nets, a net with two outputs, an
// indicator and an oscilloscope as outputs.
TEST(VerilogNetlist, WritesTheExpectedModuleAndBench) {
  Schematic s;
  const int gen = addGenerator(s, "Генератор1", 3, 5);
  const int sw = addSwitch(s, "Переключатель1");
  s.element(sw).State = true;
  const int nand = addChip(s, "D1.1", "11", "01", "Y=~1+~2", 11, 7);
  const int inv = addChip(s, "D2.1", "1", "01", "Y=~1", 9, 8);
  const int exor = addChip(s, "D3.1", "11", "01", "Y=1^2", 14, 12);
  const int other = addChip(s, "D4.1", "111", "01", "Y=(1&2)+~3", 20, 18);
  const int wide = addChip(s, "D5.1", "111", "001", "Y=~1+~2+~3", 6, 5);
  const int broken = addChip(s, "D6.1", "1", "01", "Y=1&", 4, 4);
  const int ind = addIndicator(s, "Индикатор1");
  const int osc = addScope(s, "Осциллограф1");
  addNet(s, {{gen, 0}, {nand, 0}, {inv, 0}});
  addNet(s, {{nand, 1}, {gen, 1}});
  addNet(s, {{nand, 2}, {exor, 0}, {other, 0}, {wide, 0}});
  addNet(s, {{inv, 1}, {exor, 1}, {wide, 0}});
  addNet(s, {{sw, 0}, {other, 1}});
  addNet(s, {{exor, 2}, {other, 2}, {wide, 1}, {broken, 0}});
  addNet(s, {{other, 3}, {ind, 0}, {broken, 1}});
  addNet(s, {{wide, 3}, {osc, 0}});

  EXPECT_EQ(verilogNetlist(s, "top", verilogRunControl()),
            slurp(std::filesystem::path(KORVEX_TEST_DATA) / "export" / "netlist.v"));
  EXPECT_EQ(verilogWire(s, nand, 2), "e3_out1");
  EXPECT_EQ(verilogWire(s, gen, 1), "e1_out2");
  EXPECT_EQ(verilogWire(s, nand, 0), "");
  EXPECT_EQ(verilogWire(s, ind, 0), "");
  EXPECT_EQ(verilogWire(s, 99, 0), "");
}

TEST(VerilogNetlist, ModuleNamesAreIdentifiersButNoKeywords) {
  const std::pair<const char*, const char*> cases[] = {
      {"half_adder", "half_adder"}, {"lab 3-b", "lab_3_b"}, {"3bits", "m_3bits"},
      {"module", "m_module"},       {"xor", "m_xor"},       {"Xor", "Xor"},
      {"счётчик", "schematic"},     {"", "schematic"},      {"ИЕ5_test", "m_____5_test"},
  };
  for (const auto& [stem, name] : cases) EXPECT_EQ(verilogModuleName(stem), name) << stem;
}

class MapCatalog : public SubcircuitCatalog {
 public:
  std::map<std::string, std::shared_ptr<const SubcircuitDef>> defs;
  std::shared_ptr<const SubcircuitDef> definitionOf(const std::string& name) override {
    if (name == "Сломанный") throw Refusal("схема не читается");
    const auto it = defs.find(name);
    return it == defs.end() ? nullptr : it->second;
  }
};

// A definition from a schematic's elements and nets; parts that are subcircuit chips take
// theirs from the catalog.
std::shared_ptr<const SubcircuitDef> define(const Schematic& s, const std::string& name,
                                            std::vector<int> inputs, std::vector<int> outputs,
                                            MapCatalog& catalog) {
  auto def = std::make_shared<SubcircuitDef>();
  def->name = name;
  for (int i = 1; i <= s.ElementCount; ++i) {
    const TElement& e = s.element(i);
    def->parts.push_back({e.Name, e.Pins, *e.Script, e.TimeLH, e.TimeHL, nullptr});
    if (const auto ref = subcircuitReference(*e.Script))
      def->parts.back().inside = catalog.definitionOf(*ref);
  }
  def->nets = s.NetList;
  def->inputs = std::move(inputs);
  def->outputs = std::move(outputs);
  catalog.defs[name] = def;
  return def;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// An inverter inside a pair, the pair's outputs in the other order than its indicators; the
// pair placed with an input too few and an output too many, and the inverter placed beside it.
// Two definitions whose names give the same identifier, one of them the top module's.
TEST(VerilogNetlist, EachSubcircuitIsOneModuleAndEachPlacedOneAnInstance) {
  MapCatalog catalog;
  {
    Schematic s;
    const int sw = addSwitch(s, "Переключатель1");
    const int inv = addChip(s, "D1.1", "1", "01", "Y=~1", 9, 8);
    const int ind = addIndicator(s, "Индикатор1");
    addNet(s, {{sw, 0}, {inv, 0}});
    addNet(s, {{inv, 1}, {ind, 0}});
    define(s, "Инверсия", {sw}, {ind}, catalog);
  }
  {
    Schematic s;
    const int a = addSwitch(s, "Переключатель1"), b = addSwitch(s, "Переключатель2");
    const int x = addChip(s, "D1", "1", "01", subcircuitScriptLine("Инверсия"), 0, 0);
    const int y = addChip(s, "D2", "1", "01", subcircuitScriptLine("Инверсия"), 0, 0);
    const int p = addIndicator(s, "Индикатор1"), q = addIndicator(s, "Индикатор2");
    addNet(s, {{a, 0}, {x, 0}});
    addNet(s, {{b, 0}, {y, 0}});
    addNet(s, {{x, 1}, {p, 0}});
    addNet(s, {{y, 1}, {q, 0}});
    define(s, "Пара", {a, b}, {q, p}, catalog);
  }
  {
    Schematic s;
    const int sw = addSwitch(s, "Переключатель1");
    const int ind = addIndicator(s, "Индикатор1");
    addNet(s, {{sw, 0}, {ind, 0}});
    define(s, "top", {sw}, {ind}, catalog);
    define(s, "tоp", {sw}, {ind}, catalog);  // a Cyrillic о
  }
  Schematic s;
  const int sw = addSwitch(s, "Переключатель1");
  const int pair = addChip(s, "D1", "1", "0111", subcircuitScriptLine("Пара"), 0, 0);
  const int inv = addChip(s, "D2", "1", "01", subcircuitScriptLine("Инверсия"), 0, 0);
  const int wire = addChip(s, "D3", "1", "01", subcircuitScriptLine("top"), 0, 0);
  const int other = addChip(s, "D4", "1", "01", subcircuitScriptLine("tоp"), 0, 0);
  const int lost = addChip(s, "D5", "1", "01", subcircuitScriptLine("Нет такой"), 3, 4);
  const int ind = addIndicator(s, "Индикатор1");
  addNet(s, {{sw, 0}, {pair, 0}, {wire, 0}, {other, 0}, {lost, 0}});
  addNet(s, {{pair, 1}, {inv, 0}});
  addNet(s, {{inv, 1}, {ind, 0}});

  const std::string v = verilogNetlist(s, "top", verilogRunControl(), &catalog);
  // Each definition once, nested ones before their users, all before the schematic's module.
  for (const char* m : {"module Inversiya(", "module Para(", "module top_2(", "module top_3("})
    EXPECT_EQ(count(v, m), 1U) << m << "\n" << v;
  EXPECT_LT(v.find("module Inversiya("), v.find("module Para(")) << v;
  EXPECT_LT(v.find("module Para("), v.find("module top(")) << v;
  EXPECT_NE(v.find("// Пара\nmodule Para(\n  input wire e1_out1,  // Переключатель1\n"
                   "  input wire e2_out1,  // Переключатель2\n"
                   "  output wire e6_in1,  // Индикатор2\n"
                   "  output wire e5_in1  // Индикатор1\n);\n"),
            std::string::npos)
      << v;
  EXPECT_NE(v.find("  not #(9, 8) g2_out1(e2_out1, e1_out1);"), std::string::npos) << v;
  EXPECT_NE(v.find("  Inversiya u3(.e1_out1(e1_out1), .e3_in1(e3_out1));  // D1\n"),
            std::string::npos)
      << v;
  // The pair's second input reads nothing; its third output is none of the pair's.
  EXPECT_NE(v.find("  Para u2(.e1_out1(e1_out1), .e2_out1(1'b0), .e6_in1(e2_out1), "
                   ".e5_in1(e2_out2));  // D1\n"),
            std::string::npos)
      << v;
  EXPECT_NE(v.find("  wire e2_out3 = 1'b0;  // D1\n"), std::string::npos) << v;
  EXPECT_NE(v.find("  Inversiya u3(.e1_out1(e2_out1), .e3_in1(e3_out1));  // D2\n"),
            std::string::npos)
      << v;
  EXPECT_NE(v.find("  top_2 u4("), std::string::npos) << v;
  EXPECT_NE(v.find("  top_3 u5("), std::string::npos) << v;
  // A definition the catalog does not know: a gate that wants high, as in a run.
  EXPECT_NE(v.find("  assign #(3, 4) e6_out1 = 1'b1;"), std::string::npos) << v;
  EXPECT_EQ(verilogNetlist(s, "top", verilogRunControl()).find("module Para("), std::string::npos);

  addChip(s, "D6", "1", "01", subcircuitScriptLine("Сломанный"), 0, 0);
  EXPECT_THROW(verilogNetlist(s, "top", verilogRunControl(), &catalog), Error);
}

}  // namespace
}  // namespace korvex
