#include "gui/gui_fixture.h"

namespace korvex {
namespace {

TEST_F(GuiTest, WheelScrollsFifteenPixelsANotch) {
  window->resize(700, 500);
  QCoreApplication::processEvents();
  FieldView* f = window->field();
  f->verticalScrollBar()->setValue(300);
  f->horizontalScrollBar()->setValue(300);
  f->FormMouseWheel(false, 120);
  EXPECT_EQ(f->verticalScrollBar()->value(), 285);
  f->FormMouseWheel(true, -120);
  EXPECT_EQ(f->horizontalScrollBar()->value(), 315);
}

TEST_F(EditorTest, ClicksSelectAloneCtrlTogglesAndASelectedOneKeepsTheGroup) {
  clickOn(1);
  EXPECT_TRUE(selected(1));
  clickOn(2, true);
  EXPECT_TRUE(selected(1));
  EXPECT_TRUE(selected(2));
  clickOn(1);  // already selected: the group stays
  EXPECT_TRUE(selected(2));
  clickOn(3);
  EXPECT_FALSE(selected(1));
  EXPECT_FALSE(selected(2));
  EXPECT_TRUE(selected(3));
  clickOn(3, true);
  EXPECT_FALSE(selected(3));
}

TEST_F(EditorTest, DraggingMovesTheSelectionInWholeCells) {
  FieldView* f = window->field();
  Schematic& s = window->workbench().schematic;
  clickOn(1);
  clickOn(2, true);
  f->Image1MouseDown(picture(1), left(10, 3));
  f->Image1MouseMove(picture(1), left(17, 3));  // 7 pixels: not yet a cell
  EXPECT_EQ(s.element(1).X, 5);
  f->Image1MouseMove(picture(1), left(18, 3));  // 8 pixels: one cell right
  EXPECT_EQ(s.element(1).X, 6);
  EXPECT_EQ(s.element(2).X, 21);
  EXPECT_EQ(picture(2)->pos(), QPoint(212, 52));
  f->Image1MouseMove(picture(1), left(7, 3));  // 3 pixels left of the grip
  EXPECT_EQ(s.element(1).X, 5);
  f->Image1MouseUp(picture(1), left(7, 3));
  EXPECT_EQ(s.element(3).X, 5);  // not selected, not moved
  f->Image1MouseDown(picture(3), left(10, 3));  // an unselected element does not move
  f->Image1MouseMove(picture(3), left(40, 3));
  EXPECT_EQ(s.element(3).X, 5);
  f->Image1MouseUp(picture(3), left(40, 3));
  EXPECT_TRUE(selected(3));
  EXPECT_FALSE(selected(1));
}

TEST_F(EditorTest, WiringFromPinToPinMakesANetAndRoutesIt) {
  FieldView* f = window->field();
  Workbench& wb = window->workbench();
  // The switch's output pin is at (2, 1) cells in its picture; the indicator's input at (0, 1).
  f->Image1MouseDown(picture(1), left(20, 10));
  const QPoint target = QPoint(20 * 10 + 2 + 1, 5 * 10 + 2 + 10) - picture(1)->pos();
  f->Image1MouseMove(picture(1), left(target.x(), target.y()));
  f->Image1MouseUp(picture(1), left(target.x(), target.y()));
  EXPECT_EQ(wb.schematic.NetList, (std::vector<TConns>{{{1, 0}, {2, 0}}}));
  EXPECT_EQ(window->Label1->text().toStdString(), "1");
  EXPECT_EQ(wb.router.WireGrid(7, 6), code::kWestEast);
  EXPECT_EQ(wb.router.NetGrid(20, 6), 0);

  // From the generator's first output onto that wire: the generator joins its net.
  f->Image1MouseDown(picture(3), left(70, 20));
  const QPoint wire = QPoint(12 * 10 + 2, 6 * 10 + 2) - picture(3)->pos();
  f->Image1MouseMove(picture(3), left(wire.x(), wire.y()));
  f->Image1MouseUp(picture(3), left(wire.x(), wire.y()));
  EXPECT_EQ(wb.schematic.NetList, (std::vector<TConns>{{{1, 0}, {2, 0}, {3, 0}}}));
  EXPECT_EQ(wb.router.NetGrid(12, 22), 0);  // the generator's pin now ends a wire of the net
}

TEST_F(EditorTest, PressAndReleaseOnOnePinConnectsNothing) {
  FieldView* f = window->field();
  f->Image1MouseDown(picture(1), left(20, 10));
  f->Image1MouseUp(picture(1), left(20, 10));
  EXPECT_TRUE(window->workbench().schematic.NetList.empty());
  EXPECT_EQ(window->Label1->text().toStdString(), "Label1");
}

TEST_F(EditorTest, RubberBandSelectsByCornersOrWhollyWithFull) {
  FieldView* f = window->field();
  f->Frame21Image1MouseDown(left(45, 45));
  f->Frame21Image1MouseMove(left(70, 70));
  f->Frame21Image1MouseUp(left(70, 70));  // holds the switch's top-left corner (52, 52)
  EXPECT_TRUE(selected(1));
  EXPECT_FALSE(selected(2));
  window->workbench().settings.Full = true;
  f->Frame21Image1MouseDown(left(45, 45));
  f->Frame21Image1MouseUp(left(70, 70));
  EXPECT_FALSE(selected(1));  // the click cleared it and the band does not hold it wholly
  f->Frame21Image1MouseDown(left(45, 45));
  f->Frame21Image1MouseUp(left(80, 80));
  EXPECT_TRUE(selected(1));
  f->Frame21Image1MouseDown(left(100, 100));
  f->Frame21Image1MouseUp(left(100, 100));  // a release at the press point clears
  EXPECT_FALSE(selected(1));
}

TEST_F(EditorTest, NetUnderTheMouseIsHighlightedAndDeletedFromItsMenu) {
  Workbench& wb = window->workbench();
  FieldView* f = window->field();
  wb.ConnectPins(1, 0, 2, 0);
  window->Button4Click();
  const QImage plain = f->fieldImage().copy();
  f->Frame21Image1MouseMove(left(120, 61));  // near node (12, 6), on the wire
  EXPECT_EQ(f->HoverNet, 0);
  EXPECT_EQ(f->fieldImage().pixel(123, 60) & 0xFFFFFF, 0x0000FFu);  // blue on white, off the dot
  f->Frame21Image1MouseMove(left(120, 150));
  EXPECT_EQ(f->HoverNet, -1);
  EXPECT_EQ(f->fieldImage(), plain);

  f->Frame21Image1MouseMove(left(120, 61));
  auto* menu = f->findChild<QMenu*>("PopupMenu2");
  ASSERT_NE(menu, nullptr);
  menu->actions().front()->trigger();  // "Удалить все соединение"
  EXPECT_TRUE(wb.schematic.NetList.empty());
  EXPECT_EQ(window->Label1->text().toStdString(), "0");
  EXPECT_EQ(wb.router.WireGrid(12, 6), 0);
}

TEST_F(EditorTest, SwitchAndGeneratorDoubleClicks) {
  Workbench& wb = window->workbench();
  FieldView* f = window->field();
  const Bitmap off = wb.schematic.element(1).Image->Picture;
  f->Image1DblClick(picture(1));
  EXPECT_TRUE(wb.schematic.element(1).State);
  EXPECT_NE(wb.schematic.element(1).Image->Picture, off);
  window->runGeneratorDialog = [](TForm16* d) {
    EXPECT_EQ(d->Edit1->text().toStdString(), "100");
    d->Edit1->setText("30");
    d->Edit2->setText("");  // an empty low box keeps the low period
    return static_cast<int>(QDialog::Accepted);
  };
  wb.sim.Paused = true;
  f->Image1DblClick(picture(3));
  EXPECT_EQ(wb.schematic.element(3).TimeHL, 30);
  EXPECT_EQ(wb.schematic.element(3).TimeLH, 100);
  EXPECT_FALSE(wb.sim.Paused);  // cleared whatever it was before
}

}  // namespace
}  // namespace korvex
