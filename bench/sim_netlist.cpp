// Writes the benchmark circuits as Verilog netlists for Icarus Verilog, with the same gates,
// delays and generators, and Korvex's own levels at the times the comparison samples.
//
//   korvex_sim_netlist CIRCUIT DIR UNITS
//
// DIR/CIRCUIT_run.v     runs UNITS units after the start-up and stops (for timing)
// DIR/CIRCUIT_start.v   runs the start-up only (what the timing subtracts)
// DIR/CIRCUIT_sample.v  prints every gate's output at the sample times
// DIR/CIRCUIT_korvex.txt  the same lines from Korvex
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "export/verilog_netlist.h"
#include "sim/simulation.h"
#include "sim_circuits.h"

using namespace korvex;

namespace {

std::vector<std::int64_t> sampleTimes(const bench::Circuit& c) {
  std::vector<std::int64_t> times;
  if (c.settled.empty()) {
    const std::int64_t every = std::getenv("EVERY") ? 1 : 37;
    const std::int64_t from = std::getenv("FROM") ? std::atoll(std::getenv("FROM")) : c.warmUp;
    for (std::int64_t t = from; t < c.warmUp + 20000; t += every) times.push_back(t);
  } else {
    const std::size_t step = std::max<std::size_t>(1, c.settled.size() / 200);
    for (std::size_t k = 0; k < c.settled.size(); k += step) times.push_back(c.settled[k]);
  }
  return times;
}

// The bench's name of a chip element's first output.
std::string firstOutput(const Schematic& s, int e) {
  const TElement& el = s.element(e);
  for (std::size_t k = 0; k < el.Pins.size(); ++k) {
    if (el.Pins[k].DX != 0) return "dut." + verilogWire(s, e, static_cast<int>(k));
  }
  return "1'b0";
}

void write(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: korvex_sim_netlist CIRCUIT DIR UNITS\n");
    return 2;
  }
  const std::string name = argv[1], dir = argv[2];
  const std::int64_t units = std::stoll(argv[3]);
  auto s = std::make_unique<Schematic>();
  const bench::Circuit c = bench::buildByName(*s, name);

  std::vector<int> gates;
  for (int i = 1; i <= s->ElementCount; ++i) {
    if (s->element(i).kind() == ElementKind::Chip) gates.push_back(i);
  }
  const std::vector<std::int64_t> times = sampleTimes(c);

  write(
      dir + "/" + name + "_run.v",
      verilogNetlist(*s, "top", "  initial #" + std::to_string(c.warmUp + units) + " $finish;\n"));
  write(dir + "/" + name + "_start.v",
        verilogNetlist(*s, "top", "  initial #" + std::to_string(c.warmUp) + " $finish;\n"));
  std::string probe = "  wire [" + std::to_string(gates.size() - 1) + ":0] levels = {";
  for (std::size_t k = 0; k < gates.size(); ++k)
    probe += (k ? ", " : "") + firstOutput(*s, gates[k]);
  probe += "};\n  initial begin\n";
  std::int64_t at = 0;
  for (std::int64_t t : times) {
    probe += "    #" + std::to_string(t - at) + " $strobe(\"%0d %b\", $time, levels);\n";
    at = t;
  }
  probe += "    #1 $finish;\n  end\n";
  write(dir + "/" + name + "_sample.v", verilogNetlist(*s, "top", probe));

  // Korvex: the levels once every step of the sample's time unit has been made.
  Simulation sim{*s};
  sim.SimReset();
  std::string levels;
  for (std::int64_t t : times) {
    sim.runUnits(t + 1 - sim.SimTime);
    levels += std::to_string(t) + " ";
    for (int g : gates) {
      const TElement& e = s->element(g);
      for (const TPin& p : e.Pins) {
        if (p.DX != 0) {
          levels += p.Value ? '1' : '0';
          break;
        }
      }
    }
    levels += '\n';
  }
  write(dir + "/" + name + "_korvex.txt", levels);
  std::printf("%s: %zu gates, %zu samples, %s\n", name.c_str(), gates.size(), times.size(),
              c.what.c_str());
  return 0;
}
