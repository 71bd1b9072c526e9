/*
 * Drives the main window as a user would, with clicks, keys and menu actions, and checks the
 * result in its widgets, in the model behind them and in the files on disk. The fixtures supply a
 * window over a temporary folder, and hooks on the window stand in for message boxes and file
 * dialogs, so that answers are scripted and messages collected. inside(wb) reaches the tree,
 * schematic and simulation directly, both to set up states and to read them. Tests of settings and
 * recovery start a second window over the same folder. Tests of running and of modal dialogs queue
 * timers first, because the call that starts the run or dialog returns only when it ends.
 */
#include <sys/stat.h>

#include <QHeaderView>
#include <QHelpEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <sstream>

#include "base/file_set.h"
#include "base/text.h"
#include "gui/gui_fixture.h"
#include "support/file_util.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

TEST_F(GuiTest, StartsWithTheWindowsAndCommandsInPlace) {
  EXPECT_EQ(window->windowTitle().toStdString(), "Electronic Korvex v0.99");
  // The secondary windows exist from the start but hidden; findChild looks them up by object name
  // at any depth. A missing one ends the test, as the next line would use a null pointer.
  for (const char* name :
       {"TForm4", "TForm5", "TForm6", "TForm7", "TForm8", "TForm9", "TForm10", "TForm11", "TForm12",
        "TForm13", "TForm14", "TForm15", "TForm16", "TForm17"}) {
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
  for (QAction* a :
       {window->actImages, window->actElements, window->actChipImages, window->actChips}) {
    EXPECT_FALSE(a->isEnabled());
  }
}

TEST_F(GuiTest, PlacementGivesAPictureAtTheTopLeftCellAndZoomMovesIt) {
  Workbench& wb = window->workbench();
  wb.addSpecialNode(ElementKind::Generator);
  doubleClick("Генератор1");
  ASSERT_EQ(inside(wb).schematic.ElementCount, 1);
  ElementPicture* pic = picture(1);
  ASSERT_NE(pic, nullptr);
  EXPECT_TRUE(pic->isVisible());
  // Cell (0, 0) starts 2 pixels in from the panel's corner; 71 by 81 is the picture's size at
  // 100%, where a cell is 10 pixels.
  EXPECT_EQ(pic->geometry(), QRect(2, 2, 71, 81));
  // The position is written straight into the model, so the picture moves when the zoom change
  // below works out its geometry again from X and Y.
  inside(wb).schematic.element(1).X = 5;
  inside(wb).schematic.element(1).Y = 3;
  window->ComboBox1->setCurrentIndex(17);  // 200 %
  // A cell is 20 pixels at 200%, which puts the corner at 5 * 20 + 2 = 102 and 3 * 20 + 2 = 62.
  // The 2-pixel margin does not scale, while the size doubles.
  EXPECT_EQ(pic->geometry(), QRect(5 * 20 + 2, 3 * 20 + 2, 142, 162));
  window->ComboBox1->setCurrentIndex(0);  // 30 %
  // At 30% a cell is 3 pixels, so the corner is at (17, 11). The size is cut to whole pixels: 71 *
  // 0.3 = 21.3 gives 21 and 81 * 0.3 = 24.3 gives 24.
  EXPECT_EQ(pic->geometry(), QRect(5 * 3 + 2, 3 * 3 + 2, 21, 24));
  EXPECT_EQ(inside(wb).schematic.element(1).X, 5);
  // The field is 200 cells wide and one pixel more: 601 at this zoom.
  EXPECT_EQ(window->field()->fieldImage().width(), 3 * 200 + 1);
}

TEST_F(GuiTest, RefusedPlacementShowsAWarningAndChangesNothing) {
  Workbench& wb = window->workbench();
  // findChip leaves the library standing on the chip's record, and addCurrentChip takes the chip
  // from there; the order of the two calls matters.
  window->library().findChip("К155ЛА3");
  wb.addCurrentChip();
  // Placing D1.1 depends on the text of its parent node, so a parent renamed to a chip that the
  // library lacks makes the placement fail.
  node("К155ЛА3")->Text = "Нет такой";
  doubleClick("D1.1");
  EXPECT_EQ(inside(wb).schematic.ElementCount, 0);
  ASSERT_EQ(messages.size(), 1U);
  // rfind with position 0 can match only at the very start, which makes this a test of the prefix.
  EXPECT_EQ(messages[0].rfind("Внимание: ", 0), 0U);
}

TEST_F(GuiTest, OpenAfterSaveRestoresTheField) {
  Workbench& wb = window->workbench();
  wb.addSpecialNode(ElementKind::Switch);
  wb.addSpecialNode(ElementKind::Indicator);
  doubleClick("Переключатель1");
  doubleClick("Индикатор1");
  inside(wb).schematic.element(2).X = 20;
  // One net that joins element 1 to element 2; the first number of each pair is the element's
  // index, counted from 1 in the order of placing.
  inside(wb).schematic.NetList = {{{1, 0}, {2, 0}}};
  // The net list was assigned directly, behind the workbench's back, so the schematic has to be
  // told of the change before it is saved and drawn.
  inside(wb).schematic.changed();
  const QString file = QString::fromStdString((dir.path() / "s.tsv").string());
  window->saveTo(file);
  // A deep copy, so that emptying and redrawing the field cannot touch the image that the last
  // line compares with.
  const QImage field = window->field()->fieldImage().copy();
  window->Button8Click();
  EXPECT_EQ(inside(wb).schematic.ElementCount, 0);
  int pictures = 0;
  // The panel may have other children, so the cast picks out the element pictures. Counting
  // widgets as well as elements shows that no picture outlives its element.
  for (QObject* child : window->field()->panel()->children())
    pictures += dynamic_cast<ElementPicture*>(child) != nullptr;
  EXPECT_EQ(pictures, 0);
  window->openFrom(file);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(inside(wb).schematic.ElementCount, 2);
  // X = 20 came back from the file: 20 * 10 + 2 = 202.
  EXPECT_EQ(picture(2)->geometry(), QRect(202, 2, 21, 21));
  EXPECT_EQ(window->field()->fieldImage(), field);  // the same wires on the same background
}

// Open over unsaved work: a damaged set is refused with the file named and the field kept; a
// save cut off in the middle is put right first and the user is told which set opened.
TEST_F(GuiTest, OpenKeepsTheFieldWhenItFailsAndTellsOfAnInterruptedSave) {
  Workbench& wb = window->workbench();
  wb.addSpecialNode(ElementKind::Switch);
  wb.addSpecialNode(ElementKind::Indicator);
  doubleClick("Переключатель1");
  const QString file = QString::fromStdString((dir.path() / "s.tsv").string());
  window->saveTo(file);
  // Placed after the save, so the field holds two elements and is unsaved. An open that emptied
  // the field before it had read the whole set would show up in the counts below.
  doubleClick("Индикатор1");
  const auto pictures = [&] {
    int n = 0;
    for (QObject* child : window->field()->panel()->children())
      n += dynamic_cast<ElementPicture*>(child) != nullptr;
    return n;
  };
  ASSERT_EQ(pictures(), 2);
  // The element file's contents are kept to put it back for the second half of the test, after its
  // removal has been used for the first.
  const std::string elements = testing::slurp(dir.path() / "s.esv");

  std::filesystem::remove(dir.path() / "s.esv");
  EXPECT_FALSE(window->openFrom(file));
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0].rfind("Ошибка: ", 0), 0U) << messages[0];
  EXPECT_NE(messages[0].find((dir.path() / "s.esv").string()), std::string::npos) << messages[0];
  EXPECT_EQ(inside(wb).schematic.ElementCount, 2);
  EXPECT_EQ(pictures(), 2);
  EXPECT_NE(node("Индикатор1"), nullptr);
  // A failed open must not clear the mark of unsaved work either, or the user could lose the
  // second element without being asked.
  EXPECT_TRUE(wb.modified());

  // The switch of the net file fails and the process stops before the old files are back.
  testing::spit(dir.path() / "s.esv", elements);
  int renames = 0;
  // The probe hears the name of each step of the file switch. The count goes up on "rename" steps
  // alone, thanks to the short-circuit; the first three pass and the fourth throws, which leaves
  // the save half done.
  setFileSetProbe([&](std::string_view step) {
    if (step == "rename" && ++renames == 4) throw std::runtime_error("stopped");
    return 0;
  });
  EXPECT_THROW(wb.saveCopy(dir.path() / "s.tsv"), std::runtime_error);
  // Taken out before the open, whose repair should run undisturbed, and before the test ends,
  // because the lambda refers to a local counter.
  setFileSetProbe(nullptr);
  // The journal left on disk is what marks the set as interrupted; without it the open below would
  // have nothing to finish and the message would not be tested.
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "s.tsv.journal"));
  messages.clear();
  EXPECT_TRUE(window->openFrom(file));
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("было прервано; оно завершено, открыта новая версия"),
            std::string::npos)
      << messages[0];
  EXPECT_EQ(inside(wb).schematic.ElementCount, 2);
  EXPECT_EQ(pictures(), 2);
  // The field was modified before this open, so a clean state shows that the set was really read
  // again and not just kept, although both have two elements.
  EXPECT_FALSE(wb.modified());
}

