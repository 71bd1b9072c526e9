/*
 * Saves the desktop's schematic as a library chip through the real dialog, then checks the chip
 * and subcircuit records, the refusals and the ways to close it. A last test opens the inside of a
 * placed subcircuit and reads its levels during a run. The shared schematic is addressed by
 * element numbers, which follow the order of placement, so changing that order changes what the
 * pin connections mean.
 */
#include "gui/main/save_chip_dialog.h"

#include <QMenu>
#include <QTimer>

#include "gui/gui_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

// A schematic on the desktop: two switches, one through an AND with itself, to an indicator.
class SaveChipTest : public GuiTest {
 protected:
  // Placement numbers the elements: 1 is the gate D1.1, 2 and 3 are the switches, 4 is the
  // indicator. Switch 2 feeds the gate's pins 0 and 1, and the gate's pin 2 feeds the indicator.
  // Switch 3 stays unconnected but still counts as an input of the chip.
  void SetUp() override {
    GuiTest::SetUp();
    Workbench& wb = window->workbench();
    window->library().findChip("К155ЛИ1");
    wb.addCurrentChip();
    wb.addSpecialNode(ElementKind::Switch);
    wb.addSpecialNode(ElementKind::Switch);
    wb.addSpecialNode(ElementKind::Indicator);
    doubleClick("D1.1");
    doubleClick("Переключатель1");
    doubleClick("Переключатель2");
    doubleClick("Индикатор1");
    wb.ConnectPins(2, 0, 1, 0);
    wb.ConnectPins(2, 0, 1, 1);
    wb.ConnectPins(1, 2, 4, 0);
    // The connections were made in the workbench directly, so the field's pictures have to be
    // brought up to date.
    window->field()->syncPictures();
  }
  SaveChipDialog* dialog() { return window->saveChipDialog; }
  // Runs the command with `answer` acting on the dialog once it is open.
  void runCommand(std::function<void(SaveChipDialog*)> answer) {
    // The command returns only when the dialog closes, so the answer is queued first and runs in
    // the dialog's own event loop. An answer must therefore close the dialog, or trigger never
    // returns.
    QTimer::singleShot(0, dialog(), [this, answer] {
      QApplication::setActiveWindow(dialog());
      answer(dialog());
    });
    window->actSaveChip->trigger();
  }
  // Key presses for any text, letters beyond ASCII too.
  static void type(QWidget* w, const QString& text) {
    // Cyrillic letters have no key code to pass here, so each event carries an unknown key and the
    // letter as its text.
    for (const QChar c : text)
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  static void clickRow(QListWidget* list, int row) {
    // Item rectangles are in viewport coordinates, and the viewport is what receives a list's
    // mouse events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(row)).center());
  }
};

TEST_F(SaveChipTest, TypedMarkingNameAndReorderedPinsMakeTheChip) {
  bool shown = false;
  runCommand([&](SaveChipDialog* d) {
    shown = d->isVisible();
    EXPECT_EQ(d->inputList->count(), 2);
    EXPECT_EQ(d->inputList->item(0)->text().toStdString(), "Переключатель1");
    EXPECT_EQ(d->outputList->count(), 1);
    EXPECT_FALSE(d->okButton->isEnabled());
    type(d->markEdit, "МОЯ1");
    type(d->nameEdit, "Моя схема");
    clickRow(d->inputList, 1);
    // Moves the selected second row up, giving Переключатель2, Переключатель1. The Inputs field
    // below must hold the names in this order, one to a line.
    QTest::mouseClick(d->inputUp, Qt::LeftButton);
    EXPECT_EQ(d->inputList->item(0)->text().toStdString(), "Переключатель2");
    QTest::mouseClick(d->okButton, Qt::LeftButton);
  });
  EXPECT_TRUE(shown);
  EXPECT_FALSE(dialog()->isVisible());
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(window->statusCheck->text().toStdString(), "Микросхема «МОЯ1» добавлена в базу");
  ComponentLibrary& lib = window->library();
  ASSERT_TRUE(lib.findChip("МОЯ1"));
  EXPECT_EQ(lib.microchips.asString("Elem_name"), "Моя схема");
  // The chip's Elem_name and the subcircuit's Name are the same text, and that is how the two
  // records belong together.
  const auto row = lib.subcircuits.findRecord("Name", "Моя схема");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->asString("Inputs"), "Переключатель2\r\nПереключатель1");
  EXPECT_EQ(row->asString("Outputs"), "Индикатор1");
}

