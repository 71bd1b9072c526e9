#pragma once

#include <QElapsedTimer>

#include "model/element.h"
#include "sim/run_loop.h"
#include "sim/simulation.h"

namespace korvex {

class TForm1;

// What the main window shows of a run: the status text, the indicators, the oscilloscopes
// and the run buttons. The run itself, its loop and its dump are the workbench's RunSession.
class RunDisplay : public SimDisplay, public RunHooks {
 public:
  explicit RunDisplay(TForm1& window) : window_(window) {}

  // SimDisplay
  void showStatus(const std::string& text) override;
  void showIndicator(TElement& e, bool high) override;
  // RunHooks
  int timeScale() override;
  void runStarted() override;
  void runReset() override;
  void runEnded() override;
  void clockAtEnd() override;
  RunClock* runClock() override { return &clock_; }
  void plotScopes() override;

 private:
  class WallClock : public RunClock {
   public:
    WallClock() { clock_.start(); }
    std::int64_t microseconds() override { return clock_.nsecsElapsed() / 1000; }

   private:
    QElapsedTimer clock_;
  };

  TForm1& window_;
  WallClock clock_;
};

}  // namespace korvex
