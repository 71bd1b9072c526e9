#pragma once

#include <string>

#include "model/schematic.h"

namespace korvex {

// The schematic as a structural Verilog module that Icarus Verilog runs as it is:
//
// - module `name`: switches are its inputs, indicators and oscilloscopes its outputs
//   (e<N>_in1); generators are clock processes with their high and low periods; every chip
//   element is a gate or a continuous assignment with its own #(rise, fall) delays. Each
//   element output's wire is e<N>_out<k> (N the element's number, k its output's number) with
//   the element's name in a comment beside it. One time unit is 1 ns.
// - module `name`_bench around it: each switch's level as a parameter (e<N>_level, the
//   switch's present position), run for +units=N units (1000 without it), the module's
//   wires dumped to +vcd=FILE when given.
//
// The netlist is flat: a chip is written as its elements.
std::string verilogModule(const Schematic& s, const std::string& name);

// A module name from a file name: its letters, digits and underscores if it starts with a
// Latin letter, else "schematic".
std::string verilogModuleName(const std::string& fileStem);

// The wire of output pin `pin` of element `element`: "e3_out1"; empty for an input or a pin
// that is not there.
std::string verilogWire(const Schematic& s, int element, int pin);

}  // namespace korvex