// Clicked as a user would, at the middle of what shows, twice round.
TEST_F(GuiTest, NavigatorCollapsesAndExpandsByClicks) {
  QWidget* nav = window->navigatorPanel;
  auto* header = window->findChild<QWidget*>("Panel3");
  // The second round starts from a panel that has been collapsed and expanded once, so a state not
  // fully restored by the first round fails here.
  for (int round = 0; round < 2; ++round) {
    input::click(header, header->rect().center());
    ASSERT_EQ(nav->width(), 15);
    ASSERT_TRUE(window->Panel4->isVisible());
    // The handle shows whole inside the narrow panel, and a click on it reaches it.
    const QRect handle(window->Panel4->mapTo(nav, QPoint(0, 0)), window->Panel4->size());
    EXPECT_TRUE(nav->rect().contains(handle)) << handle.x() << "," << handle.width();
    EXPECT_GE(handle.width(), 8);
    input::click(window->Panel4, window->Panel4->rect().center());
    ASSERT_EQ(nav->width(), 150);
    EXPECT_FALSE(window->Panel4->isVisible());
    EXPECT_TRUE(header->isVisible());
    // The tree must get its room back together with the panel; a panel of the right width around a
    // squeezed tree would pass the width check alone.
    EXPECT_GT(window->TreeView1->width(), 100);
    EXPECT_TRUE(window->findChild<QWidget*>("Button3")->isVisible());
  }
}

// The navigator's right edge dragged with the mouse widens it; the width is kept in the
// settings file, comes back after collapsing and at the next start.
TEST_F(GuiTest, NavigatorWidensByItsEdgeAndKeepsTheWidth) {
  QWidget* nav = window->navigatorPanel;
  ASSERT_EQ(nav->width(), 150);
  QWidget* edge = window->navigatorEdge;
  ASSERT_TRUE(edge->isVisible());
  // The strip to drag lies inside the panel, flush with its right side, so it counts as part of
  // the 150 pixels.
  EXPECT_EQ(edge->mapTo(nav, QPoint(0, 0)).x() + edge->width(), 150);
  // Taken once in window coordinates. The edge moves along with the panel during the drag, so
  // positions relative to the edge would shift from one move to the next.
  const QPoint start = edge->mapTo(window.get(), edge->rect().center());
  input::mouse(window.get(), start, QEvent::MouseButtonPress, Qt::LeftButton, {}, 1000);
  // Six moves of 20 pixels add up to 120, and 150 + 120 = 270. The 3 pixels downwards show that
  // vertical drift does not matter.
  for (int dx = 20; dx <= 120; dx += 20) {
    input::mouse(window.get(), start + QPoint(dx, 3), QEvent::MouseMove, Qt::NoButton);
  }
  input::mouse(window.get(), start + QPoint(120, 3), QEvent::MouseButtonRelease, Qt::LeftButton);
  EXPECT_EQ(nav->width(), 270);
  // Never narrower than at first.
  const QPoint now = edge->mapTo(window.get(), edge->rect().center());
  input::mouse(window.get(), now, QEvent::MouseButtonPress, Qt::LeftButton, {}, 1000);
  // 270 - 200 would be 70, but the width stops at 150.
  input::mouse(window.get(), now - QPoint(200, 0), QEvent::MouseMove, Qt::NoButton);
  EXPECT_EQ(nav->width(), 150);
  // Back at the point of the press, still in the same drag, the width is 270 again. It must follow
  // from the distance to the press; adding up the moves after the stop at 150 would end at 350.
  input::mouse(window.get(), now, QEvent::MouseMove, Qt::NoButton);
  input::mouse(window.get(), now, QEvent::MouseButtonRelease, Qt::LeftButton);
  EXPECT_EQ(nav->width(), 270);

  auto* header = window->findChild<QWidget*>("Panel3");
  input::click(header, header->rect().center());
  EXPECT_EQ(nav->width(), 15);
  EXPECT_FALSE(edge->isVisible());
  input::click(window->Panel4, window->Panel4->rect().center());
  // Expanding brings back the dragged width, not the first one, so collapsing to 15 must not
  // overwrite the width that is remembered.
  EXPECT_EQ(nav->width(), 270);
  EXPECT_TRUE(edge->isVisible());

  window->close();
  // The old window is gone before the new one is made, so the width can reach the new one only
  // through the settings file in the shared folder.
  window.reset();
  window = std::make_unique<TForm1>(dir.path());
  // Turns down any recovery copy found at the start, so that no question can hold up the test.
  window->askRecover = [](const RecoveryCopy&) { return false; };
  window->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->navigatorPanel->width(), 270);
}

// A name cut by the panel's edge shows whole in a tip; one that fits has none.
TEST_F(GuiTest, ANavigatorNameThatDoesNotFitShowsInATip) {
  Workbench& wb = window->workbench();
  window->library().findChip("К155ЛА3");
  wb.addCurrentChip();
  wb.addSpecialNode(ElementKind::Oscilloscope);
  QCoreApplication::processEvents();
  QTreeView* tree = window->TreeView1;
  // Row 0 is the chip, row 1 the group of special nodes, and the oscilloscope is that group's
  // first child, so it is indented and reaches further right than the chip.
  const QModelIndex chip = tree->model()->index(0, 0);
  const QModelIndex special = tree->model()->index(1, 0);
  const QModelIndex scope = tree->model()->index(0, 0, special);
  ASSERT_EQ(scope.data().toString().toStdString(), "Осциллограф1");
  const auto tip = [&](const QModelIndex& i) {
    if (QToolTip::isVisible()) {
      // Qt hides a tip after a short delay. Without the wait, the tip of the previous call could
      // still be visible and be taken for the answer to this one.
      QToolTip::hideText();
      EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    }
    const QPoint at = tree->visualRect(i).center();
    QHelpEvent e(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    // Sent to the viewport, which is where an item view receives its tip events; the item is found
    // from the position in viewport coordinates. The event is handled before sendEvent returns, so
    // the tip can be read at once.
    QApplication::sendEvent(tree->viewport(), &e);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };
  // The test means something only if the name is really cut at the default width, which depends on
  // the font.
  ASSERT_GE(tree->visualRect(scope).right(), tree->viewport()->width());
  EXPECT_EQ(tip(scope), "Осциллограф1");
  EXPECT_EQ(tip(chip), "");
  // With 400 pixels the same name fits, and the tip must go: whether to show one is decided anew
  // at each event.
  window->navigatorPanel->setFixedWidth(400);
  QCoreApplication::processEvents();
  EXPECT_EQ(tip(scope), "");
}

// A damaged element file naming 400 elements the tree does not have.
TEST_F(GuiTest, ManyUnmatchedRecordsGiveAMessageThatFitsTheScreen) {
  std::string records;
  for (int i = 1; i <= 400; ++i) {
    // Each record is 40 bytes with the length of the name at byte 8 and its characters from byte
    // 9. For "D12.1" byte 8 is 5 and bytes 9 to 13 hold the name; the rest stays zero.
    std::string rec(40, '\0');
    const std::string name = "D" + std::to_string(i) + ".1";
    rec[8] = static_cast<char>(name.size());
    rec.replace(9, name.size(), name);
    records += rec;
  }
  const auto base = dir.path() / "damaged";
  // The tree has the single node D1 with no children, so none of the names D1.1 to D400.1 finds
  // its node.
  std::ofstream(base.string() + ".tsv") << "D1\r\n";
  std::ofstream(base.string() + ".esv", std::ios::binary) << records;
  // Writing nothing still creates the file. All three files of the set must exist, or the open
  // would fail for a missing file instead.
  std::ofstream(base.string() + ".csv", std::ios::binary) << "";
  window->openFrom(QString::fromStdString(base.string() + ".tsv"));
  ASSERT_EQ(messages.size(), 1U);
  const std::string& text = messages[0];
  // The message gives the total and some of the names, at least the first, instead of 400 lines.
  EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 15) << text;
  EXPECT_NE(text.find("400"), std::string::npos) << text;
  EXPECT_NE(text.find("«D1.1»"), std::string::npos) << text;
}

// The controls of a window that do not show whole: cut by the window's edge, or narrower
// than their text needs.
std::vector<std::string> clippedControls(QWidget* window) {
  std::vector<std::string> clipped;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) {
      continue;
    }
    // The controls may sit in nested panels, so their rectangles are brought into the window's
    // coordinates before the comparison with its edge.
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    QString what = w->metaObject()->className();
    if (auto* l = qobject_cast<QLabel*>(w)) what += " " + l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) what += " " + b->text();
    if (!window->rect().contains(r)) clipped.push_back(("outside: " + what).toStdString());
    // A line edit's sizeHint is a comfortable width for typing, not what its contents need, so it
    // is held to its minimum hint. The others state in sizeHint the width of their text. Heights
    // are not compared here.
    const QSize need = qobject_cast<QLineEdit*>(w) ? w->minimumSizeHint() : w->sizeHint();
    if (w->width() < need.width()) clipped.push_back(("narrow: " + what).toStdString());
  }
  return clipped;
}

// The cases are made before any window exists, so each holds a function that picks its dialog out
// of the fixture's window once the test runs.
struct LayoutCase {
  const char* name;
  std::function<QWidget*(TForm1&)> window;
};

// Cases print as their names.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class WindowLayoutTest : public GuiTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(WindowLayoutTest, EveryControlShowsWhole) {
  QWidget* w = GetParam().window(*window);
  // Showing comes first, because the layout gives the controls their final sizes then, and hidden
  // controls would be skipped.
  w->show();
  QCoreApplication::processEvents();
  const auto clipped = clippedControls(w);
  EXPECT_TRUE(clipped.empty()) << ::testing::PrintToString(clipped);
  w->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, WindowLayoutTest,
    ::testing::Values(LayoutCase{"Generator", [](TForm1& f) -> QWidget* { return f.Form16; }},
                      LayoutCase{"Settings", [](TForm1& f) -> QWidget* { return f.Form4; }},
                      LayoutCase{"ChipChooser", [](TForm1& f) -> QWidget* { return f.Form13; }},
                      LayoutCase{"ChipSearch", [](TForm1& f) -> QWidget* { return f.Form14; }},
                      LayoutCase{"TimeScale", [](TForm1& f) -> QWidget* { return f.Form15; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiTest, ChooserTitlesShowTheirSortMarkInEitherOrder) {
  TForm13* f = window->Form13;
  f->show();
  QHeaderView* header = f->DBGrid1->horizontalHeader();
  // Column 1 and then 0, so that the sort mark moves from one title to another. After each click
  // all three titles are checked, since the mark takes room in its new title and must not leave
  // that one too narrow.
  for (int column : {1, 0}) {
    f->DBGrid1TitleClick(column);
    for (int c = 0; c < 3; ++c) {
      const QString title = f->DBGrid1->horizontalHeaderItem(c)->text();
      EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << title.toStdString();
    }
  }
}

// Long node names: the tree scrolls sideways at once, not only after an open.
TEST_F(GuiTest, NavigatorScrollsSidewaysForLongNames) {
  Workbench& wb = window->workbench();
  for (const char* chip : {"К155ЛА3", "К155ЛА1"}) {
    window->library().findChip(chip);
    wb.addCurrentChip();
  }
  for (ElementKind k : {ElementKind::Switch, ElementKind::Oscilloscope, ElementKind::Indicator}) {
    wb.addSpecialNode(k);
  }
  QCoreApplication::processEvents();
  QTreeView* tree = window->TreeView1;
  const QFontMetrics metrics(tree->font());
  int widest = 0;
  // A stack of nodes still to visit, filled first with all the top rows and then with the children
  // of each node taken off it, so the check reaches every node at any depth.
  std::vector<QModelIndex> todo{tree->model()->index(0, 0)};
  for (int r = 1; r < tree->model()->rowCount(); ++r) todo.push_back(tree->model()->index(r, 0));
  while (!todo.empty()) {
    const QModelIndex i = todo.back();
    todo.pop_back();
    for (int r = 0; r < tree->model()->rowCount(i); ++r)
      todo.push_back(tree->model()->index(r, 0, i));
    const QString text = i.data().toString();
    const int need = metrics.horizontalAdvance(text) + tree->iconSize().width();
    const QRect shown = tree->visualRect(i);
    // left() already includes the indentation, so this is the right end that the deepest or
    // longest name needs, in the viewport's coordinates.
    widest = std::max(widest, shown.left() + need);
    EXPECT_GE(shown.width(), need) << text.toStdString();
  }
  // If everything fitted, a scroll bar with no range would be right and the last check would say
  // nothing; so the names must really be too wide.
  ASSERT_GT(widest, tree->viewport()->width());
  EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);
}

// Stands apart from the fixture, because the settings file has to be written before the window is
// constructed. One of the four commands, actChipImages, stays off even without the lock.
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
  // Answers yes to the confirmations, so that the commands go on to the point where they need the
  // library and do not end at the question.
  w.prompts.ask = [](const QString&, const QString&) { return true; };
  w.show();
  QCoreApplication::processEvents();
  // Starting without the bases folder gives three errors, but the window is still there to be
  // used.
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
  // Not every command has to give a message, so the count is a lower bound. The test also requires
  // that none of them throws or crashes with no tables open.
  EXPECT_GE(messages.size(), 3U);
  // The nodes come in by hand, as there is no library to take the chip from.
  inside(w.workbench()).tree.insert(nullptr, -1, "К155ЛА3");
  inside(w.workbench())
      .tree.insert(inside(w.workbench()).tree.top()[0].get(), -1, "D1.1", kIconNotPlaced);
  inside(w.workbench()).tree.selected = inside(w.workbench()).tree.top()[0]->Children[0].get();
  w.TreeView1DblClick();  // placement is refused with a message
  EXPECT_EQ(inside(w.workbench()).schematic.ElementCount, 0);
}

// The window active, so that its shortcuts take keys; the file dialogs answered from lists.
class DocumentTest : public GuiTest {
 protected:
  void SetUp() override {
    // The base makes the window and the folder that everything below uses.
    GuiTest::SetUp();
    // saveName is read when the dialog would open, so a test can change the answer between two
    // saves. An empty name stands for a cancelled dialog, and the counter tells whether a name was
    // asked for at all.
    window->askSaveName = [this] {
      ++saveDialogs;
      return saveName;
    };
    window->askOpenName = [this] {
      ++openDialogs;
      return openName;
    };
    window->activateWindow();
    // Window shortcuts work in the active window alone, and activation is up to the window system,
    // so it has to be waited for. A failure here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->field()->setFocus();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(window->field(), k, m);
  }
  QString file(const char* name) { return QString::fromStdString((dir.path() / name).string()); }
  std::string title() { return window->windowTitle().toStdString(); }
  // Adds one switch, numbered on from the last, so the n-th edit can be recognised in a saved file
  // by the name with that number.
  void edit() {
    window->addSpecial(ElementKind::Switch);
    window->TreeView1->expandAll();
  }

  QString saveName, openName;
  int saveDialogs = 0, openDialogs = 0;
};

TEST_F(DocumentTest, TitleShowsTheFileAndAMarkWhileChangesAreUnsaved) {
  EXPECT_EQ(title(), "Electronic Korvex v0.99");
  edit();
  EXPECT_EQ(title(), "Electronic Korvex v0.99 *");
  key(Qt::Key_S, Qt::ControlModifier);  // no file name yet: "Сохранить" asks for one
  EXPECT_EQ(saveDialogs, 1);
  EXPECT_EQ(title(), "Electronic Korvex v0.99 *");  // cancelled
  saveName = file("s.tsv");
  key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(saveDialogs, 2);
  // The title shows the file's name without its folder, and the mark goes once the save is done.
  EXPECT_EQ(title(), "Electronic Korvex v0.99 — s.tsv");
  EXPECT_TRUE(window->actSave->isEnabled());
  edit();
  EXPECT_EQ(title(), "Electronic Korvex v0.99 — s.tsv *");
  key(Qt::Key_S, Qt::ControlModifier);  // saves where it was saved, without asking
  EXPECT_EQ(saveDialogs, 2);
  EXPECT_EQ(title(), "Electronic Korvex v0.99 — s.tsv");
  // The tree file is written in the Cyrillic code page 1251, so the UTF-8 literal is converted
  // before the search. The second switch proves that this save wrote the new state and not just
  // cleared the mark.
  EXPECT_NE(testing::slurp(dir.path() / "s.tsv").find(toCp1251("Переключатель2")),
            std::string::npos);
  key(Qt::Key_Z, Qt::ControlModifier);  // back to before that save: unsaved again
  EXPECT_EQ(title(), "Electronic Korvex v0.99 — s.tsv *");
  // Redo returns to exactly the saved state and the mark goes again. So the mark depends on
  // whether the present state is the saved one, not on whether something was done since the save.
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(title(), "Electronic Korvex v0.99 — s.tsv");
}

