#pragma once

#include <string>

#include "model/schematic.h"

namespace korvex {

// The schematic as a Verilog module for Icarus Verilog: the same gates with the same rise and
// fall delays, generators as clocks with their phases; `tail` goes in before endmodule.
std::string verilogNetlist(const Schematic& s, const std::string& tail);

// The Verilog signal of a chip element's first output.
std::string verilogOutputOf(const Schematic& s, int element);

}  // namespace korvex
