/*
 * Drives the main window and its forms without a screen, calling the handlers that the widgets
 * would call and then reading widgets, pixels, the workbench and the library tables. The base
 * fixture builds a default library in a temporary folder and a window on it; the derived ones add
 * placed elements, ready answers to questions or another open form. Hooks on the window replace
 * modal boxes, so a test can read messages and answer prompts instead of waiting for a user.
 * Elements are numbered from 1 in the order they are placed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "app/main_window.h"
#include "editor/field_painter.h"
#include "library/bmp.h"
#include "library/default_library.h"
#include "support/temp_dir.h"

#include <fstream>

namespace korvex {
namespace {

class GuiTest : public ::testing::Test {
 protected:
  // The library files must exist before the window is made, which opens them as it starts. message
  // is replaced before show, so that warnings land in messages and no box waits for a click.
  void SetUp() override {
    createDefaultLibrary(dir.path() / "bases");
    window = std::make_unique<TForm1>(dir.path());
    window->message = [this](const QString& caption, const QString& text) {
      messages.push_back((caption + ": " + text).toStdString());
    };
    window->show();
    QCoreApplication::processEvents();
  }
  TreeNode* node(const std::string& text) {
    for (TreeNode* n : window->workbench().tree.nodes()) {
      if (n->Text == text) return n;
    }
    return nullptr;
  }
  // A text that no node has selects null and then places nothing, so a misspelled name shows up
  // only in a later count or index.
  void doubleClick(const std::string& text) {
    window->workbench().tree.selected = node(text);
    window->TreeView1DblClick();
  }
  ElementPicture* picture(int element) {
    return window->field()->pictureOf(window->workbench().schematic.element(element).Image->Id);
  }

  // Declared before window and so destroyed after it: the folder is still there while the window
  // goes.
  testing::TempDir dir;
  std::unique_ptr<TForm1> window;
  std::vector<std::string> messages;
};

TEST_F(GuiTest, StartsWithTheWindowsAndCommandsInPlace) {
  EXPECT_EQ(window->windowTitle().toStdString(), "Electronic Korvex v0.99");
  for (const char* name : {"TForm4", "TForm5", "TForm6", "TForm7", "TForm8", "TForm9", "TForm10", "TForm11",
                           "TForm12", "TForm13", "TForm14", "TForm15", "TForm16", "TForm17"}) {
    QWidget* w = window->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_FALSE(w->isVisible()) << name;
  }
  // 30% to 200% in steps of 10 makes 18 entries, which puts 100% at index 7.
  EXPECT_EQ(window->ComboBox1->count(), 18);
  EXPECT_EQ(window->ComboBox1->currentText().toStdString(), "100%");
  EXPECT_FALSE(window->actStop->isEnabled());
  EXPECT_FALSE(window->actPause->isEnabled());
  EXPECT_EQ(window->statusTime->text().toStdString(), "Время: ");
  EXPECT_EQ(window->Label1->text().toStdString(), "Label1");
  EXPECT_TRUE(window->startupErrors().empty());
  // LockBases defaults to true: the database commands are off.
  for (QAction* a : {window->actImages, window->actElements, window->actChipImages, window->actChips}) {
    EXPECT_FALSE(a->isEnabled());
  }
}

// DrawField works as a toggle: called over drawn wires it takes them away, and called again it
// brings the same pixels back. The test tries this at several zooms, with and without a
// highlighted net.
TEST_F(GuiTest, DrawFieldTwiceRestoresTheFieldAtEveryZoom) {
  Workbench& wb = window->workbench();
  window->library().findChip("К155ЛА3");
  wb.addCurrentChip();
  doubleClick("D1.1");
  doubleClick("D1.2");
  wb.schematic.element(1).X = 10;
  wb.schematic.element(1).Y = 10;
  wb.schematic.element(2).X = 30;
  wb.schematic.element(2).Y = 20;
  // Written straight into the model as pairs of element and pin: the first net joins pin 2 of
  // element 1 to pin 0 of element 2. changed follows, since no command announces the edit.
  wb.schematic.NetList = {{{1, 2}, {2, 0}}, {{2, 2}, {1, 1}}};
  wb.schematic.changed();
  for (int index : {0, 1, 7, 17}) {
    window->ComboBox1->setCurrentIndex(index);
    window->field()->HoverNet = index % 2 ? 0 : -1;
    const QImage drawn = window->field()->fieldImage().copy();
    window->field()->DrawField();
    EXPECT_NE(window->field()->fieldImage(), drawn) << index;  // the wires went
    window->field()->DrawField();
    EXPECT_EQ(window->field()->fieldImage(), drawn) << index;
  }
}

TEST_F(GuiTest, CornersAndStraightPiecesJoinWithoutGaps) {
  QImage field = makeFieldImage(10);
  paintBackground(field, 10, 0xFFFFFF, 0xFFFFFF);  // plain white
  // At 10 pixels a cell node (5, 5) is pixel (50, 50), and a piece reaches about half a cell to
  // each side: the first starts at x = 45, the corner turns at x = 60 and the last runs down to y
  // = 64. In nets, -1 means no net.
  NodeGrid wires(0), nets(-1);
  wires(5, 5) = code::kWestEast;
  wires(6, 5) = code::kWestSouth;
  wires(6, 6) = code::kNorthSouth;
  for (auto [x, y] : {std::pair{5, 5}, std::pair{6, 5}, std::pair{6, 6}}) nets(x, y) = 0;
  DrawField(field, wires, nets, 10, -1);
  for (int x = 45; x <= 60; ++x) EXPECT_EQ(field.pixel(x, 50) & 0xFFFFFF, 0u) << x;  // black
  for (int y = 50; y <= 64; ++y) EXPECT_EQ(field.pixel(60, y) & 0xFFFFFF, 0u) << y;
  EXPECT_EQ(field.pixel(44, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(GuiTest, PlacementGivesAPictureAtTheTopLeftCellAndZoomMovesIt) {
  Workbench& wb = window->workbench();
  wb.addSpecialNode(SpecialKind::Generator);
  doubleClick("Генератор1");
  ASSERT_EQ(wb.schematic.ElementCount, 1);
  ElementPicture* pic = picture(1);
  ASSERT_NE(pic, nullptr);
  EXPECT_TRUE(pic->isVisible());
  EXPECT_EQ(pic->geometry(), QRect(2, 2, 71, 81));
  // X and Y are cells while Left and Top are pixels. Writing one pair does not update the other,
  // so a test that moves an element by hand sets both.
  wb.schematic.element(1).X = 5;
  wb.schematic.element(1).Y = 3;
  wb.schematic.element(1).Image->Left = 5 * 10 + 2;
  wb.schematic.element(1).Image->Top = 3 * 10 + 2;
  window->ComboBox1->setCurrentIndex(17);  // 200 %
  // The position comes from the cells, 5 x 20 + 2 = 102, and the size from the picture, 71 x 20 /
  // 10 = 142. At 30% the size is cut to whole pixels: 213 / 10 = 21 and 243 / 10 = 24.
  EXPECT_EQ(pic->geometry(), QRect(5 * 20 + 2, 3 * 20 + 2, 142, 162));
  window->ComboBox1->setCurrentIndex(0);  // 30 %
  EXPECT_EQ(pic->geometry(), QRect(5 * 3 + 2, 3 * 3 + 2, 21, 24));
  EXPECT_EQ(wb.schematic.element(1).X, 5);
  EXPECT_EQ(window->field()->fieldImage().width(), 3 * 200 + 1);
}

TEST_F(GuiTest, RefusedPlacementShowsAWarningAndChangesNothing) {
  Workbench& wb = window->workbench();
  window->library().findChip("К155ЛА3");
  wb.addCurrentChip();
  // Placement looks the chip up by the group's text, so a marking that the library does not have
  // is refused before the table grows.
  node("К155ЛА3")->Text = "Нет такой";
  doubleClick("D1.1");
  EXPECT_EQ(wb.schematic.ElementCount, 0);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0].rfind("Внимание: ", 0), 0U);
}

TEST_F(GuiTest, WheelScrollsFifteenPixelsANotch) {
  // A window smaller than the field's 2001 pixels gives both scroll bars a range; without one
  // setValue(300) would be clamped.
  window->resize(700, 500);
  QCoreApplication::processEvents();
  FieldView* f = window->field();
  f->verticalScrollBar()->setValue(300);
  f->horizontalScrollBar()->setValue(300);
  // One notch is 120 units. A positive turn lowers the value, 300 - 15 = 285; true picks the
  // horizontal bar, and the negative turn raises it to 315.
  f->FormMouseWheel(false, 120);
  EXPECT_EQ(f->verticalScrollBar()->value(), 285);
  f->FormMouseWheel(true, -120);
  EXPECT_EQ(f->horizontalScrollBar()->value(), 315);
}

TEST_F(GuiTest, ChooserAddsTheCurrentChipAndSearchMovesToIt) {
  window->Form13->show();
  // A part of the marking is enough: "ЛН" moves the table's cursor to К155ЛН1, and the chooser
  // adds the chip that the cursor is on.
  window->Form14->Edit1->setText("ЛН");
  window->Form14->Button1Click();
  window->Form13->reload();
  EXPECT_EQ(window->library().microchips.asString("Mark"), "К155ЛН1");
  window->Form13->Button4Click();  // "Добавить": the dialog stays
  EXPECT_TRUE(window->Form13->isVisible());
  const auto& top = window->workbench().tree.top();
  ASSERT_EQ(top.size(), 1U);
  EXPECT_EQ(top[0]->Text, "К155ЛН1");
  EXPECT_EQ(top[0]->Children.size(), 6U);
  EXPECT_EQ(top[0]->Children[5]->Text, "D1.6");
  window->Form13->DBGrid1TitleClick(1);
  EXPECT_EQ(window->Form13->DBGrid1->horizontalHeaderItem(1)->text().toStdString(), "Тип*");
  window->Form13->DBGrid1->selectRow(0);
  window->Form13->Button2Click();  // "ОК": adds and closes
  EXPECT_FALSE(window->Form13->isVisible());
  EXPECT_EQ(top.size(), 2U);
}

TEST_F(GuiTest, OpenAfterSaveRestoresTheField) {
  Workbench& wb = window->workbench();
  wb.addSpecialNode(SpecialKind::Switch);
  wb.addSpecialNode(SpecialKind::Indicator);
  doubleClick("Переключатель1");
  doubleClick("Индикатор1");
  wb.schematic.element(2).X = 20;
  wb.schematic.element(2).Image->Left = 202;
  wb.schematic.NetList = {{{1, 0}, {2, 0}}};
  wb.schematic.changed();
  const QString file = QString::fromStdString((dir.path() / "s.tsv").string());
  window->saveTo(file);
  const QImage field = window->field()->fieldImage().copy();
  window->Button8Click();
  EXPECT_EQ(wb.schematic.ElementCount, 0);
  int pictures = 0;
  // Counts the picture widgets left on the panel, which an empty element table alone would not
  // reveal.
  for (QObject* child : window->field()->panel()->children()) pictures += dynamic_cast<ElementPicture*>(child) != nullptr;
  EXPECT_EQ(pictures, 0);
  window->openFrom(file);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(wb.schematic.ElementCount, 2);
  EXPECT_EQ(picture(2)->geometry(), QRect(202, 2, 21, 21));
  EXPECT_EQ(window->field()->fieldImage(), field);  // the same wires on the same background
}

TEST_F(GuiTest, NavigatorCollapsesAndComesBackToItsWidth) {
  window->Panel3Click();
  EXPECT_EQ(window->navigatorPanel->width(), 15);
  EXPECT_FALSE(window->Panel4->isHidden());
  window->Panel4Click();
  EXPECT_EQ(window->navigatorPanel->width(), 150);
  EXPECT_TRUE(window->Panel4->isHidden());
}

TEST_F(GuiTest, SettingsDialogAppliesAtOnceAndCancelKeepsIt) {
  TForm4* f = window->Form4;
  f->show();
  f->CheckBox2->setChecked(true);
  const int black = f->ColorBox1->findData(0);
  f->ColorBox1->setCurrentIndex(black);
  EXPECT_EQ(window->field()->fieldImage().pixel(1, 1) & 0xFFFFFF, 0u);  // repainted at once
  f->Button2->click();  // "Отмена" keeps the changes
  EXPECT_TRUE(window->workbench().settings.CreationSelection);
  window->close();  // writes the settings
  // A second Settings reads the file, so the check covers what was written and not what the window
  // still holds in memory.
  Settings back;
  back.InitCfg(dir.path() / "config" / "main.ini");
  EXPECT_TRUE(back.CreationSelection);
  EXPECT_EQ(back.Desktop, 0);
}

// The editor's mouse handling, driven through its handlers as the widgets would.
class EditorTest : public GuiTest {
 protected:
  // The order of the double-clicks fixes the indexes the tests use: 1 is the switch, 2 the
  // indicator, 3 the generator. moveTo changes only the model, so syncPictures has to bring the
  // widgets after it.
  void SetUp() override {
    GuiTest::SetUp();
    Workbench& wb = window->workbench();
    wb.addSpecialNode(SpecialKind::Switch);
    wb.addSpecialNode(SpecialKind::Indicator);
    wb.addSpecialNode(SpecialKind::Generator);
    doubleClick("Переключатель1");
    doubleClick("Индикатор1");
    doubleClick("Генератор1");
    moveTo(1, 5, 5);
    moveTo(2, 20, 5);
    moveTo(3, 5, 20);
    window->field()->syncPictures();
  }
  // Holds only at 100%, where a cell is 10 pixels.
  void moveTo(int e, int x, int y) {
    TElement& el = window->workbench().schematic.element(e);
    el.X = x;
    el.Y = y;
    el.Image->Left = x * 10 + 2;
    el.Image->Top = y * 10 + 2;
  }
  // The point is relative to what gets the event: a picture for the Image1 handlers, the field for
  // the Frame21Image1 handlers.
  MouseInput left(int x, int y, bool ctrl = false) { return {Qt::LeftButton, ctrl, QPoint(x, y)}; }
  void clickOn(int e, bool ctrl = false) {
    // (10, 3) is on the body, away from the pins; a press on a pin, such as (20, 10) on the
    // switch, would start a wire.
    window->field()->Image1MouseDown(picture(e), left(10, 3, ctrl));
    window->field()->Image1MouseUp(picture(e), left(10, 3, ctrl));
  }
  bool selected(int e) { return window->workbench().schematic.element(e).Selected; }
};

// A plain click on a selected element must keep the group, or a group could not be grabbed for
// dragging; on an unselected one it replaces the selection.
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
  // The picture's left edge starts at 5 x 10 + 2 = 52, so 7 pixels bring it to 59, still in cell
  // 5, and 8 bring it to 60, cell 6.
  f->Image1MouseMove(picture(1), left(17, 3));  // 7 pixels: not yet a cell
  EXPECT_EQ(s.element(1).X, 5);
  f->Image1MouseMove(picture(1), left(18, 3));  // 8 pixels: one cell right
  EXPECT_EQ(s.element(1).X, 6);
  EXPECT_EQ(s.element(2).X, 21);
  EXPECT_EQ(picture(2)->pos(), QPoint(212, 52));
  // Points are relative to the picture, which now stands at 62: three pixels left of the grip
  // makes 59, back in cell 5.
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
  // The point stays relative to the picture where the press was, even far outside it: field point
  // (203, 62) less the picture's (52, 52) is (151, 10).
  const QPoint target = QPoint(20 * 10 + 2 + 1, 5 * 10 + 2 + 10) - picture(1)->pos();
  f->Image1MouseMove(picture(1), left(target.x(), target.y()));
  f->Image1MouseUp(picture(1), left(target.x(), target.y()));
  EXPECT_EQ(wb.schematic.NetList, (std::vector<TConns>{{{1, 0}, {2, 0}}}));
  EXPECT_EQ(window->Label1->text().toStdString(), "1");
  // The switch's pin is at node (5 + 2, 5 + 1) = (7, 6) and the indicator's at (20 + 0, 5 + 1) =
  // (20, 6). NetGrid holds the net's index, 0 for the first.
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

// A wire that ends on the pin where it began must leave the model alone: no net with a single
// member, and no new text in Label1.
TEST_F(EditorTest, PressAndReleaseOnOnePinConnectsNothing) {
  FieldView* f = window->field();
  f->Image1MouseDown(picture(1), left(20, 10));
  f->Image1MouseUp(picture(1), left(20, 10));
  EXPECT_TRUE(window->workbench().schematic.NetList.empty());
  EXPECT_EQ(window->Label1->text().toStdString(), "Label1");
}

// The switch covers pixels 52 to 72 both ways. A band from 45 to 70 holds its top-left corner but
// not its far edge, so it selects the switch only while Full is off; a band to 80 holds all of it.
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

  // The menu command acts on the net under the mouse, and the move away had set HoverNet to -1.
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
  // Runs in place of the modal dialog: it checks the period shown, types new texts and returns
  // Accepted, as a user pressing "ОК" would.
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

TEST_F(GuiTest, TimeScaleBoxClampsAndRevertsAndDrivesTheRunLoop) {
  TForm15* f = window->Form15;
  // 2500 is cut to 1000, and an empty text gives back the last good value. The slider and the box
  // follow each other, and the window's scale follows the slider.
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

TEST_F(GuiTest, OscilloscopesWindowListsChannelsAndPlots) {
  Workbench& wb = window->workbench();
  window->N15Click();  // no oscilloscope: nothing
  EXPECT_FALSE(window->Form17->isVisible());
  for (int i = 0; i < 3; ++i) wb.addSpecialNode(SpecialKind::Oscilloscope);
  doubleClick("Осциллограф1");
  doubleClick("Осциллограф2");
  doubleClick("Осциллограф3");
  window->N15Click();
  TForm17* f = window->Form17;
  ASSERT_TRUE(f->isVisible());
  EXPECT_EQ(f->CheckListBox1->count(), 3);
  wb.tree.selected = node("Осциллограф2");
  // List items count from 0 and panels from 1, so oscilloscope 2 is item 1 and panels[2]. With its
  // strip hidden the third moves up to y = 60.
  window->Button5Click();  // its element goes: its channel loses the tick
  EXPECT_EQ(f->CheckListBox1->item(1)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(f->panels[1]->isVisible());
  EXPECT_FALSE(f->panels[2]->isVisible());
  EXPECT_EQ(f->panels[3]->y(), 60);
  EXPECT_EQ(f->height(), 185);
  wb.sim.SimReset();
  wb.sim.SimTime = 12;
  f->Button2Click(wb.sim.SimTime);
  const QPixmap plot = f->panels[1]->Image->pixmap();
  ASSERT_FALSE(plot.isNull());
  EXPECT_EQ(plot.width(), 321);
  EXPECT_EQ(plot.toImage().pixel(320, 30) & 0xFFFFFF, 0u);  // the low line at the right edge
}

class MicrochipsWindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Keeps the question's text and answers for the user. answer is read when the hook is called,
    // so a test may change it between clicks.
    window->prompts.ask = [this](const QString&, const QString& text) {
      questions.push_back(text.toStdString());
      return answer;
    };
    window->Form10->show();
  }
  Table& chips() { return window->library().microchips; }
  std::vector<std::string> questions;
  bool answer = true;
};

TEST_F(MicrochipsWindowTest, AddingAChipTakesTheCurrentElement) {
  TForm10* f = window->Form10;
  ASSERT_TRUE(window->library().findChip("К155ЛН1"));  // its element: НЕ
  // 25 characters, of which the first 20 are kept in the marking.
  f->Form11->Edit1->setText("К155ТЛ2К155ТЛ2К155ТЛ2К155");
  f->Form11->Button1Click();
  EXPECT_EQ(chips().RecordCount(), 8);
  EXPECT_EQ(chips().asString("Mark"), "К155ТЛ2К155ТЛ2К155ТЛ");
  // The new chip takes the element that was current, НЕ here. Its delays stay empty, and placement
  // refuses such a chip until they are filled in.
  EXPECT_EQ(chips().asString("Elem_name"), "НЕ");
  EXPECT_TRUE(chips().cell("React_Time_LH").empty());
  f->Form11->Edit1->setText("");
  f->Form11->Button1Click();
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0], "Внимание: Необходимо ввести тип элемента");
  f->Form11->Edit1->setText("К155ТЛ2К155ТЛ2К155ТЛ");
  f->Form11->Button1Click();  // the same marking with an empty type again: a duplicate key
  EXPECT_EQ(messages.size(), 2U);
  EXPECT_EQ(chips().RecordCount(), 8);
}

TEST_F(MicrochipsWindowTest, DeletingAsksFirst) {
  TForm10* f = window->Form10;
  answer = false;
  f->Button4Click();
  EXPECT_EQ(chips().RecordCount(), 7);
  ASSERT_EQ(questions.size(), 1U);
  EXPECT_EQ(questions[0], "Вы действительно хотите удалить текущий элемент");
  answer = true;
  // Starts from the first record, so that the one after it, К155ЛА3, is known to become current.
  chips().First();
  f->Button4Click();
  EXPECT_EQ(chips().RecordCount(), 6);
  EXPECT_EQ(chips().asString("Mark"), "К155ЛА3");  // the next one is current
}

TEST_F(MicrochipsWindowTest, ElementPickerSetsTheChipsElement) {
  TForm10* f = window->Form10;
  ASSERT_TRUE(window->library().findChip("К155ЛИ1"));
  f->Form12->show();
  // Only the elements cursor moves here. The picker must write into the chip that was current, so
  // the marking is checked to be the same afterwards.
  window->library().elements.locate([](const Table& t) { return t.asString("Name") == "4И"; });
  f->Form12->Button1Click();
  EXPECT_EQ(chips().asString("Elem_name"), "4И");
  EXPECT_EQ(chips().asString("Mark"), "К155ЛИ1");
}

TEST_F(MicrochipsWindowTest, TitlesSortAndEditsAreSavedOnOk) {
  TForm10* f = window->Form10;
  f->DBGrid1TitleClick(1);
  EXPECT_EQ(f->DBGrid1->horizontalHeaderItem(1)->text().toStdString(), "Тип*");
  EXPECT_EQ(chips().indexFieldNames(), "Type");
  // Sorting here leaves the chooser's title mark on the marking column.
  EXPECT_EQ(window->Form13->DBGrid1->horizontalHeaderItem(0)->text().toStdString(), "Маркировка*");
  ASSERT_TRUE(window->library().findChip("К155ЛЛ1"));
  BoundEdit* count = f->edits[1];  // Elem_Count
  count->setText("3");
  // setText clears the modified flag and does not emit editingFinished, as typing and leaving the
  // box would; both are supplied here so that the edit reaches the record.
  count->setModified(true);
  emit count->editingFinished();
  f->Button5Click();
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(chips().asInteger("Elem_Count"), 3);
  EXPECT_FALSE(chips().editing());
}

// Uses no fixture, because the ini file has to be there before the window is made. The library is
// created too, so that the commands have tables to work on.
TEST(GuiLock, LockOffEnablesThreeDatabaseCommands) {
  testing::TempDir dir;
  createDefaultLibrary(dir.path() / "bases");
  std::filesystem::create_directories(dir.path() / "config");
  std::ofstream(dir.path() / "config" / "main.ini") << "[Main]\r\nLockBases=0\r\n";
  TForm1 w(dir.path());
  w.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.actChips->isEnabled());
  EXPECT_TRUE(w.actElements->isEnabled());
  EXPECT_TRUE(w.actImages->isEnabled());
  EXPECT_FALSE(w.actChipImages->isEnabled());
}

class ElementsWindowTest : public MicrochipsWindowTest {
 protected:
  void SetUp() override {
    MicrochipsWindowTest::SetUp();
    window->Form10->hide();
    window->Form7->show();
  }
  Table& elements() { return window->library().elements; }
  Table& images() { return window->library().images; }
  // A small 24-bit bitmap file in the test's folder.
  QString bitmapFile(int w, int h) {
    const auto path = dir.path() / ("p" + std::to_string(w) + "x" + std::to_string(h) + ".bmp");
    // Binary mode keeps the bytes as they are. The stream is a temporary, closed at the end of the
    // statement, so the file is complete when its path is returned.
    std::ofstream(path, std::ios::binary) << encodeBmp24(Bitmap(w, h, 0x00FFFFFF));
    return QString::fromStdString(path.string());
  }
};

TEST_F(ElementsWindowTest, PreviewMarksTheLegsOfTheEditsAndFollowsTheCursors) {
  TForm7* f = window->Form7;
  ASSERT_TRUE(window->library().findChip("К155ЛА3"));  // element 2И-НЕ, picture 61 x 41
  EXPECT_EQ(images().asString("Name"), "2И-НЕ");
  // The picture's height limits how many rows can be typed: 41 pixels give 3 and 101 give 9, one
  // less than the whole tens.
  EXPECT_EQ(f->DBEdit3->maxLength(), 3);  // 41 pixels high: three leg rows
  // "101" marks input rows 1 and 3, and "01" marks output row 2. Rows are 10 pixels apart, so row
  // 1 is checked at y = 7 and row 2 at y = 17.
  f->DBEdit3->setText("101");
  f->DBEdit4->setText("01");
  EXPECT_EQ(f->preview.pixel(2, 7) & 0xFFFFFF, 0xFF0000u);   // input marker of row 1
  EXPECT_EQ(f->preview.pixel(57, 17) & 0xFFFFFF, 0xFF0000u);  // output marker of row 2
  f->DBEdit3->setText("000");
  EXPECT_NE(f->preview.pixel(2, 7) & 0xFFFFFF, 0xFF0000u);  // markers do not pile up
  ASSERT_TRUE(window->library().findChip("К155ЛА2"));  // picture 101 high
  EXPECT_EQ(f->DBEdit3->maxLength(), 9);
}

TEST_F(ElementsWindowTest, AddingAnElementTakesThePictureTheImagesCursorIsOn) {
  TForm7* f = window->Form7;
  // findChip brings the elements and images cursors along, so the current picture is 4И and the
  // new element takes it.
  ASSERT_TRUE(window->library().findChip("К155ЛИ6"));  // 4И
  f->Form9->Edit1->setText("3И");
  f->Form9->Button1Click();
  EXPECT_EQ(elements().asString("Name"), "3И");
  EXPECT_EQ(elements().asString("Image_Name"), "4И");
  EXPECT_EQ(elements().asString("Int_Define"), "");
  f->Form9->Button1Click();  // the same name again
  EXPECT_EQ(messages.size(), 1U);
  answer = true;
  f->Button7Click();
  // One element was added, the repeated name was refused and one was deleted, which leaves as many
  // as at the start.
  EXPECT_EQ(elements().RecordCount(), 7);
}

TEST_F(ElementsWindowTest, PicturePickerSetsOrRestoresThePicture) {
  TForm7* f = window->Form7;
  ASSERT_TRUE(window->library().findChip("К155ЛИ1"));  // 2И
  f->Form8->show();
  // Browsing moves the shared images cursor, so cancel has to put it back on the element's own
  // picture, while the other button stores the chosen name in the element.
  images().locate([](const Table& t) { return t.asString("Name") == "4И"; });
  f->Form8->Button2Click();  // cancel: back to the element's own picture
  EXPECT_EQ(images().asString("Name"), "2И");
  f->Form8->show();
  images().locate([](const Table& t) { return t.asString("Name") == "4И"; });
  f->Form8->Button1Click();
  EXPECT_EQ(elements().asString("Image_Name"), "4И");
}

TEST_F(ElementsWindowTest, ImagesWindowAddsAndReplacesPicturesFromBitmapFiles) {
  TForm5* f = window->Form5;
  window->Form7->hide();
  f->show();
  QString chosen = bitmapFile(41, 31);
  // Holds chosen by reference: each later assignment decides which file the next click gets.
  f->askPicture = [&] { return chosen; };
  f->Form6->Edit1->setText(QString(45, QChar('x')));
  f->Form6->Button1Click();
  EXPECT_EQ(images().asString("Name"), std::string(40, 'x'));
  EXPECT_EQ(decodeBmp(decodePictureField(images().cell("Image").text)).width, 41);
  chosen = bitmapFile(21, 21);
  f->Button1Click();
  EXPECT_EQ(decodeBmp(decodePictureField(images().cell("Image").text)).width, 21);
  const auto junk = dir.path() / "junk.bmp";
  std::ofstream(junk) << "not a bitmap";
  chosen = QString::fromStdString(junk.string());
  f->Button1Click();  // refused with a message; the picture stays
  EXPECT_EQ(messages.size(), 1U);
  EXPECT_EQ(decodeBmp(decodePictureField(images().cell("Image").text)).width, 21);
  answer = true;
  f->Button3Click();
  EXPECT_EQ(questions.back(), "Вы действительно хотите удалить текущую картинку");
  EXPECT_EQ(images().RecordCount(), 7);
}

TEST(GuiWithoutLibrary, StartsAndItsCommandsFailWithMessages) {
  testing::TempDir dir;  // no bases folder
  TForm1 w(dir.path());
  std::vector<std::string> messages;
  w.message = [&](const QString&, const QString& text) { messages.push_back(text.toStdString()); };
  // Says yes to each question, so that the delete commands go past the prompt and meet the absent
  // tables.
  w.prompts.ask = [](const QString&, const QString&) { return true; };
  w.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(w.startupErrors().size(), 3U);
  w.Form10->show();
  w.Form10->Button4Click();
  w.Form10->Form11->Edit1->setText("К1");
  w.Form10->Form11->Button1Click();
  w.Form10->Button5Click();
  w.Form7->Button7Click();
  w.Form7->Button5Click();
  w.Form5->Button3Click();
  w.Form5->Button4Click();
  w.Form13->Button4Click();  // adding a chip with no table
  // A lower bound, so a click that finds nothing to do may stay silent; none of them may throw or
  // crash.
  EXPECT_GE(messages.size(), 3U);
  // Built by hand, because no chip can be taken from an absent table. The node needs
  // kIconNotPlaced, or placement would skip it before asking the library.
  w.workbench().tree.insert(nullptr, -1, "К155ЛА3");
  w.workbench().tree.insert(w.workbench().tree.top()[0].get(), -1, "D1.1", kIconNotPlaced);
  w.workbench().tree.selected = w.workbench().tree.top()[0]->Children[0].get();
  w.TreeView1DblClick();  // placement is refused with a message
  EXPECT_EQ(w.workbench().schematic.ElementCount, 0);
}

}  // namespace
}  // namespace korvex

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin in the constructor; offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
