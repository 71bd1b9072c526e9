/*
 * Exercises undo and redo through the main window with key and mouse events. The fixture places
 * three elements and then drags each to a known cell, so a test starts with a history whose newest
 * steps are known. The tests then compare the schematic, the pictures on the panel and the number
 * of undo steps. Others abandon a wire or a band with Esc, or undo while a simulation is running.
 */
#include <QTimer>

#include "gui/gui_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

// A switch, an indicator and a generator on the field, the window active so that its
// shortcuts take keys.
class UndoWindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    placeSwitchIndicatorGenerator();
    // Taken between the placement and the drags: an undone drag has to bring the picture back to
    // exactly this spot.
    for (int e = 1; e <= 3; ++e) placedAt[e] = picture(e)->pos();
    // Each drag is a step of its own, so undo takes them back from the generator to the switch and
    // then reaches the generator's placement.
    dragToCell(1, {10, 10}, {5, 5});
    dragToCell(2, {10, 10}, {20, 5});
    dragToCell(3, {30, 30}, {5, 20});
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->field()->setFocus();
  }
  Workbench& wb() { return window->workbench(); }
  Schematic& schematic() { return inside(window->workbench()).schematic; }
  // Presses on the element's picture at `from` and releases where `to` was at the press (both
  // relative to the picture as it stood then), moving through a few points in between.
  void drag(int e, QPoint from, QPoint to) {
    ElementPicture* pic = picture(e);
    if (!schematic().element(e).Selected) {
      QTest::mouseClick(pic, Qt::LeftButton, {}, from);  // the press selects on release
    }
    // The mouse goes through points of the panel; the picture under it moves as it goes.
    const QPoint start = pic->pos() + from;
    QTest::mousePress(pic, Qt::LeftButton, {}, from);
    // Event positions are relative to the picture, which may have moved since the last event, so
    // its present position is subtracted each time.
    for (int k = 1; k <= 4; ++k) QTest::mouseMove(pic, start + (to - from) * k / 4 - pic->pos());
    QTest::mouseRelease(pic, Qt::LeftButton, {}, start + to - from - pic->pos());
  }
  // Placement picks the cells; the drags take each element to a known one.
  void dragToCell(int e, QPoint from, QPoint cell) {
    // Cell c starts at pixel 10 * c + 2, so cell (5, 20) means a picture at (52, 202); subtracting
    // the present position leaves the distance to drag.
    drag(e, from, from + cell * 10 + QPoint(2, 2) - picture(e)->pos());
  }
  QPoint placedCell(int e) const { return (placedAt[e] - QPoint(2, 2)) / 10; }
  // Elements count from 1, so entry 0 stays unused.
  QPoint placedAt[4];
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(window->field(), static_cast<Qt::Key>(k), m);
  }
  QPoint cellOf(int e) { return {schematic().element(e).X, schematic().element(e).Y}; }
  int pictures() {
    int n = 0;
    for (QObject* c : window->field()->panel()->children())
      n += dynamic_cast<ElementPicture*>(c) != nullptr;
    return n;
  }
};

TEST_F(UndoWindowTest, CtrlZUndoesAndCtrlYAndCtrlShiftZRedo) {
  const std::size_t steps = wb().history().undoCount();
  ASSERT_TRUE(window->actUndo->isEnabled());
  EXPECT_FALSE(window->actRedo->isEnabled());
  key(Qt::Key_Z, Qt::ControlModifier);  // the generator's drag
  EXPECT_EQ(cellOf(3), placedCell(3));
  EXPECT_EQ(picture(3)->pos(), placedAt[3]);
  EXPECT_EQ(cellOf(2), QPoint(20, 5));
  key(Qt::Key_Z, Qt::ControlModifier);  // the indicator's
  key(Qt::Key_Z, Qt::ControlModifier);  // the switch's
  EXPECT_EQ(cellOf(1), placedCell(1));
  key(Qt::Key_Z, Qt::ControlModifier);  // the generator's placement
  EXPECT_EQ(schematic().ElementCount, 2);
  EXPECT_EQ(pictures(), 2);
  EXPECT_EQ(node("Генератор1")->ImageIndex, kIconNotPlaced);
  EXPECT_TRUE(window->actRedo->isEnabled());

  // This redo repeats the placement alone, so the generator is back where placement put it, not at
  // cell (5, 20); the three redos after it repeat the drags.
  key(Qt::Key_Y, Qt::ControlModifier);
  ASSERT_EQ(schematic().ElementCount, 3);
  EXPECT_EQ(pictures(), 3);
  EXPECT_EQ(picture(3)->geometry(), QRect(placedAt[3], QSize(71, 81)));  // as placement made it
  for (int i = 0; i < 3; ++i) key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(cellOf(3), QPoint(5, 20));
  EXPECT_EQ(picture(3)->pos(), QPoint(52, 202));
  EXPECT_EQ(wb().history().undoCount(), steps);
  EXPECT_FALSE(window->actRedo->isEnabled());

  while (window->actUndo->isEnabled()) key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(inside(wb()).tree.empty());
  EXPECT_EQ(window->windowTitle().toStdString(), "Electronic Korvex v0.99");
}

