#include "gui/gui_fixture.h"

#include <QTimer>
#include <QToolBar>
#include <sstream>

namespace korvex {
namespace {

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

TEST(GuiWithoutLibrary, StartsAndItsCommandsFailWithMessages) {
  testing::TempDir dir;  // no bases folder
  TForm1 w(dir.path());
  std::vector<std::string> messages;
  w.message = [&](const QString&, const QString& text) { messages.push_back(text.toStdString()); };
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
  EXPECT_GE(messages.size(), 3U);
  w.workbench().tree.insert(nullptr, -1, "К155ЛА3");
  w.workbench().tree.insert(w.workbench().tree.top()[0].get(), -1, "D1.1", kIconNotPlaced);
  w.workbench().tree.selected = w.workbench().tree.top()[0]->Children[0].get();
  w.TreeView1DblClick();  // placement is refused with a message
  EXPECT_EQ(w.workbench().schematic.ElementCount, 0);
}

}  // namespace
}  // namespace korvex

namespace korvex {
namespace {

QWidget* toolButton(TForm1* w, QAction* a) {
  return w->findChild<QToolBar*>("ToolBar1")->widgetForAction(a);
}

// The line after the header that gives `code` the level `level`, and the stamp it falls at.
long long stampOf(const std::string& vcd, const std::string& code, char level) {
  std::istringstream in(vcd.substr(vcd.find("$enddefinitions")));
  std::string line;
  long long stamp = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') stamp = std::stoll(line.substr(1));
    if (line == std::string(1, level) + code) return stamp;
  }
  return -1;
}

// Time scale 0: the loop runs batches of units, and a double-click and the stop button,
// sent as mouse events while it runs, come through between two of them.
TEST_F(EditorTest, RunAtTimeScaleZeroTakesEventsBetweenBatchesAndRecordsItsVcd) {
  Workbench& wb = window->workbench();
  wb.schematic.NetList = {{{1, 0}, {2, 0}}};  // switch to indicator
  wb.schematic.changed();
  window->Form15->TrackBar1->setValue(0);
  const std::filesystem::path vcdFile = dir.path() / "run.vcd";
  window->askVcdName = [&] { return QString::fromStdString(vcdFile.string()); };
  QTest::mouseClick(toolButton(window.get(), window->actVcd), Qt::LeftButton);
  ASSERT_TRUE(window->actVcd->isChecked());

  const Bitmap low = wb.schematic.element(2).Image->Picture;
  std::int32_t toggledAt = -1;
  bool indicatorHigh = false;
  QTimer::singleShot(150, [&] {
    toggledAt = wb.sim.SimTime;
    QTest::mouseDClick(picture(1), Qt::LeftButton, {}, QPoint(10, 3));
  });
  QTimer::singleShot(400, [&] {
    indicatorHigh = wb.schematic.element(2).State;
    QTest::mouseClick(toolButton(window.get(), window->actStop), Qt::LeftButton);
  });
  QTest::mouseClick(toolButton(window.get(), window->actRun), Qt::LeftButton);

  // The loop ended with the click on stop and is idle again.
  EXPECT_TRUE(window->actRun->isEnabled());
  EXPECT_FALSE(window->actStop->isEnabled());
  EXPECT_TRUE(wb.schematic.element(1).State);
  EXPECT_TRUE(indicatorHigh);
  EXPECT_NE(wb.schematic.element(2).Image->Picture, low);
  // One unit per dispatch would make a few thousand units in this time.
  EXPECT_GT(wb.sim.SimTime, 20000);
  EXPECT_GT(toggledAt, 1000);
  EXPECT_EQ(window->statusTime->text().toStdString(),
            "Время: " + std::to_string(wb.sim.SimTime - 1));

  ASSERT_TRUE(std::filesystem::exists(vcdFile));
  EXPECT_FALSE(std::filesystem::exists(vcdFile.string() + ".part"));
  std::ifstream in(vcdFile, std::ios::binary);
  const std::string vcd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(vcd.find("$var wire 1 ! Переключатель1_out1 $end"), std::string::npos);
  ASSERT_NE(vcd.find("$var wire 1 \" Индикатор1 $end"), std::string::npos);
  // The switch's net rises in the first step of a unit after the toggle, the indicator
  // follows in the second.
  const long long net = stampOf(vcd, "!", '1');
  ASSERT_GE(net, 10LL * toggledAt);
  EXPECT_EQ(net % 10, 0);
  EXPECT_EQ(stampOf(vcd, "\"", '1'), net + 5);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace korvex
