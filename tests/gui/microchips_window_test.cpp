/*
 * Works the chips window (Form10) and the windows it holds, partly by calling their button
 * handlers and partly by sending real key events where focus and grid editing matter. Results are
 * read back from the library's chip table, the grids and the collected messages and questions. The
 * table has one current record that every step shares: findChip, First and the handlers move it,
 * and asString reads from it, so the order of calls decides which chip a check is about.
 * RefusedGridEditTest prepares a row stuck in a refused edit, and its tests leave that state in
 * different ways.
 */
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "gui/gui_fixture.h"

namespace korvex {
namespace {

TEST_F(MicrochipsWindowTest, AddingAChipTakesTheCurrentElement) {
  TForm10* f = window->Form10;
  // Makes this chip current, because the new chip takes its element from the current record.
  ASSERT_TRUE(window->library().findChip("К155ЛН1"));  // its element: НЕ
  // The text has 25 characters, three times 7 and then 4. The Mark that ends up in the table is
  // its first 20.
  f->Form11->Edit1->setText("К155ТЛ2К155ТЛ2К155ТЛ2К155");
  f->Form11->Button1Click();
  EXPECT_EQ(chips().RecordCount(), 18);
  EXPECT_EQ(chips().asString("Mark"), "К155ТЛ2К155ТЛ2К155ТЛ");
  EXPECT_EQ(chips().asString("Elem_name"), "НЕ");
  // Only the element comes over from the chip that was current; the delay stays empty.
  EXPECT_TRUE(chips().cell("React_Time_LH").empty());
  f->Form11->Edit1->setText("");
  f->Form11->Button1Click();
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0], "Внимание: Необходимо ввести тип элемента");
  // Already 20 characters long, so it equals the stored marking exactly. The count below covers
  // both refusals: neither the empty text nor the duplicate adds a record.
  f->Form11->Edit1->setText("К155ТЛ2К155ТЛ2К155ТЛ");
  f->Form11->Button1Click();  // the same marking with an empty type again: a duplicate key
  EXPECT_EQ(messages.size(), 2U);
  EXPECT_EQ(chips().RecordCount(), 18);
}

// Captions show whole: the third tab, and the title of the box that confirms a deletion, which
// asks with "Да" and "Нет".
TEST_F(GuiTest, ChipsWindowCaptionsShowWhole) {
  TForm10* f = window->Form10;
  ASSERT_TRUE(input::activate(f));
  QTabBar* bar = f->findChild<QTabWidget*>()->tabBar();
  ASSERT_EQ(bar->count(), 3);
  for (int i = 0; i < bar->count(); ++i) {
    // A tab that is cut off or scrolled away has a rectangle reaching outside the bar, and a
    // shortened caption shows as a tab narrower than its text plus 8 pixels.
    const QRect r = bar->tabRect(i);
    EXPECT_TRUE(bar->rect().contains(r)) << bar->tabText(i).toStdString();
    EXPECT_GE(r.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)) + 8)
        << bar->tabText(i).toStdString();
  }
  EXPECT_EQ(bar->tabText(2).toStdString(), "Описание работы");

  const int before = window->library().microchips.RecordCount();
  QString title;
  int width = 0, need = 0;
  QStringList buttons;
  // The confirmation box runs its own event loop inside the key press below, so that call returns
  // only after the box is closed. Whatever looks at the box must therefore be scheduled before the
  // key is sent.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The box may not be up at the first tick; the timer repeats, so a later tick tries again.
    if (!box || !box->isVisible()) return;
    timer->stop();
    title = box->windowTitle();
    width = box->width();
    QFont bold = box->font();
    bold.setBold(true);
    // The title is measured in bold, the wider case, with 100 pixels to spare.
    need = QFontMetrics(bold).horizontalAdvance(title) + 100;
    QAbstractButton* no = nullptr;
    for (QAbstractButton* b : box->buttons()) {
      buttons << b->text();
      if (b->text() == "Нет") no = b;
    }
    // Without the expected button the box is still closed, so the test fails on the checks below
    // instead of hanging in the box's loop.
    if (no) {
      QTest::mouseClick(no, Qt::LeftButton);
    } else {
      box->reject();
    }
  });
  timer->start(5);
  f->DBGrid1->setFocus();
  QTest::keyClick(f->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
  // The timer's lambda holds references to this function's locals, so it must not outlive them. If
  // no box ever came, title is still empty and the next check fails.
  delete timer;
  EXPECT_EQ(title.toStdString(), "Подтверждение");
  EXPECT_GE(width, need);
  EXPECT_EQ(buttons, (QStringList{"Да", "Нет"}));
  EXPECT_EQ(window->library().microchips.RecordCount(), before);
}

