#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "app/main_window.h"
#include "editor/field_painter.h"
#include "library/default_library.h"
#include "support/temp_dir.h"

namespace korvex {
namespace {

class GuiTest : public ::testing::Test {
 protected:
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
  void doubleClick(const std::string& text) {
    window->workbench().tree.selected = node(text);
    window->TreeView1DblClick();
  }
  ElementPicture* picture(int element) {
    return window->field()->pictureOf(window->workbench().schematic.element(element).Image->Id);
  }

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
  wb.schematic.element(1).X = 5;
  wb.schematic.element(1).Y = 3;
  wb.schematic.element(1).Image->Left = 5 * 10 + 2;
  wb.schematic.element(1).Image->Top = 3 * 10 + 2;
  window->ComboBox1->setCurrentIndex(17);  // 200 %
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
  node("К155ЛА3")->Text = "Нет такой";
  doubleClick("D1.1");
  EXPECT_EQ(wb.schematic.ElementCount, 0);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0].rfind("Внимание: ", 0), 0U);
}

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

TEST_F(GuiTest, ChooserAddsTheCurrentChipAndSearchMovesToIt) {
  window->Form13->show();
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
  EXPECT_EQ(window->field()->panel()->findChildren<ElementPicture*>().size(), 0);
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
  Settings back;
  back.InitCfg(dir.path() / "config" / "main.ini");
  EXPECT_TRUE(back.CreationSelection);
  EXPECT_EQ(back.Desktop, 0);
}

}  // namespace
}  // namespace korvex

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
