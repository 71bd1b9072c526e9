#include "gui/gui_fixture.h"
#include "gui/main/navigator_model.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

class PlacementTest : public GuiTest {
 protected:
  // A real double-click on the node's row in the navigator.
  void doubleClickRow(const std::string& text) {
    window->TreeView1->expandAll();
    QCoreApplication::processEvents();
    auto* model = static_cast<NavigatorModel*>(window->TreeView1->model());
    const QModelIndex index = model->indexOf(node(text));
    ASSERT_TRUE(index.isValid()) << text;
    window->TreeView1->scrollTo(index);
    const QPoint at = window->TreeView1->visualRect(index).center();
    // A double click as the system delivers it: a click, then the second press as a double click.
    QTest::mouseClick(window->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(window->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
  }
  void scrollTo(int x, int y) {
    window->field()->horizontalScrollBar()->setValue(x);
    window->field()->verticalScrollBar()->setValue(y);
    QCoreApplication::processEvents();
  }
  // Whether the picture's top-left pixel is in the part of the field that is seen.
  bool cornerSeen(int element) {
    const QPoint corner = picture(element)->mapTo(window->field()->viewport(), QPoint(0, 0));
    return window->field()->viewport()->rect().contains(corner);
  }
};

TEST_F(PlacementTest, ANewElementGoesToTheVisibleTopLeftAndTheNextBesideIt) {
  Workbench& wb = window->workbench();
  for (int i = 0; i < 3; ++i) wb.addSpecialNode(ElementKind::Generator);
  scrollTo(305, 152);
  ASSERT_EQ(window->field()->horizontalScrollBar()->value(), 305);
  doubleClickRow("Генератор1");
  ASSERT_EQ(inside(wb).schematic.ElementCount, 1);
  // Field pixel 303 is the first seen: cell 31 is the first whose corner shows; row 15 likewise.
  EXPECT_EQ(inside(wb).schematic.element(1).X, 31);
  EXPECT_EQ(inside(wb).schematic.element(1).Y, 15);
  EXPECT_EQ(picture(1)->geometry().topLeft(), QPoint(31 * 10 + 2, 15 * 10 + 2));
  EXPECT_TRUE(cornerSeen(1));
  doubleClickRow("Генератор2");
  ASSERT_EQ(inside(wb).schematic.ElementCount, 2);
  EXPECT_EQ(inside(wb).schematic.element(2).X, 31 + 10);  // past the first one and a free cell
  EXPECT_EQ(inside(wb).schematic.element(2).Y, 15);
  EXPECT_TRUE(cornerSeen(2));
}

TEST_F(PlacementTest, AtAnotherZoomTheVisibleCellsFollowTheGridStep) {
  Workbench& wb = window->workbench();
  wb.addSpecialNode(ElementKind::Indicator);
  window->ComboBox1->setCurrentIndex(17);  // 200 %: 20 pixels a cell
  QCoreApplication::processEvents();
  scrollTo(1000, 602);
  doubleClickRow("Индикатор1");
  ASSERT_EQ(inside(wb).schematic.ElementCount, 1);
  EXPECT_EQ(inside(wb).schematic.element(1).X, 50);  // field pixel 998, rounded up to a node
  EXPECT_EQ(inside(wb).schematic.element(1).Y, 30);  // field pixel 600 is a node
  EXPECT_EQ(picture(1)->geometry().topLeft(), QPoint(50 * 20 + 2, 30 * 20 + 2));
  EXPECT_TRUE(cornerSeen(1));
}

}  // namespace
}  // namespace korvex
