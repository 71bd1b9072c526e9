// The editor by hand: gestures, keys and messages as a user meets them.
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

#include "base/text.h"
#include "gui/gui_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A switch (1), an indicator (2) and a generator (3) in known cells, the window active so
// that its shortcuts take keys.
class HandTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    placeSwitchIndicatorGenerator();
    moveTo(1, 5, 5);
    moveTo(2, 20, 5);
    moveTo(3, 5, 20);
    window->Button4Click();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->field()->setFocus();
  }
  Workbench& wb() { return window->workbench(); }
  Schematic& schematic() { return inside(window->workbench()).schematic; }
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(window->field(), static_cast<Qt::Key>(k), m);
  }
  QPoint cellOf(int e) { return {schematic().element(e).X, schematic().element(e).Y}; }
  // The three files of a save, as one string.
  std::string saved(const std::string& name) {
    const auto file = dir.path() / (name + ".tsv");
    EXPECT_TRUE(window->saveTo(QString::fromStdString(file.string())));
    std::string all;
    for (const char* end : {".tsv", ".esv", ".csv"}) {
      all += bytesOf(std::filesystem::path(file).replace_extension(end)) + "|";
    }
    return all;
  }
  // A node halfway along the net's wire, away from the pins, in panel pixels.
  QPoint wireNode(int net) {
    const Router& r = wb().wires();
    std::vector<QPoint> nodes;
    for (int y = 0; y <= 200; ++y)
      for (int x = 0; x <= 200; ++x)
        if (r.NetGrid(x, y) == net && r.WireGrid(x, y) != 0) nodes.emplace_back(x, y);
    if (nodes.empty()) {
      ADD_FAILURE() << "net " << net << " has no wire";
      return {};
    }
    const int g = wb().gridStep();
    return nodes[nodes.size() / 2] * g + QPoint(2, 2);
  }
  // A wire drawn from `from` on e's picture through panel points, released at the last one.
  void wire(int e, QPoint from, const std::vector<QPoint>& through) {
    ElementPicture* pic = picture(e);
    QTest::mousePress(pic, Qt::LeftButton, {}, from);
    for (const QPoint& p : through) QTest::mouseMove(pic, p - pic->pos());
    QTest::mouseRelease(pic, Qt::LeftButton, {}, through.back() - pic->pos());
  }
  // The generator's two outputs in panel pixels.
  QPoint generatorPin(int k) { return picture(3)->pos() + QPoint(66, k == 0 ? 20 : 60); }
};

// A drag that shorts outputs says so in the status bar and draws the net in the warning
// colour; undoing it mends both.
TEST_F(HandTest, AShortMadeByADragIsNamedAndDrawnInTheWarningColour) {
  wb().ConnectPins(1, 0, 2, 0);
  window->Button4Click();
  const QPoint node = wireNode(0) - QPoint(2, 2);
  const QRgb plain = window->field()->fieldImage().pixel(node) & 0xFFFFFF;
  EXPECT_EQ(window->statusCheck->text(), "");
  wire(3, {66, 20}, {wireNode(0), generatorPin(1)});
  EXPECT_EQ(window->statusCheck->text().toStdString(),
            "Замыкание выходов: Переключатель1 (выход 1), Генератор1 (выход 1), Генератор1 "
            "(выход 2)");
  EXPECT_EQ(window->field()->fieldImage().pixel(node) & 0xFFFFFF, 0xFF0000U);
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(window->statusCheck->text(), "");
  EXPECT_EQ(window->field()->fieldImage().pixel(node) & 0xFFFFFF, plain);
}

// "Проверить схему" lists what is wrong; choosing a row selects its elements.
TEST_F(HandTest, TheCheckWindowListsFindingsAndSelectsThem) {
  wb().ConnectPins(3, 0, 1, 0);  // the generator and the switch drive one net
  window->actCheck->trigger();
  QListWidget* list = window->checkWindow->FindingList;
  ASSERT_TRUE(window->checkWindow->isVisible());
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text().toStdString(),
            "Замыкание выходов: Генератор1 (выход 1), Переключатель1 (выход 1)");
  EXPECT_EQ(list->item(1)->text().toStdString(),
            "Вход ни к чему не подключён: Индикатор1 (вход 1)");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(1)).center());
  EXPECT_TRUE(schematic().element(2).Selected);
  EXPECT_FALSE(schematic().element(1).Selected);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(0)).center());
  EXPECT_TRUE(schematic().element(1).Selected && schematic().element(3).Selected);
  EXPECT_FALSE(schematic().element(2).Selected);
  // Mended while the window is open: its rows follow the next command.
  window->field()->setFocus();
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(list->count(), 1);
}

TEST_F(HandTest, AWireDraggedAcrossAnotherNetIsUndoneByOneCtrlZ) {
  wb().ConnectPins(1, 0, 2, 0);
  window->Button4Click();
  const std::string before = saved("a");
  // Over the switch's wire, then onto the generator's other output: two joins in one release.
  wire(3, {66, 20}, {wireNode(0), generatorPin(1)});
  ASSERT_EQ(schematic().NetList.size(), 1U);
  ASSERT_EQ(schematic().NetList[0].size(), 4U);
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(saved("b"), before);
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(schematic().NetList[0].size(), 4U);
}

