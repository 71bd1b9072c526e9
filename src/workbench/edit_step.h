#pragma once

#include "workbench/workbench.h"

namespace korvex {

// Makes the editing command it lives in one step that can be undone: the state before the
// command is kept when the command changed anything. A command run by another joins the
// outer one's step.
class EditStep {
 public:
  enum Simulation { KeepsSimulation, ResetsSimulation };

  EditStep(Workbench& wb, Simulation sim);
  ~EditStep();
  EditStep(const EditStep&) = delete;
  EditStep& operator=(const EditStep&) = delete;

 private:
  Workbench& wb_;
  bool active_;
};

}  // namespace korvex
