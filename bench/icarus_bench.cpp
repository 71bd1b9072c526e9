// Icarus Verilog on the same netlists as the circuit benchmarks, in the same run, so that the
// two speeds can be read side by side. Left out when iverilog or vvp is not installed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "export/verilog_netlist.h"
#include "sim_circuits.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

bool onPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Units the timed run makes after the start-up: a few tenths of a second of vvp.
std::int64_t icarusUnits(const std::string& name) {
  if (name == "rings" || name == "xor") return 200000;
  return name == "adders" ? 2000000 : 20000000;
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

double seconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system(command.c_str());
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  return rc == 0 ? d.count() : -1;
}

// vvp running the circuit for the start-up and the timed units, less vvp running the
// start-up alone: what remains is the simulation of the timed units.
void BM_Icarus(benchmark::State& state, const std::string& name) {
  auto s = std::make_unique<Schematic>();
  const bench::Circuit c = bench::buildByName(*s, name);
  const std::int64_t units = icarusUnits(name);
  const fs::path dir = fs::temp_directory_path() / ("korvex_icarus_" + std::to_string(getpid()));
  fs::create_directories(dir);
  writeFile(
      dir / "run.v",
      verilogNetlist(*s, "top", "  initial #" + std::to_string(c.warmUp + units) + " $finish;\n"));
  writeFile(dir / "start.v",
            verilogNetlist(*s, "top", "  initial #" + std::to_string(c.warmUp) + " $finish;\n"));
  const std::string d = dir.string();
  if (seconds("iverilog -o " + d + "/run.vvp " + d + "/run.v") < 0 ||
      seconds("iverilog -o " + d + "/start.vvp " + d + "/start.v") < 0) {
    state.SkipWithError("iverilog could not compile the netlist");
    fs::remove_all(dir);
    return;
  }
  for (auto _ : state) {
    const double run = seconds("vvp -n " + d + "/run.vvp >/dev/null");
    const double start = seconds("vvp -n " + d + "/start.vvp >/dev/null");
    if (run < 0 || start < 0) {
      state.SkipWithError("vvp failed");
      break;
    }
    state.SetIterationTime(std::max(1e-9, run - start));
  }
  state.SetItemsProcessed(state.iterations() * units);
  fs::remove_all(dir);
}

const bool kRegistered = [] {
  if (!onPath("iverilog") || !onPath("vvp")) {
    std::fputs("Icarus Verilog (iverilog, vvp) not found: BM_Icarus left out\n", stderr);
    return false;
  }
  for (const char* name : bench::kCircuitNames) {
    benchmark::RegisterBenchmark((std::string("BM_Icarus/") + name).c_str(), BM_Icarus,
                                 std::string(name))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  return true;
}();

}  // namespace
}  // namespace korvex
