#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/schematic.h"
#include "sim/subcircuit.h"

namespace korvex::testing {

// One level change of a signal, its time in nanoseconds.
struct Change {
  double at;
  bool level;
};
using Wave = std::vector<Change>;

struct VcdVar {
  std::string name;   // as declared, without its scope
  Wave wave;          // from low: x and z count as low, repeats of a level are dropped
  std::string scope;  // the scopes it is in, outermost first, joined by dots
};

// The one-bit variables of a dump in the order they are declared.
std::vector<VcdVar> readVcd(const std::string& text);
const VcdVar* findVar(const std::vector<VcdVar>& vars, const std::string& name);
const VcdVar* findVar(const std::vector<VcdVar>& vars, const std::string& name,
                      const std::string& scope);

// Empty when both waves agree between `from` and `until`: the same level at `from` and each
// change of one matched by a change to the same level in the other within `slack`, where both
// are inside the span; else the first difference.
std::string compareWaves(const Wave& a, const Wave& b, double slack, double from, double until);
bool levelAt(const Wave& w, double t);

// Where the step and Verilog's inertial delay may part: the first time some chip's function of
// its inputs (read from `nets`, Korvex's dump of NetList in order) takes a level at or after
// `from` and holds it for less than the chip's slower delay and two units; infinity when it
// never does.
double firstShortPulse(const Schematic& s, const std::vector<VcdVar>& nets, double from);

// Sets every chip output (Value and NextValue) to what its function gives on the levels the
// run starts with (generators high, switches as they are), as long as that settles, so that
// the run has no start-up pulses; returns whether it settled.
bool presetSteadyLevels(Schematic& s);

// The circuit the step runs for the schematic, every placed subcircuit replaced by its gates,
// as a schematic of its own: elements numbered as the flat circuit numbers them, its nets
// without the empty ones.
std::unique_ptr<Schematic> flatCopy(const FlatCircuit& flat);

// The longest delay of any chip.
int longestDelay(const Schematic& s);

// The Verilog wire that drives net n (its last output member), empty for a net without one.
std::string driverWire(const Schematic& s, int net);

// Runs the command through the shell; its exit code.
int shell(const std::string& command);
bool icarusInstalled();

}  // namespace korvex::testing