// One press-and-drag on an element not selected moves it, alone, as one step.
TEST_F(HandTest, PressingAnUnselectedElementAndDraggingMovesIt) {
  QTest::mouseClick(picture(2), Qt::LeftButton, {}, {10, 3});
  ASSERT_TRUE(schematic().element(2).Selected);
  const std::size_t steps = wb().history().undoCount();
  ElementPicture* pic = picture(1);
  QTest::mousePress(pic, Qt::LeftButton, {}, {10, 3});
  EXPECT_TRUE(schematic().element(1).Selected);
  EXPECT_FALSE(schematic().element(2).Selected);
  QTest::mouseMove(pic, {40, 23});
  QTest::mouseRelease(pic, Qt::LeftButton, {}, {10, 3});
  EXPECT_EQ(cellOf(1), QPoint(8, 7));
  EXPECT_EQ(cellOf(2), QPoint(20, 5));
  EXPECT_EQ(wb().history().undoCount(), steps + 1);
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(cellOf(1), QPoint(5, 5));
}

TEST_F(HandTest, CtrlClickTogglesOneElement) {
  QTest::mouseClick(picture(1), Qt::LeftButton, {}, {10, 3});
  QTest::mouseClick(picture(2), Qt::LeftButton, Qt::ControlModifier, {10, 3});
  EXPECT_TRUE(schematic().element(1).Selected && schematic().element(2).Selected);
  QTest::mouseClick(picture(1), Qt::LeftButton, Qt::ControlModifier, {10, 3});
  EXPECT_FALSE(schematic().element(1).Selected);
  EXPECT_TRUE(schematic().element(2).Selected);
  EXPECT_EQ(cellOf(1), QPoint(5, 5));
}

// Arrows move the selection a cell, Shift five; a key held down (its repeats) is one step,
// and an element at the edge keeps that coordinate.
TEST_F(HandTest, ArrowKeysMoveTheSelectionOneStepPerRun) {
  QTest::mouseClick(picture(1), Qt::LeftButton, {}, {10, 3});
  QTest::mouseClick(picture(3), Qt::LeftButton, Qt::ControlModifier, {30, 40});
  const std::size_t steps = wb().history().undoCount();
  const auto send = [this](QEvent::Type type, int k, Qt::KeyboardModifiers m, bool repeat) {
    QKeyEvent e(type, k, m, QString(), repeat);
    QApplication::sendEvent(window->field(), &e);
  };
  send(QEvent::KeyPress, Qt::Key_Right, {}, false);
  for (int i = 0; i < 2; ++i) {
    send(QEvent::KeyRelease, Qt::Key_Right, {}, true);
    send(QEvent::KeyPress, Qt::Key_Right, {}, true);
  }
  send(QEvent::KeyRelease, Qt::Key_Right, {}, false);
  EXPECT_EQ(cellOf(1), QPoint(8, 5));
  EXPECT_EQ(cellOf(3), QPoint(8, 20));
  EXPECT_EQ(wb().history().undoCount(), steps + 1);
  key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(cellOf(1), QPoint(8, 0));
  EXPECT_EQ(cellOf(3), QPoint(8, 15));
  key(Qt::Key_Up);  // the switch is at the top edge; the generator goes on
  EXPECT_EQ(cellOf(1), QPoint(8, 0));
  EXPECT_EQ(cellOf(3), QPoint(8, 14));
  EXPECT_EQ(wb().history().undoCount(), steps + 3);
  key(Qt::Key_Z, Qt::ControlModifier);
  key(Qt::Key_Z, Qt::ControlModifier);
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(cellOf(1), QPoint(5, 5));
  EXPECT_EQ(cellOf(3), QPoint(5, 20));
  EXPECT_EQ(picture(1)->pos(), QPoint(52, 52));
}

// As the window system delivers them: the click on the element gives the field the keys.
TEST_F(HandTest, ArrowKeysReachTheFieldAfterAClickOnAnElement) {
  window->TreeView1->setFocus();
  input::click(picture(1), {10, 3});
  input::key(window.get(), Qt::Key_Right);
  EXPECT_EQ(cellOf(1), QPoint(6, 5));
  EXPECT_EQ(cellOf(2), QPoint(20, 5));
}

