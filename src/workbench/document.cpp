// The schematic as a document: its file name, whether it changed since it was opened or
// saved, and a copy written aside.
#include <memory>
#include <utility>

#include "workbench/workbench.h"

namespace korvex {

bool Workbench::modified() { return !saved_ || !captureState().sameFiles(*saved_); }

void Workbench::newSchematic() {
  undo_.gesture.reset();
  New();
  undo_.stack.clear();
  fileName_.clear();
  saved_ = captureState();
  historyChanged();
}

std::vector<std::string> Workbench::openSchematic(const std::filesystem::path& file) {
  endGesture();
  SchematicState before = captureState();
  std::vector<std::string> notes;
  ++undo_.suspended;
  try {
    notes = open(file);
  } catch (...) {
    --undo_.suspended;
    // Whatever a failed Open changed can be undone, and is no longer what the file holds, so
    // "Сохранить" must not write it there.
    if (!captureState().sameContent(before)) {
      undo_.stack.record(std::move(before), true);
      fileName_.clear();
      saved_.reset();
    }
    historyChanged();
    throw;
  }
  --undo_.suspended;
  undo_.stack.clear();
  fileName_ = file;
  saved_ = captureState();
  historyChanged();
  return notes;
}

void Workbench::saveSchematic(const std::filesystem::path& file) {
  saveAs(file);
  fileName_ = file;
  saved_ = captureState();
  historyChanged();
}

std::vector<std::string> Workbench::openRecovered(const std::filesystem::path& copy,
                                                  const std::filesystem::path& origin) {
  std::vector<std::string> notes = openSchematic(copy);
  fileName_ = origin;
  saved_.reset();  // unsaved until it is saved
  historyChanged();
  return notes;
}

void Workbench::saveCopy(const std::filesystem::path& file) {
  // Saving routes again; the wires on the field were drawn from the grids as they are, and
  // are erased from them later, so the grids must come back unchanged.
  const auto wires = std::make_unique<NodeGrid>(router.WireGrid);
  const auto nets = std::make_unique<NodeGrid>(router.NetGrid);
  const std::vector<TCons> points = schematic.NetPoints;
  WorkbenchView* view = std::exchange(view_, nullptr);
  const auto restore = [&] {
    view_ = view;
    router.WireGrid = *wires;
    router.NetGrid = *nets;
    schematic.NetPoints = points;
  };
  try {
    saveAs(file);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

}  // namespace korvex
