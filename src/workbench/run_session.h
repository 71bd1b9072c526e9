#pragma once

#include <filesystem>
#include <memory>

#include "export/vcd_writer.h"
#include "sim/run_loop.h"
#include "sim/simulation.h"

namespace korvex {

// A run of the simulation as the desktop makes it: the run loop inside the caller's event
// handler, the window's hooks around it, and each run's Value Change Dump.
class RunSession {
 public:
  explicit RunSession(Simulation& sim) : sim_(sim) {}
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // Runs until stopped (RunLoop::run). A run starts its dump right after the reset that
  // starts it, when a file is set.
  void run(EventPump& pump, RunHooks& hooks);
  bool running() const { return loop_.running(); }
  // Headless: `units` time units with no waiting and no hooks (Simulation::runUnits), the
  // dump started first when a file is set. The caller resets the simulation before.
  void runUnits(std::int64_t units);

  // From the next run on, each run writes its dump to `file`; empty: none.
  void recordTo(std::filesystem::path file) { vcdName_ = std::move(file); }
  // Whether a dump is being written (or waits to be finished).
  bool hasRecording() const { return vcd_ != nullptr; }
  // Puts the dump of the run going on or just ended in place; returns whether the schematic
  // changed under it, so that it ends there. Throws FileError naming the file; the dump is
  // dropped either way.
  bool finishRecording();

 private:
  class Hooks;

  Simulation& sim_;
  RunLoop loop_;
  std::filesystem::path vcdName_;
  std::unique_ptr<VcdFile> vcd_;
};

}  // namespace korvex
