// The desktop's run loop at time scale 0 on the ring oscillators, in the main window
// (offscreen), against the same circuit run headless in this program.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "gui/main/main_window.h"
#include "library/default_library.h"
#include "sim_circuits.h"
#include "support/temp_dir.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "korvex_field_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication a(argc, argv);
  return a;
}

// Runs of one second each, started with the run button's handler and stopped by a timer.
void BM_DesktopRun_Rings(benchmark::State& state) {
  app();
  testing::TempDir folder;
  createDefaultLibrary(folder.path() / "bases");
  TForm1 window(folder.path());
  window.show();
  QCoreApplication::processEvents();
  Workbench& wb = window.workbench();
  bench::buildRings(inside(wb).schematic);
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
BENCHMARK(BM_DesktopRun_Rings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HeadlessRun_Rings(benchmark::State& state) {
  auto s = std::make_unique<Schematic>();
  bench::buildRings(*s);
  Simulation sim{*s};
  sim.SimReset();
  constexpr std::int64_t kChunk = 1 << 14;
  for (auto _ : state) sim.runUnits(kChunk);
  state.SetItemsProcessed(state.iterations() * kChunk);
}
BENCHMARK(BM_HeadlessRun_Rings)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvex
