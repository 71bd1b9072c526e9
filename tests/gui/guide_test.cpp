/*
 * Drives the start line, the menus and the guide window, mostly with real mouse and key events,
 * and checks what becomes visible; the about text is read directly. GuideTest fills the temporary
 * folder before the base fixture constructs the window over it. Tests find their targets by text
 * or by cursor shape and turn them into click positions, so the window must be shown and laid out
 * first. The menu helpers return null when they find nothing, and the tests assert on that before
 * going on.
 */
#include <QListWidget>
#include <QMenuBar>
#include <QScrollBar>

#include "gui/gui_fixture.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

// The main window with the built examples and guide beside it, as in the build folder.
class GuideTest : public GuiTest {
 protected:
  void SetUp() override {
    // Both copies come before GuiTest::SetUp, so the folders exist by the time the window is
    // constructed. They are recursive because a plain directory copy leaves out subfolders, such
    // as the guide's pictures.
    fs::copy(fs::path(KORVEX_BIN_DIR) / "examples", dir.path() / "examples",
             fs::copy_options::recursive);
    fs::copy(fs::path(KORVEX_BIN_DIR) / "doc", dir.path() / "doc", fs::copy_options::recursive);
    GuiTest::SetUp();
    window->resize(900, 600);
    // Lets the resize take effect before a test reads positions from the layout.
    QCoreApplication::processEvents();
  }
  // Opens a menu of the menu bar by a click on its title.
  QMenu* openMenuBar(const QString& title) {
    QMenuBar* bar = window->menuBar();
    for (QAction* a : bar->actions()) {
      if (a->text() != title) continue;
      input::click(bar, bar->actionGeometry(a).center());
      // Null means either that no title matched exactly or that the menu did not show within a
      // second.
      if (!QTest::qWaitFor([a] { return a->menu()->isVisible(); }, 1000)) return nullptr;
      return a->menu();
    }
    return nullptr;
  }
  QAction* item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
      if (a->text() == text) return a;
    }
    return nullptr;
  }
  // The x ranges of the start line's links, found as the pointer finds them: by the hand.
  std::vector<std::pair<int, int>> hintLinks() {
    // Samples every second pixel at mid-height with real moves, so the label sets its own cursor.
    // A hand at 10, 12 and 14 and none at 16 gives the range {10, 14}, both ends inclusive. Links
    // with no sampled point between them would merge into one range.
    QLabel* hint = window->startHint;
    std::vector<std::pair<int, int>> links;
    bool in = false;
    for (int x = 0; x < hint->width(); x += 2) {
      input::move(hint, QPoint(x, hint->height() / 2));
      const bool hand = hint->cursor().shape() == Qt::PointingHandCursor;
      if (hand && !in) links.push_back({x, x});
      if (hand) links.back().second = x;
      in = hand;
    }
    return links;
  }
};

TEST_F(GuideTest, ExamplesMenuOpensAnUnnamedCopyWithItsOscilloscopes) {
  QMenu* file = openMenuBar("Файл");
  ASSERT_NE(file, nullptr);
  QAction* examples = item(file, "Примеры");
  ASSERT_NE(examples, nullptr);
  ASSERT_GE(examples->menu()->actions().size(), 8);
  // Goes through the visible File menu, because the submenu has to be open before its items have a
  // place to click.
  input::click(file, file->actionGeometry(examples).center());
  QMenu* list = examples->menu();
  ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 1000));
  QAction* rs = item(list, "RS-триггер на К155ЛА3");
  ASSERT_NE(rs, nullptr);
  input::click(list, list->actionGeometry(rs).center());
  QCoreApplication::processEvents();

  Workbench& wb = window->workbench();
  EXPECT_GT(wb.model().ElementCount, 0);
  EXPECT_TRUE(wb.fileName().empty());
  EXPECT_FALSE(wb.modified());
  EXPECT_EQ(window->windowTitle().toStdString(), "Electronic Korvex v0.99");
  EXPECT_TRUE(window->Form17->isVisible());
  EXPECT_FALSE(window->startHint->isVisible());
  // The streamed part is evaluated only on failure, so front() is never called on an empty vector.
  EXPECT_TRUE(messages.empty()) << messages.front();
  // Saving asks for a name: the shipped file is not written.
  int asked = 0;
  window->askSaveName = [&asked] {
    ++asked;
    return QString();
  };
  input::activate(window.get());
  input::key(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(asked, 1);
}