TEST_F(UndoWindowTest, OneDragIsOneStep) {
  const std::size_t steps = wb().history().undoCount();
  // From (202, 52) the mouse carries the picture towards (277, 94), which is 27.5 and 9.2 cells
  // after the offset of 2; the fraction is dropped, giving (27, 9).
  drag(2, {10, 10}, {10 + 75, 10 + 42});
  EXPECT_EQ(cellOf(2), QPoint(27, 9));
  EXPECT_EQ(wb().history().undoCount(), steps + 1);
  QTest::mouseClick(picture(1), Qt::LeftButton, {}, {10, 10});  // a click moves nothing
  EXPECT_EQ(wb().history().undoCount(), steps + 1);
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(cellOf(2), QPoint(20, 5));
  EXPECT_EQ(picture(2)->pos(), QPoint(202, 52));
}

TEST_F(UndoWindowTest, DeleteKeyDeletesWhatCtrlASelectedAndUndoBringsItBack) {
  key(Qt::Key_A, Qt::ControlModifier);
  for (int e = 1; e <= 3; ++e) EXPECT_TRUE(schematic().element(e).Selected);
  key(Qt::Key_Delete);
  EXPECT_EQ(schematic().ElementCount, 0);
  EXPECT_EQ(pictures(), 0);
  key(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(schematic().ElementCount, 3);
  EXPECT_EQ(pictures(), 3);
  // The selection comes back with the elements, and a single undo restores all three.
  for (int e = 1; e <= 3; ++e) EXPECT_TRUE(schematic().element(e).Selected);
  EXPECT_EQ(cellOf(2), QPoint(20, 5));
  EXPECT_EQ(node("Индикатор1")->ImageIndex, kIconPlaced);
}

TEST_F(UndoWindowTest, AWireDrawnWithTheMouseIsUndoneAndEscAbandonsOne) {
  ElementPicture* source = picture(1);  // the switch's output pin is at (20, 10)
  // Qt keeps sending the moves of a held button to the widget that was pressed, so the target is
  // in the switch's coordinates: (202 + 3 - 52, 52 + 10 - 52) = (153, 10).
  const QPoint target = picture(2)->pos() + QPoint(3, 10) - source->pos();  // the indicator's input
  QTest::mousePress(source, Qt::LeftButton, {}, {18, 10});
  QTest::mouseMove(source, target);
  QTest::mouseRelease(source, Qt::LeftButton, {}, target);
  ASSERT_EQ(schematic().NetList, (std::vector<TConns>{{{1, 0}, {2, 0}}}));
  EXPECT_EQ(window->Label1->text(), "1");
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(schematic().NetList.empty());
  EXPECT_EQ(window->Label1->text(), "0");
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(schematic().NetList.size(), 1U);
  EXPECT_EQ(window->Label1->text(), "1");
  // Takes the wire away again so that the Esc part starts from an empty net list.
  key(Qt::Key_Z, Qt::ControlModifier);

  const std::size_t steps = wb().history().undoCount();
  const QImage field = window->field()->fieldImage().copy();
  QTest::mousePress(source, Qt::LeftButton, {}, {18, 10});
  QTest::mouseMove(source, target);
  key(Qt::Key_Escape);
  QTest::mouseRelease(source, Qt::LeftButton, {}, target);
  EXPECT_TRUE(schematic().NetList.empty());
  EXPECT_EQ(wb().history().undoCount(), steps);
  EXPECT_EQ(window->field()->fieldImage(), field);
  EXPECT_FALSE(schematic().element(1).Selected);  // the release did nothing at all
}

TEST_F(UndoWindowTest, EscAbandonsABand) {
  QWidget* field = window->field()->fieldWidget();
  // The drags leave a selection behind, which would spoil the checks after Esc. The schematic is
  // changed directly here, so the pictures are synchronised before the image is taken.
  schematic().DeselectAll();
  window->field()->syncPictures();
  const QImage before = window->field()->fieldImage().copy();
  // Points on the band's top, right, bottom and left sides.
  const QPoint sides[] = {{32, 30}, {400, 33}, {33, 400}, {30, 41}};
  QTest::mousePress(field, Qt::LeftButton, {}, {30, 30});
  QTest::mouseMove(field, {400, 400});
  // Without this check the comparison after Esc would pass even if no band had been drawn.
  for (QPoint p : sides)
    ASSERT_NE(window->field()->fieldImage().pixel(p), before.pixel(p));  // drawn
  key(Qt::Key_Escape);
  for (QPoint p : sides) EXPECT_EQ(window->field()->fieldImage().pixel(p), before.pixel(p));
  QTest::mouseRelease(field, Qt::LeftButton, {}, {400, 400});
  for (int e = 1; e <= 3; ++e) EXPECT_FALSE(schematic().element(e).Selected);
  QTest::mousePress(field, Qt::LeftButton, {}, {30, 30});  // the next band works as ever
  QTest::mouseMove(field, {400, 400});
  QTest::mouseRelease(field, Qt::LeftButton, {}, {400, 400});
  for (int e = 1; e <= 3; ++e) EXPECT_TRUE(schematic().element(e).Selected);
}

TEST_F(UndoWindowTest, GeneratorPeriodsAreUndone) {
  // Replaces the modal dialog: it fills in both periods and accepts. They change as one step, so
  // the single undo below restores both to 100.
  window->runGeneratorDialog = [](TForm16* f) {
    f->Edit1->setText("70");
    f->Edit2->setText("30");
    return static_cast<int>(QDialog::Accepted);
  };
  QTest::mouseDClick(picture(3), Qt::LeftButton, {}, {30, 30});
  ASSERT_EQ(schematic().element(3).TimeHL, 70);
  ASSERT_EQ(schematic().element(3).TimeLH, 30);
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(schematic().element(3).TimeHL, 100);
  EXPECT_EQ(schematic().element(3).TimeLH, 100);
}

TEST_F(UndoWindowTest, UndoDuringARunTakesEffectBetweenSteps) {
  // The connection becomes the newest step, so Ctrl+Z during the run takes back the net and not a
  // drag.
  wb().ConnectPins(1, 0, 2, 0);
  window->Form15->TrackBar1->setValue(window->Form15->TrackBar1->minimum());
  // No run gives -1, so the checks on both times fail if the timer has not fired.
  std::int32_t timeAfterUndo = -1;
  std::int32_t timeBeforeUndo = -1;
  // ToolButton6Click returns only when the run is over, so the undo is scheduled beforehand and
  // happens inside the run. The stop comes 200 ms after the undo, which leaves the time room to
  // rise from 0 again.
  QTimer::singleShot(200, window.get(), [&] {
    timeBeforeUndo = inside(wb()).sim.SimTime;
    QTest::keyClick(window->field(), Qt::Key_Z, Qt::ControlModifier);
    timeAfterUndo = inside(wb()).sim.SimTime;
    QTimer::singleShot(200, window.get(), [&] { inside(wb()).sim.StopRequested = true; });
  });
  window->ToolButton6Click();
  EXPECT_GT(timeBeforeUndo, 0);
  EXPECT_EQ(timeAfterUndo, 0);  // taking the net away resets, as the connection did
  EXPECT_TRUE(schematic().NetList.empty());
  EXPECT_GT(inside(wb()).sim.SimTime, 0);  // and the run went on
}

}  // namespace
}  // namespace korvex
