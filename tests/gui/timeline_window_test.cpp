#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include "gui/gui_fixture.h"

namespace korvex {
namespace {

// The switch wired to the indicator (the wire runs along row 6), as the editor's tests have it.
class TimelineWindowTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    window->workbench().ConnectPins(1, 0, 2, 0);
    window->Button4Click();
  }
  QWidget* field() { return window->field()->fieldWidget(); }
  // Right-clicks at pos of w and picks the item of the menu that opens.
  void menuItem(QWidget* w, QPoint pos, const char* menuName, const QString& item) {
    input::mouse(w, pos, QEvent::MouseButtonPress, Qt::RightButton, {}, 1000);
    input::mouse(w, pos, QEvent::MouseButtonRelease, Qt::RightButton);
    auto* menu = window->field()->findChild<QMenu*>(menuName);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 1000));
    for (QAction* a : menu->actions()) {
      if (a->text() == item) {
        input::click(menu, menu->actionGeometry(a).center());
        return;
      }
    }
    FAIL() << item.toStdString();
  }
};

TEST_F(TimelineWindowTest, WireAddedFromItsMenuIsRecordedZoomedAndReadAtTheCursor) {
  input::move(field(), QPoint(120, 61));  // over the wire
  ASSERT_EQ(window->field()->HoverNet, 0);
  menuItem(field(), QPoint(120, 61), "PopupMenu2", "Добавить в диаграмму");
  TimelineWindow* tw = window->timelineWindow;
  ASSERT_TRUE(tw->isVisible());
  ASSERT_EQ(window->timeline().rows().size(), 1u);
  EXPECT_EQ(window->timeline().rows()[0].name, "Переключатель1 выход 1");

  // The same net from the indicator's pin is not added twice.
  menuItem(picture(2), QPoint(1, 10), "PopupMenu3", "Добавить в диаграмму");
  EXPECT_EQ(window->timeline().rows().size(), 1u);
  ASSERT_EQ(messages.size(), 1u);

  // A run: the switch on for units 0 to 39, then off until 80.
  Workbench& wb = window->workbench();
  wb.resetSimulation();
  window->timeline().restart();
  wb.toggleSwitch(1);
  wb.runSession().runUnits(40);
  wb.toggleSwitch(1);
  wb.runSession().runUnits(40);
  tw->refresh();
  const LevelHistory& h = window->timeline().rows()[0].history;
  ASSERT_EQ(h.changes().size(), 2u);
  EXPECT_TRUE(h.levelAt(40));
  EXPECT_FALSE(h.levelAt(100));

  // Zoom: the button, then Ctrl and the wheel over the waves.
  TimelineView* v = tw->view;
  const double width = v->unitWidth;
  input::activate(tw);
  input::click(tw->zoomIn, tw->zoomIn->rect().center());
  EXPECT_DOUBLE_EQ(v->unitWidth, width * 2);
  input::wheel(v, QPoint(300, 40), 120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(v->unitWidth, width * 4);
  input::click(tw->zoomOut, tw->zoomOut->rect().center());
  EXPECT_DOUBLE_EQ(v->unitWidth, width * 2);
  // The whole run in view: scrolled back to its start.
  input::click(tw->fit, tw->fit->rect().center());
  EXPECT_EQ(v->left, 0);
  EXPECT_GE(v->visibleStamps(), 160);

  // The cursor at unit 20 reads the switch high, at unit 60 low.
  input::click(v, QPoint(static_cast<int>(v->xOf(40)), 40));
  ASSERT_TRUE(v->cursor.has_value());
  EXPECT_NEAR(static_cast<double>(*v->cursor), 40, 1);
  EXPECT_TRUE(tw->readout->text().contains("Переключатель1 выход 1: 1"))
      << tw->readout->text().toStdString();
  EXPECT_TRUE(tw->readout->text().startsWith("Время: 20"));
  input::click(v, QPoint(static_cast<int>(v->xOf(120)), 40));
  EXPECT_TRUE(tw->readout->text().contains("Переключатель1 выход 1: 0"));

  // Closer, the run no longer fits: the newest time is at the right edge, and a click on the
  // scroll bar's left part goes back over the run and stays there.
  for (int i = 0; i < 3; ++i) input::click(tw->zoomIn, tw->zoomIn->rect().center());
  tw->refresh();
  const std::int64_t newest = v->left;
  ASSERT_GT(newest, 0);
  EXPECT_GE(v->left + v->visibleStamps(), window->timeline().end() - 2);
  input::click(tw->scroll, QPoint(20, tw->scroll->height() / 2));
  EXPECT_LT(v->left, newest);
  const std::int64_t back = v->left;
  wb.runSession().runUnits(10);
  tw->refresh();
  EXPECT_EQ(v->left, back);

  // The exports.
  for (const char* name : {"t.png", "t.svg", "t.vcd"}) {
    const auto file = dir.path() / name;
    tw->askExportName = [&file] { return QString::fromStdString(file.string()); };
    input::click(tw->exportButton, tw->exportButton->rect().center());
    ASSERT_TRUE(std::filesystem::exists(file)) << name;
    EXPECT_GT(std::filesystem::file_size(file), 100u) << name;
  }
  EXPECT_FALSE(QImage(QString::fromStdString((dir.path() / "t.png").string())).isNull());
  // A file of another kind is refused with a message.
  tw->askExportName = [this] { return QString::fromStdString((dir.path() / "t.txt").string()); };
  input::click(tw->exportButton, tw->exportButton->rect().center());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.txt"));
  EXPECT_TRUE(tw->readout->text().contains(".vcd"));
}

TEST_F(TimelineWindowTest, RowGoesFromItsOwnMenu) {
  ASSERT_TRUE(window->timeline().addNet(1, 0));
  window->showTimeline();
  TimelineView* v = window->timelineWindow->view;
  input::activate(window->timelineWindow);
  // The menu is modal: its item is chosen once it shows.
  QTimer::singleShot(100, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Убрать из диаграммы");
    input::click(menu, menu->actionGeometry(menu->actions()[0]).center());
  });
  const QPoint onRow(40, TimelineView::kTop + TimelineView::kRow / 2);
  input::mouse(v, onRow, QEvent::MouseButtonPress, Qt::RightButton, {}, 1000);
  input::mouse(v, onRow, QEvent::MouseButtonRelease, Qt::RightButton);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onRow, v->mapToGlobal(onRow));
  QCoreApplication::sendEvent(v, &menuEvent);
  EXPECT_TRUE(window->timeline().rows().empty());
}

TEST_F(TimelineWindowTest, OscilloscopesAreRowsAndTheMenuOpensTheWindow) {
  Workbench& wb = window->workbench();
  wb.addSpecialNode(ElementKind::Oscilloscope);
  doubleClick("Осциллограф1");
  window->showTimeline();
  ASSERT_EQ(window->timeline().rows().size(), 1u);
  EXPECT_TRUE(window->timeline().rows()[0].scope);
  EXPECT_EQ(window->timeline().rows()[0].name, "Осциллограф1");
  EXPECT_TRUE(window->timelineWindow->bound->text().contains("100000"));
  EXPECT_EQ(window->actTimeline->text().toStdString(), "Временная диаграмма");
  // A new schematic has rows of its own.
  ASSERT_TRUE(window->timeline().addNet(1, 0));
  window->Button8Click();
  EXPECT_TRUE(window->timeline().rows().empty());
}

}  // namespace
}  // namespace korvex
