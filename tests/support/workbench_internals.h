#pragma once

#include "workbench/workbench.h"

namespace korvex {

// What tests and benchmarks set up and read directly, past the operations the windows use.
struct WorkbenchInternals {
  explicit WorkbenchInternals(Workbench& w)
      : schematic(w.schematic_),
        tree(w.tree_),
        sim(w.sim_),
        router(w.router_),
        settings(w.settings_),
        GridStep(w.gridStep_),
        PrevGridStep(w.prevGridStep_),
        ChipCounter(w.chipCounter_) {}
  Schematic& schematic;
  Navigator& tree;
  Simulation& sim;
  Router& router;
  Settings& settings;
  int& GridStep;
  int& PrevGridStep;
  std::int32_t& ChipCounter;
};

inline WorkbenchInternals inside(Workbench& w) { return WorkbenchInternals(w); }

}  // namespace korvex
