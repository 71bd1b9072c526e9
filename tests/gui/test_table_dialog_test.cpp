#include "gui/main/test_table_dialog.h"

#include <QMenuBar>
#include <QTimer>
#include <fstream>

#include "base/file_io.h"
#include "export/verilog_netlist.h"
#include "gui/gui_fixture.h"

namespace korvex {
namespace {

// The half adder of the test data, opened as the desktop opens a file.
class CheckByTableTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    const QString adder = QString::fromStdString(
        (std::filesystem::path(KORVEX_TEST_DATA) / "schematics" / "half_adder.tsv").string());
    window->askOpenName = [adder] { return adder; };
    window->Button7Click();
    ASSERT_EQ(window->workbench().model().ElementCount, 9);
    tablePath = dir.path() / "adder.txt";
    window->askTableName = [this] { return QString::fromStdString(tablePath.string()); };
  }
  void writeTable(const std::string& text) { std::ofstream(tablePath, std::ios::binary) << text; }
  // Opens a menu of the menu bar with a click on its title and returns it.
  QMenu* openMenu(const QString& title) {
    QMenuBar* bar = window->menuBar();
    for (QAction* a : bar->actions()) {
      if (a->text() != title) continue;
      input::click(bar, bar->actionGeometry(a).center());
      EXPECT_TRUE(QTest::qWaitFor([a] { return a->menu()->isVisible(); })) << title.toStdString();
      return a->menu();
    }
    ADD_FAILURE() << "no menu " << title.toStdString();
    return nullptr;
  }
  QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
      if (a->text() == text) return a;
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
  }
  void clickEntry(QMenu* menu, const QString& text) {
    input::click(menu, menu->actionGeometry(entry(menu, text)).center());
  }
  std::vector<std::vector<std::string>> rows() {
    std::vector<std::vector<std::string>> out;
    QTableWidget* t = window->testTableDialog->Table1;
    for (int r = 0; r < t->rowCount(); ++r) {
      out.emplace_back();
      for (int c = 0; c < t->columnCount(); ++c)
        out.back().push_back(t->item(r, c)->text().toStdString());
    }
    return out;
  }
  std::filesystem::path tablePath;
};

// "Схема" › "Проверить по таблице...", clicked: the failing rows with what the indicators
// showed; the table mended and "Проверить снова" clicked: all rows pass; "Закрыть" clicked.
// The check runs on a copy: the desktop's own simulation has not moved.
TEST_F(CheckByTableTest, ShowsTheFailingRowsAndChecksAgain) {
  writeTable(
      "Переключатель1 Переключатель2 | Индикатор1 Индикатор2\n"
      "0 0 | 0 0\n"
      "1 1 | 1 1\n"
      "1 0 | 1 0\n"
      "0 1 | 0 0\n");
  bool shown = false;
  std::vector<std::vector<std::string>> before, after;
  std::string summaryBefore, summaryAfter;
  bool tableHiddenAfter = false;
  // What the user does once the dialog is up, inside its own event loop.
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, window.get(), [&] {
    TestTableDialog* d = window->testTableDialog;
    if (!d->isVisible() || shown) return;
    shown = true;
    summaryBefore = d->Label1->text().toStdString();
    before = rows();
    writeTable(
        "Переключатель1 Переключатель2 | Индикатор1 Индикатор2\n"
        "1 1 | 0 1\n"
        "0 1 | 1 x\n");
    input::click(d->Button1, d->Button1->rect().center());
    summaryAfter = d->Label1->text().toStdString();
    after = rows();
    tableHiddenAfter = !d->Table1->isVisible();
    input::click(d->Button2, d->Button2->rect().center());
  });
  poll.start();
  clickEntry(openMenu("Схема"), "Проверить по таблице...");
  QTest::qWaitFor([&] { return shown && !window->testTableDialog->isVisible(); });
  EXPECT_TRUE(shown);
  EXPECT_FALSE(window->testTableDialog->isVisible());
  EXPECT_EQ(summaryBefore, "«adder.txt»: не совпали 2 из 4 строк.");
  EXPECT_EQ(before, (std::vector<std::vector<std::string>>{{"3", "1 1 | 1 1", "1 1", "0 1"},
                                                           {"5", "0 1 | 0 0", "0 0", "1 0"}}));
  EXPECT_EQ(summaryAfter, "«adder.txt»: все строки совпали (2).");
  EXPECT_TRUE(after.empty());
  EXPECT_TRUE(tableHiddenAfter);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(window->workbench().simulation().SimTime, 0);
}

TEST_F(CheckByTableTest, ATableItCannotReadIsAMessageAndNoDialog) {
  writeTable("Переключатель1 Переключатель2 | Индикатор1 Индикатор2\n0 0 | 0\n");
  clickEntry(openMenu("Схема"), "Проверить по таблице...");
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->testTableDialog->isVisible());
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0].rfind("Внимание: строка 2: ", 0), 0U) << messages[0];
  writeTable("Переключатель3 | Индикатор1\n0 | 0\n");
  clickEntry(openMenu("Схема"), "Проверить по таблице...");
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_NE(messages[1].find("Переключатель3"), std::string::npos) << messages[1];
}

// "Файл" › "Экспорт" › "Verilog...", clicked through: the netlist named after the file.
TEST_F(CheckByTableTest, ExportsTheNetlistFromTheFileMenu) {
  const auto out = dir.path() / "adder.v";
  window->askVerilogName = [&] { return QString::fromStdString(out.string()); };
  // A chip made of chips is written as a module of its own.
  ASSERT_TRUE(window->library().findChip("К155ТМ2"));
  window->workbench().addCurrentChip();
  doubleClick("D3.1");
  QMenu* file = openMenu("Файл");
  QAction* exportEntry = entry(file, "Экспорт");
  input::click(file, file->actionGeometry(exportEntry).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return exportEntry->menu()->isVisible(); }));
  EXPECT_EQ(exportEntry->menu()->actions().size(), 2);
  clickEntry(exportEntry->menu(), "Verilog...");
  QCoreApplication::processEvents();
  ASSERT_TRUE(std::filesystem::exists(out));
  const std::string written = readWholeFile(out);
  EXPECT_EQ(written, verilogNetlist(window->workbench().model(), "adder", verilogRunControl(),
                                    &window->workbench().subcircuits()));
  EXPECT_NE(written.find("module D_trigger"), std::string::npos);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace korvex
