// The desktop's run loop at time scale 0 on the ring oscillators and on the quiet adder, in
// the main window (offscreen), against the same circuits run headless in this program.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "bench_app.h"
#include "gui/main/main_window.h"
#include "library/default_library.h"
#include "sim_circuits.h"
#include "support/temp_dir.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

// Runs of one second each after the start-up, started with the run button's handler and
// stopped by a timer.
void BM_DesktopRun(benchmark::State& state, const std::string& name) {
  benchApp();
  testing::TempDir folder;
  createDefaultLibrary(folder.path() / "bases");
  TForm1 window(folder.path());
  window.show();
  QCoreApplication::processEvents();
  Workbench& wb = window.workbench();
  bench::buildByName(inside(wb).schematic, name);
  inside(wb).schematic.changed();
  window.Form15->TrackBar1->setValue(0);
  std::int64_t units = 0;
  for (auto _ : state) {
    QTimer::singleShot(1000, &window, [&] { inside(wb).sim.StopRequested = true; });
    QElapsedTimer clock;
    clock.start();
    window.ToolButton6Click();
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    units += inside(wb).sim.SimTime;
  }
  state.SetItemsProcessed(units);
}

void BM_HeadlessRun(benchmark::State& state, const std::string& name) {
  auto s = std::make_unique<Schematic>();
  bench::buildByName(*s, name);
  Simulation sim{*s};
  sim.SimReset();
  const std::int64_t chunk = name == "rings" ? 1 << 14 : 1 << 24;
  for (auto _ : state) sim.runUnits(chunk);
  state.SetItemsProcessed(state.iterations() * chunk);
}

const bool kRegistered = [] {
  for (const char* name : {"rings", "adder16"}) {
    benchmark::RegisterBenchmark((std::string("BM_DesktopRun/") + name).c_str(), BM_DesktopRun,
                                 std::string(name))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((std::string("BM_HeadlessRun/") + name).c_str(), BM_HeadlessRun,
                                 std::string(name))
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace korvex
