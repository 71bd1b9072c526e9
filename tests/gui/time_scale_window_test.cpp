#include "gui/gui_fixture.h"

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
  ASSERT_TRUE(input::activate(window.get()));
  ASSERT_TRUE(input::activate(f));
  EXPECT_EQ(f->pos(), corner);
  input::key(f, Qt::Key_Escape);
  EXPECT_FALSE(f->isVisible());
  EXPECT_FALSE(window->actTimeScale->isChecked());
  window->actTimeScale->setChecked(true);  // and it comes back with the button
  EXPECT_TRUE(f->isVisible());
}

}  // namespace
}  // namespace korvex
