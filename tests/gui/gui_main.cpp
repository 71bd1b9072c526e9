/*
 * Runs the GUI tests offscreen; the platform variable must be set before QApplication reads it.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "gui/common/translations.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  korvex::installQtTranslations(app);  // as the program does
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
