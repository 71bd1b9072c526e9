#include "export/verilog_netlist.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sim/sim_fixture.h"
#include "support/file_util.h"

namespace korvex {
namespace {

using namespace korvex::testing;

// Every way a gate is written (the three primitives, an assign for any other function or
// input count), a generator and its inverted output, a switch, an unconnected input, an input
// listed by two nets and an element without outputs.
TEST(VerilogNetlist, WritesTheExpectedModule) {
  Schematic s;
  const int gen = addGenerator(s, "Генератор1", 3, 5);
  const int sw = addSwitch(s, "Переключатель1");
  const int nand = addChip(s, "D1.1", "11", "01", "Y=~1+~2", 11, 7);
  const int inv = addChip(s, "D2.1", "1", "01", "Y=~1", 9, 8);
  const int exor = addChip(s, "D3.1", "11", "01", "Y=1^2", 14, 12);
  const int other = addChip(s, "D4.1", "111", "01", "Y=(1&2)+~3", 20, 18);
  const int wide = addChip(s, "D5.1", "111", "01", "Y=~1+~2", 6, 5);
  const int ind = addIndicator(s, "Индикатор1");
  addNet(s, {{gen, 0}, {nand, 0}, {inv, 0}});
  addNet(s, {{nand, 1}, {gen, 1}});
  addNet(s, {{nand, 2}, {exor, 0}, {other, 0}, {wide, 0}});
  addNet(s, {{inv, 1}, {exor, 1}, {wide, 0}});
  addNet(s, {{sw, 0}, {other, 1}});
  addNet(s, {{exor, 2}, {other, 2}, {wide, 1}});
  addNet(s, {{other, 3}, {ind, 0}});

  EXPECT_EQ(verilogNetlist(s, "  initial #100 $finish;\n"),
            slurp(std::filesystem::path(KORVEX_TEST_DATA) / "export" / "netlist.v"));
  EXPECT_EQ(verilogOutputOf(s, nand), "s3_2");
  EXPECT_EQ(verilogOutputOf(s, other), "s6_3");
  EXPECT_EQ(verilogOutputOf(s, ind), "1'b0");
}

}  // namespace
}  // namespace korvex
