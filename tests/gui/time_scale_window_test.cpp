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
  EXPECT_EQ(window->timeScale(), 250);
  window->actTimeScale->setChecked(true);
  EXPECT_TRUE(f->isVisible());
  f->close();
  EXPECT_FALSE(window->actTimeScale->isChecked());
}

}  // namespace
}  // namespace korvex
