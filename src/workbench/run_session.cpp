/*
 * Wraps the window's hooks so that a run started through run() opens its dump at the reset, while
 * runUnits() opens one directly. The dump stays in vcd_ after the run ends, until
 * finishRecording() takes it out.
 */
#include "workbench/run_session.h"

#include <utility>

namespace korvex {

// The window's hooks, with the dump started after the reset that starts a run.
class RunSession::Hooks : public RunHooks {
 public:
  Hooks(RunSession& session, RunHooks& window) : session_(session), window_(window) {}
  int timeScale() override { return window_.timeScale(); }
  void runStarted() override { window_.runStarted(); }
  void runReset() override {
    // The dump must exist before the window hears of the reset, so hasRecording() already answers
    // true inside its hook.
    if (!session_.vcdName_.empty())
      session_.vcd_ = std::make_unique<VcdFile>(session_.sim_, session_.vcdName_);
    window_.runReset();
  }
  void runEnded() override { window_.runEnded(); }
  void plotScopes() override { window_.plotScopes(); }
  RunClock* runClock() override { return window_.runClock(); }
  void clockAtEnd() override { window_.clockAtEnd(); }

 private:
  RunSession& session_;
  RunHooks& window_;
};

void RunSession::run(EventPump& pump, RunHooks& hooks) {
  Hooks around(*this, hooks);
  loop_.run(sim_, pump, around);
}

void RunSession::runUnits(std::int64_t units) {
  if (!vcdName_.empty()) vcd_ = std::make_unique<VcdFile>(sim_, vcdName_);
  sim_.runUnits(units);
}

bool RunSession::finishRecording() {
  if (!vcd_) return false;
  // Taken out of the member first, so the dump is gone even when finish() throws.
  const std::unique_ptr<VcdFile> vcd = std::move(vcd_);
  const bool stale = vcd->stale();
  vcd->finish();
  return stale;
}

}  // namespace korvex
