`timescale 1ns/1ns
module top;
  reg g1;
  wire g1b = ~g1;
  wire s3_2;
  wire s4_1;
  wire s5_2;
  wire s6_3;
  wire s7_3;
  initial begin g1 = 1'b1; forever begin #5 g1 = 1'b0; #3 g1 = 1'b1; end end
  nand #(11,7) u3 (s3_2, g1, g1b);
  not #(9,8) u4 (s4_1, g1);
  xor #(14,12) u5 (s5_2, s3_2, s4_1);
  assign #(20,18) s6_3 = (s3_2&s2_0)|~s5_2;
  assign #(6,5) s7_3 = ~s4_1|~s5_2;
  initial #100 $finish;
endmodule