// A navigator node dragged onto the field places its element at the cell it is dropped on,
// or at the nearest one with room when that is taken; each drop is one step.
TEST_F(HandTest, ANodeDroppedOnTheFieldIsPlacedThere) {
  window->addSpecial(ElementKind::Indicator);
  window->addSpecial(ElementKind::Indicator);
  auto* model = static_cast<NavigatorModel*>(window->TreeView1->model());
  EXPECT_FALSE(model->flags(model->indexOf(node("Индикатор1"))) & Qt::ItemIsDragEnabled);
  const auto drop = [&](const std::string& text, QPoint cell) {
    const QModelIndex index = model->indexOf(node(text));
    ASSERT_TRUE(model->flags(index) & Qt::ItemIsDragEnabled);
    std::unique_ptr<QMimeData> data(model->mimeData({index}));
    QWidget* viewport = window->field()->viewport();
    const int g = wb().gridStep();
    const QPoint at = window->field()->fieldWidget()->mapTo(viewport, cell * g + QPoint(3, 3));
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &dropEvent);
    EXPECT_TRUE(dropEvent.isAccepted());
  };
  drop("Индикатор2", {40, 30});
  ASSERT_EQ(schematic().ElementCount, 4);
  EXPECT_EQ(schematic().element(4).Name, "Индикатор2");
  EXPECT_EQ(cellOf(4), QPoint(40, 30));
  EXPECT_EQ(picture(4)->pos(), QPoint(402, 302));
  drop("Индикатор3", {41, 31});  // on the first: beside it, one free cell between
  ASSERT_EQ(schematic().ElementCount, 5);
  EXPECT_EQ(cellOf(5), QPoint(45, 31));
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(schematic().ElementCount, 4);
}

// Everything copied and pasted back: the saved files hold every element and net twice, the
// chip under a new number; the copies are the selection, and one Ctrl+Z takes them away.
TEST_F(HandTest, SelectAllCopyPasteSaveDoublesElementsAndNets) {
  ASSERT_TRUE(window->library().findChip("К155ЛА3"));
  wb().addCurrentChip();
  doubleClick("D1.1");
  moveTo(4, 30, 30);
  wb().ConnectPins(1, 0, 2, 0);
  wb().ConnectPins(3, 0, 4, 0);
  window->TreeView1->expandAll();
  window->activateWindow();
  window->field()->setFocus();
  const auto tree = [this] {
    std::vector<std::string> texts;
    for (TreeNode* n : inside(wb()).tree.nodes()) texts.push_back(n->Text);
    return texts;
  };
  const std::vector<std::string> before = tree();
  key(Qt::Key_A, Qt::ControlModifier);
  key(Qt::Key_C, Qt::ControlModifier);
  key(Qt::Key_V, Qt::ControlModifier);
  window->askSaveName = [this] {
    return QString::fromStdString((dir.path() / "two.tsv").string());
  };
  key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "two.esv"), 8U * 40U);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "two.csv"), 4U * 3U * 8U);
  const std::string names = bytesOf(dir.path() / "two.tsv");
  for (const char* n : {"D2.1", "Переключатель2", "Индикатор2", "Генератор2"}) {
    EXPECT_NE(names.find(toCp1251(n)), std::string::npos) << n;
  }
  EXPECT_EQ(schematic().NetList,
            (std::vector<TConns>{
                {{1, 0}, {2, 0}}, {{3, 0}, {4, 0}}, {{5, 0}, {6, 0}}, {{7, 0}, {8, 0}}}));
  for (int e = 1; e <= 8; ++e) EXPECT_EQ(schematic().element(e).Selected, e > 4) << e;
  // The copies keep their layout, beside the originals and clear of them.
  EXPECT_EQ(cellOf(6) - cellOf(5), cellOf(2) - cellOf(1));
  EXPECT_EQ(cellOf(8) - cellOf(5), cellOf(4) - cellOf(1));
  EXPECT_GT(cellOf(5).x(), cellOf(4).x());
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(schematic().ElementCount, 4);
  EXPECT_EQ(schematic().NetList.size(), 2U);
  EXPECT_EQ(tree(), before);
}

// A paste lands with the mouse; cut takes the elements away, Ctrl+D copies beside them.
TEST_F(HandTest, CutPasteAtTheMouseAndDuplicate) {
  wb().ConnectPins(1, 0, 2, 0);
  QTest::mouseClick(picture(1), Qt::LeftButton, {}, {10, 3});
  QTest::mouseClick(picture(2), Qt::LeftButton, Qt::ControlModifier, {10, 3});
  window->field()->setFocus();
  key(Qt::Key_D, Qt::ControlModifier);
  ASSERT_EQ(schematic().ElementCount, 5);
  EXPECT_EQ(cellOf(4), QPoint(25, 5));  // past the indicator and a free cell
  EXPECT_EQ(cellOf(5), QPoint(40, 5));
  EXPECT_EQ(schematic().NetList.back(), (TConns{{4, 0}, {5, 0}}));
  key(Qt::Key_X, Qt::ControlModifier);  // the two copies
  ASSERT_EQ(schematic().ElementCount, 3);
  EXPECT_EQ(schematic().NetList.size(), 1U);
  const int g = wb().gridStep();
  QCursor::setPos(window->field()->fieldWidget()->mapToGlobal(QPoint(60 * g + 3, 40 * g + 3)));
  key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(schematic().ElementCount, 5);
  EXPECT_EQ(schematic().element(4).Name, "Переключатель3");
  EXPECT_EQ(cellOf(4), QPoint(60, 40));
  EXPECT_EQ(cellOf(5), QPoint(75, 40));
  EXPECT_EQ(schematic().NetList.back(), (TConns{{4, 0}, {5, 0}}));
}

}  // namespace
}  // namespace korvex
