#include "export/verilog_netlist.h"

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace korvex