// "Сохранить как" to a folder's name: refused with a message, nothing written, still unsaved.
TEST_F(DocumentTest, SaveAsToANameThatNamesNoFileIsRefused) {
  edit();
  // Counts the entries of the folder; the default-made iterator is the end. The same count after
  // the three tries shows that no file, not even a temporary one, was left behind.
  const auto before = std::distance(std::filesystem::directory_iterator(dir.path()), {});
  for (const char* name : {"", "ab", ".tsv"}) {  // ".tsv": a folder's name with the ending
    saveName = file(name);
    messages.clear();
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(messages.size(), 1U) << name;
    EXPECT_NE(messages[0].find("не называет файл схемы"), std::string::npos) << messages[0];
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before);
  EXPECT_EQ(title(), "Electronic Korvex v0.99 *");
}

// A pipe as the element file: Open is refused at once with a message naming it, not blocked.
TEST_F(DocumentTest, OpenOfAPipeIsRefusedNamingIt) {
  saveName = file("p.tsv");
  key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  // The save has made a complete set, so only the kind of this one file will be wrong. It has to
  // go first, because mkfifo fails on a name that exists.
  std::filesystem::remove(dir.path() / "p.esv");
  ASSERT_EQ(::mkfifo((dir.path() / "p.esv").c_str(), 0644), 0);
  openName = file("p.tsv");
  messages.clear();
  // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
  // here, so the kind of the file has to be checked before an ordinary open, or this line would
  // hang.
  key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find((dir.path() / "p.esv").string() + "»: это не обычный файл"),
            std::string::npos)
      << messages[0];
}

// A new schematic: Ctrl+S and the tool bar's save button both ask for the name and save there.
TEST_F(DocumentTest, SavingANewSchematicAsksForItsName) {
  edit();
  saveName = file("first.tsv");
  key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saveDialogs, 1);
  EXPECT_EQ(title(), "Electronic Korvex v0.99 — first.tsv");
  // The first schematic has just been saved, so the new one starts without a question. It also has
  // to forget the old file name, or the second save would go to first.tsv.
  key(Qt::Key_N, Qt::ControlModifier);
  edit();
  saveName = file("second.tsv");
  auto* bar = window->findChild<QToolBar*>("ToolBar1");
  // The button that the tool bar made for the action, so that the click takes the user's way and
  // not a direct call of the action.
  QWidget* button = bar->widgetForAction(window->actSaveAs);
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(saveDialogs, 2);
  EXPECT_EQ(title(), "Electronic Korvex v0.99 — second.tsv");
  // The name given ends in .tsv; finding the .esv beside it shows that the other files of the set
  // are named after it.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "second.esv"));
}

TEST_F(DocumentTest, NoQuestionWithoutUnsavedChanges) {
  key(Qt::Key_N, Qt::ControlModifier);
  // A file that does not exist, so the open fails after its dialog. The message is about that
  // file, and the count of questions stays at zero.
  openName = file("none.tsv");
  key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(openDialogs, 1);
  EXPECT_EQ(saveQuestions, 0);
  EXPECT_EQ(messages.size(), 1U);  // the missing file
}

enum class Command { New, Open, Close };

// One way through the question about unsaved changes: the command that raises it, whether the
// schematic already has a file, the answer, and what must follow. goesOn tells whether the command
// is carried out, and savedTo which file must hold the change afterwards.
struct PromptCase {
  const char* name;
  Command command;
  bool named;  // saved once before the last change
  QMessageBox::StandardButton answer;
  bool saveAsGivesName;  // when asked for a name
  bool goesOn;
  const char* savedTo;  // the file that gets the change, or null
};
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class PromptTest : public DocumentTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTest, SaveChangesAsAnswered) {
  const PromptCase& c = GetParam();
  saveAnswer = c.answer;
  // An empty but complete set to open. A successful Open then leaves an empty tree just as New
  // does, so both can be judged by the same test.
  for (const char* ending : {"tsv", "esv", "csv"})
    testing::spit(dir.path() / (std::string("other.") + ending), "");
  // Saved before the edit, so that named.tsv exists without the switch; finding the switch there
  // later means that the answer saved it.
  if (c.named) {
    saveName = file("named.tsv");
    window->Button6Click();
  }
  edit();
  // Set after the first save, so it answers only a name asked for on account of the question. An
  // empty one stands for cancelling that dialog.
  saveName = c.saveAsGivesName ? file("asked.tsv") : QString();
  openName = file("other.tsv");
  switch (c.command) {
    case Command::New:
      key(Qt::Key_N, Qt::ControlModifier);
      break;
    case Command::Open:
      key(Qt::Key_O, Qt::ControlModifier);
      break;
    case Command::Close:
      window->close();
      break;
  }
  EXPECT_EQ(saveQuestions, 1);
  const bool emptied = inside(window->workbench()).tree.empty();
  switch (c.command) {
    case Command::New:
      EXPECT_EQ(emptied, c.goesOn);
      break;
    case Command::Open:
      EXPECT_EQ(emptied, c.goesOn);
      // The question comes before the choice of a file: when the user cancels, the open dialog
      // must not appear at all.
      EXPECT_EQ(openDialogs, c.goesOn ? 1 : 0);
      break;
    case Command::Close:
      EXPECT_EQ(window->isVisible(), !c.goesOn);
      break;
  }
  // Both files are looked at in every case, so a change saved to the wrong one fails as well. With
  // savedTo null neither may hold the switch. The existence test comes first, as a file that was
  // not written cannot be read.
  for (const char* f : {"named.tsv", "asked.tsv"}) {
    const bool hasChange =
        std::filesystem::exists(dir.path() / f) &&
        testing::slurp(dir.path() / f).find(toCp1251("Переключатель1")) != std::string::npos;
    EXPECT_EQ(hasChange, c.savedTo && std::string(c.savedTo) == f) << f;
  }
}

