// Structural netlist written by Korvex 0.99; one time unit is 1 ns.
`timescale 1ns/1ns

module top(
  input wire e2_out1,  // Переключатель1
  output wire e9_in1,  // Индикатор1
  output wire e10_in1  // Осциллограф1
);
  reg e1_out1 = 1'b0;  // Генератор1
  wire e1_out2 = ~e1_out1;  // Генератор1
  wire e3_out1;  // D1.1
  wire e4_out1;  // D2.1
  wire e5_out1;  // D3.1
  wire e6_out1;  // D4.1
  wire e7_out1;  // D5.1
  wire e8_out1;  // D6.1
  initial forever begin
    e1_out1 = 1'b1;
    #5;
    e1_out1 = 1'b0;
    #3;
  end
  nand #(11, 7) g3_out1(e3_out1, e1_out1, e1_out2);
  not #(9, 8) g4_out1(e4_out1, e1_out1);
  xor #(14, 12) g5_out1(e5_out1, e3_out1, e4_out1);
  assign #(20, 18) e6_out1 = (e3_out1 & e2_out1) | ~e5_out1;
  nand #(6, 5) g7_out1(e7_out1, e4_out1, e5_out1, 1'b0);
  assign #(4, 4) e8_out1 = 1'b1;
  assign e9_in1 = e8_out1;
  assign e10_in1 = e7_out1;
endmodule

module top_bench;
  parameter e2_level = 1'b1;  // Переключатель1
  reg e2_out1 = e2_level;
  wire e9_in1;  // Индикатор1
  wire e10_in1;  // Осциллограф1
  top dut(.e2_out1(e2_out1), .e9_in1(e9_in1), .e10_in1(e10_in1));
  reg [8*1024-1:0] vcd;
  integer units;
  initial begin
    if (!$value$plusargs("units=%d", units)) units = 1000;
    if ($value$plusargs("vcd=%s", vcd)) begin
      $dumpfile(vcd);
      $dumpvars(0, dut);
    end
    #(units) $finish;
  end
endmodule