TEST_F(MicrochipsWindowTest, DeletingAsksFirst) {
  TForm10* f = window->Form10;
  answer = false;
  f->Button4Click();
  EXPECT_EQ(chips().RecordCount(), 17);
  ASSERT_EQ(questions.size(), 1U);
  EXPECT_EQ(questions[0], "Вы действительно хотите удалить текущий элемент");
  answer = true;
  // Fixes which record is deleted, so that the marking expected afterwards is known.
  chips().First();
  f->Button4Click();
  EXPECT_EQ(chips().RecordCount(), 16);
  EXPECT_EQ(chips().asString("Mark"), "К155ИМ3");  // the next one is current
}

TEST_F(MicrochipsWindowTest, ElementPickerSetsTheChipsElement) {
  TForm10* f = window->Form10;
  ASSERT_TRUE(window->library().findChip("К155ЛИ1"));
  f->Form12->show();
  // The picker takes the element that is current in the elements table, so locate stands in for
  // choosing a row.
  window->library().elements.locate([](const Table& t) { return t.asString("Name") == "4И"; });
  f->Form12->Button1Click();
  EXPECT_EQ(chips().asString("Elem_name"), "4И");
  // The chip table has not moved: the same chip is current and only its element changed.
  EXPECT_EQ(chips().asString("Mark"), "К155ЛИ1");
}

TEST_F(MicrochipsWindowTest, TitlesSortAndEditsAreSavedOnOk) {
  TForm10* f = window->Form10;
  f->DBGrid1TitleClick(1);
  EXPECT_EQ(f->DBGrid1->horizontalHeaderItem(1)->text().toStdString(), "Тип*");
  EXPECT_EQ(chips().indexFieldNames(), "Type");
  // The star marks the sorted column. Sorting here leaves the star in Form13's grid on its own
  // column.
  EXPECT_EQ(window->Form13->DBGrid1->horizontalHeaderItem(0)->text().toStdString(), "Маркировка*");
  ASSERT_TRUE(window->library().findChip("К155ЛЛ1"));
  BoundEdit* count = f->edits[1];  // Elem_Count
  count->setText("3");
  // In Qt, setText clears the modified flag and sends no editingFinished, so both are supplied by
  // hand to look like typing.
  count->setModified(true);
  emit count->editingFinished();
  f->Button5Click();
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(chips().asInteger("Elem_Count"), 3);
  EXPECT_FALSE(chips().editing());
}

}  // namespace
}  // namespace korvex