// Where a named schematic is saved, no name is on offer, so the case passes only if the program
// does not ask for one. In NewWhenTheNameIsNotGiven the answer is Yes but the name is cancelled;
// nothing is saved then, and New must stop rather than drop the work.
INSTANTIATE_TEST_SUITE_P(
    Answers, PromptTest,
    ::testing::Values(
        PromptCase{"NewCancelled", Command::New, true, QMessageBox::Cancel, true, false, nullptr},
        PromptCase{"NewWithoutSaving", Command::New, true, QMessageBox::No, true, true, nullptr},
        PromptCase{"NewSavingToItsFile", Command::New, true, QMessageBox::Yes, false, true,
                   "named.tsv"},
        PromptCase{"NewSavingUnderANewName", Command::New, false, QMessageBox::Yes, true, true,
                   "asked.tsv"},
        PromptCase{"NewWhenTheNameIsNotGiven", Command::New, false, QMessageBox::Yes, false, false,
                   nullptr},
        PromptCase{"OpenCancelled", Command::Open, true, QMessageBox::Cancel, true, false, nullptr},
        PromptCase{"OpenWithoutSaving", Command::Open, false, QMessageBox::No, true, true, nullptr},
        PromptCase{"OpenSavingToItsFile", Command::Open, true, QMessageBox::Yes, false, true,
                   "named.tsv"},
        PromptCase{"CloseCancelled", Command::Close, false, QMessageBox::Cancel, true, false,
                   nullptr},
        PromptCase{"CloseWithoutSaving", Command::Close, true, QMessageBox::No, true, true,
                   nullptr},
        PromptCase{"CloseSavingUnderANewName", Command::Close, false, QMessageBox::Yes, true, true,
                   "asked.tsv"}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

TEST_F(DocumentTest, RecentFilesListTheLastEightAndOpenThem) {
  // One more save than the list holds. Each file has one switch more than the one before, so r6
  // can be told by its six; r1 drops off the end.
  for (int i = 1; i <= 9; ++i) {
    edit();
    window->saveTo(file(("r" + std::to_string(i) + ".tsv").c_str()));
  }
  QList<QAction*> entries = window->recentMenu->actions();
  ASSERT_EQ(entries.size(), 8);
  EXPECT_TRUE(entries.front()->text().endsWith("r9.tsv"));
  EXPECT_TRUE(entries.back()->text().endsWith("r2.tsv"));
  // Read while the window is still open: the list is written to the settings as it changes and
  // does not wait for a normal end.
  const std::string ini = testing::slurp(dir.path() / "config" / "main.ini");
  EXPECT_NE(ini.find("[Recent]\r\nFile1=" + (dir.path() / "r9.tsv").string() + "\r\n"),
            std::string::npos);

  TForm1 next(dir.path());  // the next start reads them
  next.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(next.recentMenu->actions().size(), 8);

  key(Qt::Key_N, Qt::ControlModifier);
  // The list runs r9, r8, r7, r6, so index 3 is r6. Opening it moves it to the front.
  entries[3]->trigger();  // r6
  EXPECT_EQ(title(), "Electronic Korvex v0.99 — r6.tsv");
  EXPECT_EQ(inside(window->workbench()).tree.nodes().size(), 7U);  // the group and six switches
  EXPECT_TRUE(window->recentMenu->actions().front()->text().endsWith("r6.tsv"));

  std::filesystem::remove(dir.path() / "r5.tsv");
  // The order is now r6, r9, r8, r7, r5, so index 4 is r5. An entry whose file has gone is taken
  // out of the list after the message, and the open schematic stays.
  window->recentMenu->actions()[4]->trigger();  // r5, gone
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("r5.tsv"), std::string::npos);
  EXPECT_EQ(window->recentMenu->actions().size(), 7);
  EXPECT_EQ(title(), "Electronic Korvex v0.99 — r6.tsv");
}

// A copy left as a killed program leaves it: written, never finished.
void leaveCopy(const std::filesystem::path& folder, ComponentLibrary& library,
               const std::filesystem::path& origin) {
  // Declared before the workbench, which is given its address, so that it is destroyed after it.
  PlainPictures pictures;
  Workbench wb(&library, &pictures);
  wb.addSpecialNode(ElementKind::Generator);
  // The node just added is the last in the tree; placing works on the selected one.
  inside(wb).tree.selected = inside(wb).tree.nodes().back();
  wb.placeSelectedNode();
  if (!origin.empty()) wb.saveSchematic(origin);
  // Moved after the save, so X = 17 exists in the copy alone. A test that finds 17 knows that the
  // copy was opened and not the file it came from.
  inside(wb).schematic.element(1).X = 17;
  RecoveryFolder run(folder / "config" / "recovery");
  // The run has to be started before it can keep a copy, and nothing here ends it in the normal
  // way.
  run.start();
  run.keep(wb);
}

TEST_F(GuiTest, AtStartACopyLeftByARunThatDidNotEndIsOfferedAndOpened) {
  const auto origin = dir.path() / "gen.tsv";
  leaveCopy(dir.path(), window->library(), origin);
  // The interval is in seconds, while the timer checked below counts in milliseconds: 3 becomes
  // 3000.
  testing::spit(dir.path() / "config" / "main.ini", "[Recovery]\r\nInterval=3\r\n");
  TForm1 next(dir.path());
  std::vector<RecoveryCopy> offered;
  // Set before show, since the offer comes while the window starts up.
  next.askRecover = [&](const RecoveryCopy& c) {
    offered.push_back(c);
    return true;
  };
  next.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(offered.size(), 1U);  // not the copy of the run still going on (the fixture's)
  EXPECT_EQ(offered[0].origin, origin);
  ASSERT_EQ(inside(next.workbench()).schematic.ElementCount, 1);
  EXPECT_EQ(inside(next.workbench()).schematic.element(1).X, 17);
  // Named after the original file but marked as unsaved, because the file does not have the
  // recovered change yet.
  EXPECT_EQ(next.windowTitle().toStdString(), "Electronic Korvex v0.99 — gen.tsv *");
  EXPECT_TRUE(next.recovery()->hasCopy());  // its own copy, before the old one went
  EXPECT_TRUE(next.recoveryTimer()->isActive());
  EXPECT_EQ(next.recoveryTimer()->interval(), 3000);
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir.path() / "config" / "recovery")) {
    // The files of a copy begin with the name of its session, and each match adds one. None may be
    // left, now that the new window holds a copy of its own.
    files += f.path().filename().string().rfind(offered[0].session, 0) == 0;
  }
  EXPECT_EQ(files, 0);
}

// Seconds beyond what a millisecond timer holds: the copies still come, once a day.
TEST_F(GuiTest, ARecoveryIntervalTooLongForTheTimerIsHeldToADay) {
  // 2147484 s is 2147484000 ms, just above the largest 32-bit int, 2147483647; one second less
  // would still fit. The expected interval is a day, 86400000 ms.
  testing::spit(dir.path() / "config" / "main.ini", "[Recovery]\r\nInterval=2147484\r\n");
  TForm1 next(dir.path());
  next.askRecover = [](const RecoveryCopy&) { return false; };
  next.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(next.recoveryTimer()->isActive());
  EXPECT_EQ(next.recoveryTimer()->interval(), 86400 * 1000);
}