TEST_F(GuideTest, StartLineLeadsToTheGuideAndTheExamplesAndGoesWithTheFirstElement) {
  ASSERT_TRUE(window->startHint->isVisible());
  const auto links = hintLinks();
  ASSERT_EQ(links.size(), 3u);
  // The midpoint keeps the click inside the link: {10, 14} gives 12.
  const auto middle = [](std::pair<int, int> r) { return (r.first + r.second) / 2; };
  const int y = window->startHint->height() / 2;
  input::click(window->startHint, QPoint(middle(links[1]), y));
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->examplesMenu->isVisible(); }, 1000));
  // An open popup takes the mouse, so the next click would not reach the start line.
  window->examplesMenu->hide();
  input::click(window->startHint, QPoint(middle(links[0]), y));
  ASSERT_NE(window->guide, nullptr);
  EXPECT_TRUE(window->guide->isVisible());

  window->addSpecial(ElementKind::Switch);
  EXPECT_FALSE(window->startHint->isVisible());
  window->Button8Click();
  EXPECT_TRUE(window->startHint->isVisible());
}

TEST_F(GuideTest, GuideOpensOnF1WithContentsAndSearch) {
  input::activate(window.get());
  input::key(window.get(), Qt::Key_F1);
  GuideWindow* g = window->guide;
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->isVisible());
  EXPECT_EQ(g->windowTitle().toStdString(), "Руководство");
  // The chapters the guide promises, in the contents.
  QStringList chapters;
  // Trimmed because the comparison below needs the whole text to match, without any indentation
  // around it.
  for (int i = 0; i < g->contents->count(); ++i) chapters << g->contents->item(i)->text().trimmed();
  for (const char* c :
       {"Размещение элементов", "Соединения", "Моделирование", "Осциллографы",
        "Временная диаграмма", "Библиотека элементов", "Подсхемы", "Программа korvex-cli"}) {
    EXPECT_TRUE(chapters.contains(c)) << c;
  }
  // A chapter far down the text, clicked, scrolls to it.
  const int row = static_cast<int>(chapters.indexOf("Программа korvex-cli"));
  // The list was filled in row order, so the index is also the contents row; -1 would mean the
  // chapter is missing.
  ASSERT_GE(row, 0);
  input::activate(g);
  QListWidget* list = g->contents;
  // The rectangle is in viewport coordinates, so the click goes to the viewport rather than to the
  // list.
  const QRect r = list->visualItemRect(list->item(row));
  input::click(list->viewport(), r.center());
  EXPECT_GT(g->text->verticalScrollBar()->value(), 0);

  // The pictures are there: the document has loaded them.
  const QVariant picture =
      g->text->document()->resource(QTextDocument::ImageResource, QUrl("pictures/rs-latch.png"));
  EXPECT_FALSE(picture.isNull());

  g->search->setFocus();
  QTest::keyClicks(g->search, "pulseview");
  QTest::keyClick(g->search, Qt::Key_Return);
  // Typed in lower case but found as "PulseView": the search ignores case and leaves its match
  // selected.
  EXPECT_EQ(g->text->textCursor().selectedText().toStdString(), "PulseView");
  EXPECT_TRUE(g->found->text().isEmpty());
  // Typing appends to what the field holds, so the earlier word has to go first.
  g->search->clear();
  QTest::keyClicks(g->search, "qwertyuiop");
  QTest::keyClick(g->search, Qt::Key_Return);
  EXPECT_EQ(g->found->text().toStdString(), "не найдено");
}

TEST_F(GuideTest, AboutNamesTheVersionAndTheFolders) {
  const QString about = window->aboutText();
  EXPECT_TRUE(about.contains("v0.99"));
  for (const fs::path& p : {dir.path() / "config" / "main.ini", dir.path() / "bases",
                            dir.path() / "config" / "recovery"}) {
    EXPECT_TRUE(about.contains(QString::fromStdString(p.string()))) << p;
  }
  EXPECT_NE(window->actAbout, nullptr);
  EXPECT_EQ(window->actGuide->shortcut(), QKeySequence(Qt::Key_F1));
}

}  // namespace
}  // namespace korvex
