#include <QToolBar>

#include "gui/gui_fixture.h"
#include "support/file_util.h"

namespace korvex {
namespace {

TEST_F(GuiTest, TimeScaleBoxClampsAndRevertsAndDrivesTheRunLoop) {
  TForm15* f = window->Form15;
  f->Edit1->setText("2500");
  f->applyEdit();
  EXPECT_EQ(f->Edit1->text().toStdString(), "1000");
  EXPECT_EQ(f->TrackBar1->value(), 1000);
  f->Edit1->setText("");
  f->applyEdit();
  EXPECT_EQ(f->Edit1->text().toStdString(), "1000");
  f->TrackBar1->setValue(250);
  EXPECT_EQ(f->Edit1->text().toStdString(), "250");
  EXPECT_EQ(window->runDisplay().timeScale(), 250);
  window->actTimeScale->setChecked(true);
  EXPECT_TRUE(f->isVisible());
  f->close();
  EXPECT_FALSE(window->actTimeScale->isChecked());
}

TEST_F(GuiTest, TimeScaleWindowComesToTheFieldCornerOnEveryActivationAndEscPutsTheButtonUp) {
  TForm15* f = window->Form15;
  window->actTimeScale->setChecked(true);
  ASSERT_TRUE(f->isVisible());
  const QPoint corner = window->field()->mapToGlobal(QPoint(10, 45));
  EXPECT_EQ(f->pos(), corner);
  f->move(corner + QPoint(200, 150));  // the user moved it away
  // The main window takes the activation first; otherwise the window might already be active, and
  // activating it would change nothing.
  ASSERT_TRUE(input::activate(window.get()));
  ASSERT_TRUE(input::activate(f));
  EXPECT_EQ(f->pos(), corner);
  input::key(f, Qt::Key_Escape);
  EXPECT_FALSE(f->isVisible());
  EXPECT_FALSE(window->actTimeScale->isChecked());
  window->actTimeScale->setChecked(true);  // and it comes back with the button
  EXPECT_TRUE(f->isVisible());
}

// The scale moved with the keyboard is in the settings file after the window closes, and the
// next start takes it; a number out of range in the file reads as the nearer bound.
TEST_F(GuiTest, TimeScaleIsKeptInTheSettingsFile) {
  window->actTimeScale->setChecked(true);
  TForm15* f = window->Form15;
  ASSERT_TRUE(input::activate(f));
  f->TrackBar1->setFocus();
  for (int i = 0; i < 3; ++i) input::key(f, Qt::Key_PageDown);  // 100 less each time
  const int chosen = f->TrackBar1->value();
  ASSERT_LT(chosen, 100);
  window->close();
  const auto ini = foldersBeside(dir.path()).settingsFile;
  EXPECT_NE(testing::slurp(ini).find("[Simulation]\r\nTimeScale=" + std::to_string(chosen)),
            std::string::npos);

  const auto restart = [&] {
    window.reset();
    window = std::make_unique<TForm1>(dir.path());
    window->askRecover = [](const RecoveryCopy&) { return false; };
    window->show();
    QCoreApplication::processEvents();
  };
  restart();
  EXPECT_EQ(window->Form15->TrackBar1->value(), chosen);
  EXPECT_EQ(window->runDisplay().timeScale(), chosen);

  for (const auto& [text, read] : {std::pair{"5000", 1000}, {"-3", 0}, {"x", 100}}) {
    testing::spit(ini, std::string("[Simulation]\r\nTimeScale=") + text + "\r\n");
    restart();
    EXPECT_EQ(window->runDisplay().timeScale(), read) << text;
  }
}

// The tool button opens the window active: Esc typed right after closes it and puts the
// button up; the main window is active again then.
TEST_F(GuiTest, TimeScaleButtonOpensTheWindowActive) {
  ASSERT_TRUE(input::activate(window.get()));
  QWidget* button = window->findChild<QToolBar*>("ToolBar1")->widgetForAction(window->actTimeScale);
  QTest::mouseClick(button, Qt::LeftButton);
  TForm15* f = window->Form15;
  ASSERT_TRUE(f->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([f] { return QGuiApplication::focusWindow() == f->windowHandle(); }));
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(f->isVisible());
  EXPECT_FALSE(window->actTimeScale->isChecked());
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
}

}  // namespace
}  // namespace korvex
