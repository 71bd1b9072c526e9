#include <QHelpEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <set>

#include "gui/gui_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

// Sends the tool tip request a resting mouse makes and returns the tip that shows.
// A tip shown before is hidden first (the hiding takes a moment).
QString tipAt(QWidget* w, QPoint at) {
  if (QToolTip::isVisible()) {
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
  }
  QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
  QApplication::sendEvent(w, &e);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(GuiTest, EveryToolBarButtonHasARussianTip) {
  auto* bar = window->findChild<QToolBar*>("ToolBar1");
  ASSERT_NE(bar, nullptr);
  std::set<QString> tips;
  int buttons = 0;
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    QWidget* w = bar->widgetForAction(a);
    ASSERT_NE(w, nullptr);
    const QString tip = tipAt(w, w->rect().center());
    EXPECT_FALSE(tip.isEmpty()) << a->text().toStdString();
    EXPECT_TRUE(tip.contains(QRegularExpression("[А-Яа-я]"))) << tip.toStdString();
    tips.insert(tip);
    ++buttons;
  }
  EXPECT_EQ(buttons, 10);  // New, Open, Save as, Run, Stop, Pause, VCD, zoom, time scale, scopes
  EXPECT_EQ(tips.size(), 10U);  // each says its own thing
  QWidget* run = bar->widgetForAction(window->actRun);
  EXPECT_EQ(tipAt(run, run->rect().center()).toStdString(), "Запустить моделирование");
  QWidget* stop = bar->widgetForAction(window->actStop);
  EXPECT_FALSE(stop->isEnabled());  // a disabled button still explains itself
  EXPECT_EQ(tipAt(stop, stop->rect().center()).toStdString(), "Остановить моделирование");
}

TEST_F(GuiTest, APinUnderTheMouseShowsItsElementAndNumber) {
  Workbench& wb = window->workbench();
  wb.addSpecialNode(ElementKind::Generator);
  doubleClick("Генератор1");
  ElementPicture* pic = picture(1);
  // The generator's outputs are at rows 2 and 6 of its right edge (column 7).
  EXPECT_EQ(tipAt(pic, QPoint(68, 20)).toStdString(), "Генератор1, выход 1");
  EXPECT_EQ(tipAt(pic, QPoint(66, 61)).toStdString(), "Генератор1, выход 2");
  EXPECT_EQ(tipAt(pic, QPoint(30, 40)).toStdString(), "");  // the body, no pin
  EXPECT_EQ(tipAt(window->field()->fieldWidget(), QPoint(400, 400)).toStdString(), "");
}

TEST_F(GuiTest, WhileARunIsOnThePinTipShowsTheLevel) {
  Workbench& wb = window->workbench();
  wb.addSpecialNode(ElementKind::Switch);
  doubleClick("Переключатель1");
  ElementPicture* pic = picture(1);
  QString during;
  QTimer::singleShot(20, window.get(), [&] { wb.toggleSwitch(1); });  // on after the run's reset
  QTimer::singleShot(200, window.get(), [&] {
    during = tipAt(pic, QPoint(18, 10));
    inside(wb).sim.StopRequested = true;
  });
  window->ToolButton6Click();
  EXPECT_EQ(during.toStdString(), "Переключатель1, выход 1, уровень 1");
  EXPECT_EQ(tipAt(pic, QPoint(18, 10)).toStdString(), "Переключатель1, выход 1");  // run over
}

}  // namespace
}  // namespace korvex
