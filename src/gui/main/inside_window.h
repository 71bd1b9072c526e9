#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <memory>
#include <string>

#include "gui/common/qt_pictures.h"
#include "workbench/workbench.h"

namespace korvex {

// The inside of a placed subcircuit element, read only: its schematic as the library keeps
// it, each wire drawn in the colour of its level in the running simulation (red high, blue
// low, grey while there is no run).
class InsideWindow : public QDialog {
  Q_OBJECT
 public:
  // Throws Error when element e of `outer` is no subcircuit or its schematic cannot be read.
  InsideWindow(QWidget* parent, Workbench& outer, int element);

  const Workbench& inside() const { return *inside_; }
  // The level of net n of the inside as the run has it: 1, 0, or -1 without a plan.
  int level(std::size_t n) const;
  // Draws the inside again with the levels of now.
  void refresh();

 private:
  class Canvas;
  Workbench& outer_;
  int element_;
  std::string elementName_, definition_;
  QtPictures pictures_;
  std::unique_ptr<Workbench> inside_;
  Canvas* canvas_;
  QLabel* status_;
  QTimer timer_;
};

}  // namespace korvex
