#pragma once

#include <QApplication>

namespace korvex {

// The one application object of a benchmark program that drives windows, offscreen unless a
// platform is set; made on first use and shared by every benchmark in the program. Never
// destroyed: at exit Qt's own statics go first, and an application destroyed after them
// crashed the program once a run had made its input devices.
inline QApplication& benchApp() {
  static int argc = 1;
  static char name[] = "korvex_field_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* const a = new QApplication(argc, argv);
  return *a;
}

}  // namespace korvex