namespace korvex {
namespace {

// Two chips told apart by their markings alone, and the grid on the second with its Mark
// typed over to the first's: the table refuses the duplicate when the row is left.
class RefusedGridEditTest : public MicrochipsWindowTest {
 protected:
  void SetUp() override {
    MicrochipsWindowTest::SetUp();
    chips().AppendRecord("AB1");
    chips().AppendRecord("CD1");
    f = window->Form10;
    // The two records went straight into the table, so the grid needs a refresh before it has rows
    // for them.
    f->refresh();
    grid = f->DBGrid1;
    ASSERT_TRUE(input::activate(f));
    grid->setFocus();
    // The table position serves as the grid row number; the check that follows confirms that both
    // stand on the second chip.
    grid->setCurrentCell(chips().position(), 0);
    ASSERT_EQ(chips().asString("Mark"), "CD1");
    QTest::keyClick(grid, 'A');  // a key starts the cell's edit, and the editor takes the rest
    QWidget* editor = QApplication::focusWidget();
    // If no editor opened, the focus is still on the grid and the remaining keys would go astray.
    // With it, 'A' and then "B1" make "AB1", the first chip's marking.
    ASSERT_NE(editor, grid);
    QTest::keyClicks(editor, "B1");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the grid takes the text a moment later
    ASSERT_TRUE(chips().editing());
    QTest::keyClick(grid, Qt::Key_Up);
    ASSERT_EQ(messages.size(), 1U) << "refused";
    // Drops the refusal just checked, so each test counts only the messages it causes itself.
    messages.clear();
  }
  // Chip placement moves the table as much as anything.
  bool tableWorks() {
    // Moving off a row makes the table store a pending edit. One that was still refused would hold
    // the table in its editing state, and this would return false.
    const bool found = window->library().findChip("К155ЛА3");
    chips().First();
    return found && !chips().editing();
  }
  TForm10* f = nullptr;
  BoundGrid* grid = nullptr;
};

TEST_F(RefusedGridEditTest, EscOnTheGridDropsTheEdit) {
  EXPECT_EQ(grid->item(chips().position(), 0)->text().toStdString(), "AB1")
      << "the pending edit shows";
  QTest::keyClick(grid, Qt::Key_Escape);
  EXPECT_FALSE(chips().editing());
  EXPECT_TRUE(f->isVisible()) << "the first Esc is the edit's";
  EXPECT_EQ(chips().asString("Mark"), "CD1");
  EXPECT_EQ(grid->item(chips().position(), 0)->text().toStdString(), "CD1");
  // Leaving the row, which was refused before, is now silent because nothing is pending.
  QTest::keyClick(grid, Qt::Key_Up);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(tableWorks());
}

TEST_F(RefusedGridEditTest, ClosingDropsARefusedEditAndSaysSo) {
  QPushButton* ok = nullptr;
  // Only direct children are searched, so an OK button inside a nested widget or window cannot be
  // picked by mistake.
  for (auto* b : f->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (b->text() == "OK") ok = b;
  }
  ASSERT_NE(ok, nullptr);
  input::click(ok, ok->rect().center());
  EXPECT_FALSE(f->isVisible());
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("не сохранены"), std::string::npos) << messages[0];
  EXPECT_TRUE(tableWorks());
  EXPECT_EQ(messages.size(), 1U) << "no key violation after the close";
  EXPECT_TRUE(chips().findRecord("Mark", "CD1").has_value());
}

TEST_F(MicrochipsWindowTest, CtrlDeleteOnTheGridAsksThenDeletes) {
  TForm10* f = window->Form10;
  ASSERT_TRUE(input::activate(f));
  f->DBGrid1->setFocus();
  const int before = chips().RecordCount();
  answer = false;
  QTest::keyClick(f->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(questions.size(), 1U);
  EXPECT_EQ(questions[0], "Удалить запись?");
  EXPECT_EQ(chips().RecordCount(), before);
  answer = true;
  QTest::keyClick(f->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(chips().RecordCount(), before - 1);
  EXPECT_EQ(f->DBGrid1->rowCount(), before - 1);
}

// Insert opens a row at the end: typed into, it is a new chip; left untouched, it goes.
TEST_F(MicrochipsWindowTest, InsertOnTheGridOpensANewRow) {
  TForm10* f = window->Form10;
  BoundGrid* grid = f->DBGrid1;
  ASSERT_TRUE(input::activate(f));
  grid->setFocus();
  const int before = chips().RecordCount();
  // Both ways of leaving an untouched row must remove it. Rows count from zero, so the new last
  // row has the index that equals the old count.
  for (Qt::Key leave : {Qt::Key_Up, Qt::Key_Escape}) {
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(grid->rowCount(), before + 1);
    EXPECT_EQ(grid->currentRow(), before);
    QTest::keyClick(grid, leave);
    EXPECT_EQ(grid->rowCount(), before);
    EXPECT_EQ(chips().RecordCount(), before);
    EXPECT_TRUE(f->isVisible());
  }
  QTest::keyClick(grid, Qt::Key_Insert);
  QTest::keyClick(grid, 'Z');
  QWidget* editor = QApplication::focusWidget();
  QTest::keyClicks(editor, "Z9");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(chips().RecordCount(), before + 1);
  EXPECT_EQ(grid->rowCount(), before + 1);
  EXPECT_TRUE(chips().findRecord("Mark", "ZZ9").has_value());
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace korvex
