/*
 * Drives the oscilloscope window through the main window's own handlers and checks when it opens,
 * how its channel list and panels follow the elements, what it plots and which way of closing
 * hides it.
 */
#include "gui/gui_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

TEST_F(GuiTest, OscilloscopesWindowListsChannelsAndPlots) {
  Workbench& wb = window->workbench();
  window->N15Click();  // no oscilloscope: nothing
  EXPECT_FALSE(window->Form17->isVisible());
  for (int i = 0; i < 3; ++i) wb.addSpecialNode(ElementKind::Oscilloscope);
  doubleClick("Осциллограф1");
  doubleClick("Осциллограф2");
  doubleClick("Осциллограф3");
  window->N15Click();
  TForm17* f = window->Form17;
  ASSERT_TRUE(f->isVisible());
  EXPECT_EQ(f->CheckListBox1->count(), 3);
  inside(wb).tree.selected = node("Осциллограф2");
  window->Button5Click();  // its element goes: its channel loses the tick
  // The list counts from 0 and the panels from 1, so item 1 and panels[2] are the same channel,
  // that of Осциллограф2.
  EXPECT_EQ(f->CheckListBox1->item(1)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(f->panels[1]->isVisible());
  EXPECT_FALSE(f->panels[2]->isVisible());
  EXPECT_EQ(f->panels[3]->y(), 60);
  EXPECT_EQ(f->height(), 185);
  inside(wb).sim.SimReset();
  // No run takes place: the time is set by hand, after the reset, and handed to the plotting.
  inside(wb).sim.SimTime = 12;
  f->Button2Click(inside(wb).sim.SimTime);
  const QPixmap plot = f->panels[1]->Image->pixmap();
  ASSERT_FALSE(plot.isNull());
  EXPECT_EQ(plot.width(), 321);
  EXPECT_EQ(plot.toImage().pixel(320, 30) & 0xFFFFFF, 0u);  // the low line at the right edge
}

TEST_F(GuiTest, EscKeepsTheOscilloscopesWindowItsCloseBoxHidesIt) {
  TForm17* f = window->Form17;
  ASSERT_TRUE(input::activate(f));
  input::key(f, Qt::Key_Escape);
  EXPECT_TRUE(f->isVisible());
  f->close();
  EXPECT_FALSE(f->isVisible());
}

}  // namespace
}  // namespace korvex
