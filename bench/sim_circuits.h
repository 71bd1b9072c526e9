#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/schematic.h"
#include "sim/simulation.h"

namespace korvex::bench {

// The benchmark circuits, built in code with fixed seeds; the Icarus comparison exports the
// same schematics as Verilog.
struct Circuit {
  std::string name;
  std::string what;
  // Units after which the start-up transients have died out.
  std::int64_t warmUp = 0;
  // Time units before which every gate has settled, for comparing levels; empty when the
  // levels may be compared at any time after warmUp.
  std::vector<std::int64_t> settled;
};

// 150 rings of a NAND and four inverters, started together by one generator after 200
// units; about 2 % of the gates switch per unit.
Circuit buildRings(Schematic& s);
Circuit buildRingsOf(Schematic& s, int rings);
// A 16-bit ripple-carry adder of nine-NAND full adders fed by 17 slow generators.
Circuit buildAdder16(Schematic& s);
// 110 nine-NAND full adders wired at random, fed by 5 slow generators.
Circuit buildAdderMesh(Schematic& s);
Circuit buildAdderMeshOf(Schematic& s, int adders, int generators);
// 31 chains of 28 inverters, each fed by its own slow generator.
Circuit buildInverterChains(Schematic& s);
// 16 chains of 32 exclusive-OR gates, each gate mixing in one of 8 generators.
Circuit buildXorChains(Schematic& s);

Circuit buildByName(Schematic& s, const std::string& name);

// Runs `units` units and returns the net changes they made, as an observer counts them.
std::int64_t countNetChanges(Simulation& sim, std::int64_t units);
extern const char* const kCircuitNames[5];

}  // namespace korvex::bench