TEST_F(SaveChipTest, ARefusalIsShownAndTheDialogStaysOpenUntilCancelled) {
  bool openAfterRefusal = false;
  runCommand([&](SaveChipDialog* d) {
    type(d->markEdit, "К155ЛА3");
    QTest::keyClick(d->markEdit, Qt::Key_Return);
    // Read while the answer runs, because the dialog is closed by the time runCommand returns.
    openAfterRefusal = d->isVisible();
    QTest::mouseClick(d->cancelButton, Qt::LeftButton);
  });
  EXPECT_TRUE(openAfterRefusal);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("«К155ЛА3» уже есть"), std::string::npos) << messages[0];
  EXPECT_EQ(window->library().microchips.RecordCount(), 17);

  // Enter with no marking does nothing; Escape closes.
  runCommand([&](SaveChipDialog* d) {
    QTest::keyClick(d->markEdit, Qt::Key_Return);
    openAfterRefusal = d->isVisible();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_TRUE(openAfterRefusal);
  // Still only the first refusal. The marking typed last time was not kept, or Enter would have
  // been refused again.
  EXPECT_EQ(messages.size(), 1U);
}

TEST_F(SaveChipTest, ARightClickOnAPlacedSubcircuitOpensItsInsideWithTheRunsLevels) {
  Workbench& wb = window->workbench();
  window->library().findChip("К155ТМ2");
  wb.addCurrentChip();
  doubleClick("D2.1");
  // The element placed last has the highest number, so the count is also its number, here 5.
  const int ff = inside(wb).schematic.ElementCount;
  moveTo(ff, 40, 10);
  wb.ConnectPins(2, 0, ff, 0);  // S̄ from Переключатель1
  window->field()->syncPictures();
  ElementPicture* pic = picture(ff);
  ASSERT_NE(pic, nullptr);
  // Inside the body, away from the legs.
  const QPoint body(pic->width() / 2, pic->height() / 3);
  input::mouse(pic, body, QEvent::MouseButtonPress, Qt::RightButton);
  input::mouse(pic, body, QEvent::MouseButtonRelease, Qt::RightButton);
  auto* menu = window->field()->findChild<QMenu*>("PopupMenu4");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
  // The command is expected to be the first entry of the menu.
  QAction* show = menu->actions().front();
  EXPECT_EQ(show->text().toStdString(), "Показать схему внутри");
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(show).center());
  ASSERT_NE(window->insideWindow, nullptr);
  const InsideWindow& w = *window->insideWindow;
  EXPECT_NE(w.windowTitle().toStdString().find("D2.1"), std::string::npos);
  EXPECT_EQ(w.inside().model().ElementCount, 12);  // four switches, six gates, two indicators
  // With the run, the inside's nets show levels: S̄ low sets Q, so Q's net is high.
  wb.resetSimulation();
  wb.runSession().runUnits(100);
  const Schematic& in = w.inside().model();
  // Finds the inside's net that reaches Индикатор1. The value -1 means none was found, and the
  // ASSERT below stops the test before it could be used as an index.
  int qNet = -1;
  for (std::size_t n = 0; n < in.NetList.size(); ++n) {
    for (const TConn& m : in.NetList[n]) {
      if (in.element(m.Element).Name == "Индикатор1") qNet = static_cast<int>(n);
    }
  }
  ASSERT_GE(qNet, 0);
  // The window was opened before the run, so it must follow the run's levels and not keep those
  // from its opening.
  EXPECT_EQ(w.level(static_cast<std::size_t>(qNet)), 1);
  // A gate's body has no such item.
  menu->hide();
  ElementPicture* gate = picture(1);
  input::mouse(gate, QPoint(gate->width() / 2, 4), QEvent::MouseButtonPress, Qt::RightButton);
  input::mouse(gate, QPoint(gate->width() / 2, 4), QEvent::MouseButtonRelease, Qt::RightButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(menu->isVisible());
}

}  // namespace
}  // namespace korvex