TEST_F(GuiTest, ACopyTurnedDownIsRemoved) {
  leaveCopy(dir.path(), window->library(), {});
  {
    // The inner block ends the first run completely before the second begins, so the second start
    // sees what a user would see after closing the program.
    TForm1 next(dir.path());
    int asked = 0;
    next.askRecover = [&](const RecoveryCopy& c) {
      ++asked;
      EXPECT_TRUE(c.origin.empty());
      return false;
    };
    next.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(inside(next.workbench()).schematic.ElementCount, 0);
  }
  TForm1 again(dir.path());
  again.askRecover = [](const RecoveryCopy&) -> bool {
    // A fatal assertion cannot be used in a function that returns a value, so the failure is added
    // and the answer still given.
    ADD_FAILURE() << "offered twice";
    return false;
  };
  again.show();
  QCoreApplication::processEvents();
}

TEST_F(GuiTest, TheWindowKeepsACopyOnlyOfUnsavedChangesAndANormalEndRemovesIt) {
  RecoveryFolder* recovery = window->recovery();
  ASSERT_NE(recovery, nullptr);
  // Called directly instead of waiting for the timer. With nothing unsaved there is nothing to
  // keep, so no copy appears.
  window->writeRecoveryCopy();
  EXPECT_FALSE(recovery->hasCopy());
  window->addSpecial(ElementKind::Indicator);
  window->writeRecoveryCopy();
  EXPECT_TRUE(recovery->hasCopy());
  window->saveTo(QString::fromStdString((dir.path() / "i.tsv").string()));
  // Saving makes the copy needless, and the next write removes it instead of renewing it.
  window->writeRecoveryCopy();
  EXPECT_FALSE(recovery->hasCopy());
  window->addSpecial(ElementKind::Indicator);
  window->writeRecoveryCopy();
  // Taken before the reset, since the pointer is no longer valid after it. The copy made just
  // above is there on purpose: without one, an empty folder would not show that the end of the
  // program removes it.
  const std::string session = recovery->session();
  window.reset();  // the program ends
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "config" / "recovery")) << session;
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
  // Starts at the end of the header, so that the declarations, which also contain the codes,
  // cannot match.
  std::istringstream in(vcd.substr(vcd.find("$enddefinitions")));
  std::string line;
  long long stamp = -1;
  while (std::getline(in, line)) {
    // A line with # gives the time for all the changes below it, up to the next such line. With
    // code "!" and level '1', the lines "#120" and "1!" give 120.
    if (!line.empty() && line[0] == '#') stamp = std::stoll(line.substr(1));
    if (line == std::string(1, level) + code) return stamp;
  }
  // Also the result for a level found before any stamp, so a caller cannot tell that from a level
  // that was not found.
  return -1;
}

