#pragma once

#include <string>

#include "model/schematic.h"
#include "model/subcircuit.h"

namespace korvex {

// The schematic as structural Verilog that Icarus Verilog runs as it is, one time unit being
// 1 ns (`timescale 1ns/1ns):
//
// - module `name`: switches are its inputs and indicators and oscilloscopes its outputs
//   (e<N>_in1), generators are clock processes with their high and low periods, and every chip
//   element is a gate primitive or a continuous assignment with its own #(rise, fall) delays.
//   Each element output's wire is e<N>_out<k> (N the element's number, k the output's number
//   among its outputs) with the element's name in a comment beside it.
// - module `name`_bench around it as `dut`: each switch's level a parameter e<N>_level (its
//   present position), then `body` before its endmodule.
//
// Where the step and Verilog part: a change due before the step that schedules it never
// happens in the step (zero and negative delays), Verilog makes it; a generator period below
// one unit is written as one unit; the step keeps a pending change that Verilog's inertial
// delay cancels, so a gate whose function pulses for less than its delay may lag.
//
// With a catalog, each subcircuit definition the schematic uses, nested ones too, is a module
// of its own written once (its name the definition's element name in Latin letters, its inputs
// its switches and its outputs its indicators in pin order, each port named as the wire inside
// it), and each placed subcircuit element an instance u<N> of it; without one, or for a chip
// the catalog does not know, such an element is a gate whose output is high, as in a run
// without one. Throws Error when the catalog refuses a definition.
std::string verilogNetlist(const Schematic& s, const std::string& name, const std::string& body,
                           SubcircuitCatalog* catalog = nullptr);

// The bench's body that `korvex-cli verilog` writes: runs +units=N units (1000 without it) and
// dumps every wire of `dut` to +vcd=FILE when given.
std::string verilogRunControl();

// A module name from a file name: its letters, digits and underscores when it starts with a
// Latin letter and is no Verilog keyword, else the same after "m_" ("schematic" when nothing
// is left).
std::string verilogModuleName(const std::string& fileStem);

// The wire of output pin `pin` of element `element` ("e3_out1"), which the bench reads as
// dut.e3_out1; empty for an input or a pin that is not there.
std::string verilogWire(const Schematic& s, int element, int pin);

}  // namespace korvex