// Time scale 0: the loop runs batches of units, and a double-click, pause and stop, sent as
// mouse events while it runs, come through between two of them.
TEST_F(EditorTest, RunAtTimeScaleZeroTakesEventsBetweenBatchesAndRecordsItsVcd) {
  Workbench& wb = window->workbench();
  inside(wb).schematic.NetList = {{{1, 0}, {2, 0}}};  // switch to indicator
  inside(wb).schematic.changed();
  // Set before the run, as this choice makes the loop work in batches without waiting between
  // units.
  window->Form15->TrackBar1->setValue(0);
  const std::filesystem::path vcdFile = dir.path() / "run.vcd";
  window->askVcdName = [&] { return QString::fromStdString(vcdFile.string()); };
  QTest::mouseClick(toolButton(window.get(), window->actVcd), Qt::LeftButton);
  ASSERT_TRUE(window->actVcd->isChecked());

  // Copied by value; the element's picture changes while the run goes on.
  const Bitmap low = inside(wb).schematic.element(2).Image->Picture;
  std::int32_t toggledAt = -1;
  bool indicatorHigh = false;
  // All the timers are queued before the click on run, which comes back only after stop. They fire
  // from inside the running loop, and that is the very thing being tested.
  QTimer::singleShot(150, [&] {
    toggledAt = inside(wb).sim.SimTime;
    QTest::mouseDClick(picture(1), Qt::LeftButton, {}, QPoint(10, 3));
  });
  std::int32_t pausedAt = -1, stillAt = -1;
  QTimer::singleShot(
      250, [&] { QTest::mouseClick(toolButton(window.get(), window->actPause), Qt::LeftButton); });
  // Read 50 ms after the pause and again 50 ms later: if units still ran, the two times would
  // differ. The second click on pause lets the run go on.
  QTimer::singleShot(300, [&] { pausedAt = inside(wb).sim.SimTime; });
  QTimer::singleShot(350, [&] {
    stillAt = inside(wb).sim.SimTime;
    QTest::mouseClick(toolButton(window.get(), window->actPause), Qt::LeftButton);
  });
  QTimer::singleShot(500, [&] {
    // The state is taken before the click on stop, so it is the one reached while running.
    indicatorHigh = inside(wb).schematic.element(2).State;
    QTest::mouseClick(toolButton(window.get(), window->actStop), Qt::LeftButton);
  });
  QTest::mouseClick(toolButton(window.get(), window->actRun), Qt::LeftButton);

  // The loop ended with the click on stop and is idle again.
  EXPECT_TRUE(window->actRun->isEnabled());
  EXPECT_FALSE(window->actStop->isEnabled());
  EXPECT_TRUE(inside(wb).schematic.element(1).State);
  EXPECT_TRUE(indicatorHigh);
  EXPECT_NE(inside(wb).schematic.element(2).Image->Picture, low);
  // One unit per dispatch would make a few thousand units in this time.
  EXPECT_GT(inside(wb).sim.SimTime, 20000);
  EXPECT_GT(toggledAt, 1000);
  EXPECT_EQ(stillAt, pausedAt);  // paused: no units
  EXPECT_GT(inside(wb).sim.SimTime, stillAt);
  // SimTime is the unit due next, so the status line shows the last one done, one less.
  EXPECT_EQ(window->statusTime->text().toStdString(),
            "Время: " + std::to_string(inside(wb).sim.SimTime - 1));

  ASSERT_TRUE(std::filesystem::exists(vcdFile));
  // The recording goes to a .part file that gets its final name at the end; none may remain after
  // stop.
  EXPECT_FALSE(std::filesystem::exists(vcdFile.string() + ".part"));
  std::ifstream in(vcdFile, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being read as the
  // declaration of a function.
  const std::string vcd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(vcd.find("$var wire 1 ! Переключатель1_out1 $end"), std::string::npos);
  ASSERT_NE(vcd.find("$var wire 1 \" Индикатор1 $end"), std::string::npos);
  // The switch's net rises in the first step of a unit after the toggle, the indicator
  // follows in the second.
  const long long net = stampOf(vcd, "!", '1');
  // A unit takes ten stamps, so a toggle at unit 5000 can show no earlier than stamp 50000. The
  // first step of a unit falls on a multiple of ten and the second five later, so the indicator
  // would follow at 50005.
  ASSERT_GE(net, 10LL * toggledAt);
  EXPECT_EQ(net % 10, 0);
  EXPECT_EQ(stampOf(vcd, "\"", '1'), net + 5);
  EXPECT_TRUE(messages.empty());
}

// A reset sends every switch and indicator back to low: their pictures say so at the start of
// the next run and after placing, whatever the last run showed.
TEST_F(EditorTest, PicturesShowTheLevelsAfterEveryReset) {
  Workbench& wb = window->workbench();
  auto& model = inside(wb).schematic;
  model.NetList = {{{1, 0}, {2, 0}}};  // switch to indicator
  model.changed();
  window->Form15->TrackBar1->setValue(0);
  const Bitmap switchOff = model.element(1).Image->Picture;
  const Bitmap lampLow = model.element(2).Image->Picture;
  // A press selects the switch; a selected one is drawn highlighted.
  Bitmap offSelected = switchOff;
  applyHighlight(offSelected, offSelected.height * wb.gridStep() / 10);
  // A press and a reset both affect the picture, so the expected one depends on whether the switch
  // was selected at the moment it was looked at.
  const auto offLook = [&](bool selected) { return selected ? offSelected : switchOff; };
  QTest::mouseDClick(picture(1), Qt::LeftButton, {}, QPoint(10, 3));
  ASSERT_TRUE(model.element(1).State);
  const Bitmap switchOn = model.element(1).Image->Picture;
  ASSERT_NE(switchOn, switchOff);

  // Starts a run, calls during after ms milliseconds and then stops. The lambda may refer to the
  // parameters, because the click on run does not return before the stop, so they still exist when
  // the timer fires.
  const auto runFor = [&](int ms, auto during) {
    QTimer::singleShot(ms, [&] {
      during();
      QTest::mouseClick(toolButton(window.get(), window->actStop), Qt::LeftButton);
    });
    QTest::mouseClick(toolButton(window.get(), window->actRun), Qt::LeftButton);
  };
  // The first run resets the switch too: it is toggled on again while running.
  Bitmap switchWhileRunning;
  bool selectedWhileRunning = false;
  // Queued before runFor, to fire at 100 ms within a run of 300. The picture is taken before the
  // toggle, to catch what the reset left; the rest of the run gives the lamp time to light.
  QTimer::singleShot(100, [&] {
    switchWhileRunning = model.element(1).Image->Picture;
    selectedWhileRunning = model.element(1).Selected;
    QTest::mouseDClick(picture(1), Qt::LeftButton, {}, QPoint(10, 3));
  });
  runFor(300, [] {});
  EXPECT_EQ(switchWhileRunning, offLook(selectedWhileRunning));
  EXPECT_EQ(model.element(1).Image->Picture, switchOn);
  // The lamp must end the first run lit, or finding it dark in the second would not show that the
  // reset had done anything.
  ASSERT_NE(model.element(2).Image->Picture, lampLow);  // the lamp lit

  Bitmap lampAtStart, switchAtStart;
  bool selectedAtStart = false;
  // Nothing is toggled in this run, so the levels stay as the reset left them and the pictures can
  // be taken just before the stop.
  runFor(100, [&] {
    switchAtStart = model.element(1).Image->Picture;
    selectedAtStart = model.element(1).Selected;
    lampAtStart = model.element(2).Image->Picture;
  });
  EXPECT_EQ(switchAtStart, offLook(selectedAtStart));
  EXPECT_EQ(lampAtStart, lampLow);
  EXPECT_FALSE(model.element(1).State);

  // Placing resets as well; a selected switch keeps its highlight on the new picture.
  QTest::mouseDClick(picture(1), Qt::LeftButton, {}, QPoint(10, 3));
  model.Select(model.element(1));
  wb.addSpecialNode(ElementKind::Indicator);
  doubleClick("Индикатор2");
  EXPECT_TRUE(model.element(1).Selected);
  EXPECT_EQ(model.element(1).Image->Picture, offSelected);
}

// The time scale and the oscilloscopes stay on top, but give way to every modal dialog while it
// is up, whoever opened it, and come back on top after it.
TEST_F(EditorTest, SecondaryWindowsGiveWayToModalDialogs) {
  Workbench& wb = window->workbench();
  wb.addSpecialNode(ElementKind::Oscilloscope);
  doubleClick("Осциллограф1");
  window->N15Click();
  window->actTimeScale->setChecked(true);
  const std::vector<QWidget*> secondary{window->Form15, window->Form17};
  // Counts the windows that have the stay-on-top flag and requires in passing that both are
  // visible. So giving way means losing the flag, not being hidden.
  const auto onTop = [&] {
    int n = 0;
    for (QWidget* w : secondary) {
      EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
      n += (w->windowHandle()->flags() & Qt::WindowStaysOnTopHint) ? 1 : 0;
    }
    return n;
  };
  ASSERT_EQ(onTop(), 2);
  // Runs the dialog for real, as this test needs a modal window on the screen and not a scripted
  // answer.
  window->runGeneratorDialog = [](TForm16* f) { return f->exec(); };
  const std::pair<const char*, std::function<void()>> openers[] = {
      {"VCD file",
       [&] { QTest::mouseClick(toolButton(window.get(), window->actVcd), Qt::LeftButton); }},
      {"export", [&] { window->actExport->trigger(); }},
      {"generator", [&] { QTest::mouseDClick(picture(3), Qt::LeftButton, {}, QPoint(10, 3)); }},
  };
  for (const auto& [name, open] : openers) {
    QWidget* modal = nullptr;
    int onTopMeanwhile = -1;
    // Queued before the dialog opens, because open() blocks in the dialog's own event loop. Escape
    // ends that loop; without it the test would hang here.
    QTimer::singleShot(100, [&] {
      modal = QApplication::activeModalWidget();
      onTopMeanwhile = onTop();
      if (modal) input::key(modal, Qt::Key_Escape);
    });
    open();
    // The dialog may be gone by now, so the pointer is compared with null and not followed. A
    // count of -1 on the next line would mean that the timer did not fire.
    EXPECT_NE(modal, nullptr) << name;
    EXPECT_EQ(onTopMeanwhile, 0) << name;
    EXPECT_EQ(onTop(), 2) << name;
  }
  // The file dialog was left with Escape, so no recording was chosen and the button must not stay
  // pressed.
  EXPECT_FALSE(window->actVcd->isChecked());
}

}  // namespace
}  // namespace korvex
