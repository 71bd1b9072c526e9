/*
 * Checks that the user meets Russian text in message boxes, file sizes and file dialogs. The tests
 * of Qt's dialogs read captions from the child widgets, and the file list test reads its cells
 * from the view's model. The last test goes through the main window instead: it clicks the Open
 * button and inspects the modal dialog from a timer.
 */
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <map>

#include "gui/common/file_dialogs.h"
#include "gui/gui_fixture.h"

namespace korvex {
namespace {

// Collects the captions of the buttons at any depth below w. Qt marks a shortcut letter with '&',
// which is dropped so that the text compares as displayed.
QStringList buttonTexts(QWidget* w) {
  QStringList texts;
  for (auto* b : w->findChildren<QAbstractButton*>()) texts << b->text().remove('&');
  return texts;
}

// The test program installs Qt's translations as the desktop does.
TEST(QtTranslations, StandardDialogsAndButtonsAreRussian) {
  QMessageBox question(QMessageBox::Question, "Внимание!", "?", QMessageBox::Yes | QMessageBox::No);
  const QStringList answers = buttonTexts(&question);
  EXPECT_TRUE(answers.contains("Да") && answers.contains("Нет")) << answers.join(",").toStdString();

  QFileDialog files(nullptr, "Открыть");
  // A native dialog has no Qt buttons or labels for findChildren to find.
  files.setOption(QFileDialog::DontUseNativeDialog);
  files.setAcceptMode(QFileDialog::AcceptSave);
  const QStringList buttons = buttonTexts(&files);
  EXPECT_TRUE(buttons.contains("Сохранить") && buttons.contains("Отмена"))
      << buttons.join(",").toStdString();
  QStringList labels;
  for (auto* l : files.findChildren<QLabel*>()) labels << l->text().remove('&');
  EXPECT_TRUE(labels.contains("Имя файла:")) << labels.join(",").toStdString();
}

TEST(FileSizes, AreRussianWithTheirPluralForms) {
  // The last two digits choose the form: 22 and 164 take "байта", but 12 and 112 take "байт", as
  // 11 does. Larger units grow by 1024 and use a decimal comma, so 1536 is 1,5 КБ.
  const std::pair<qint64, const char*> cases[] = {
      {0, "0 байт"},    {1, "1 байт"},     {2, "2 байта"},      {4, "4 байта"},
      {5, "5 байт"},    {11, "11 байт"},   {12, "12 байт"},     {21, "21 байт"},
      {22, "22 байта"}, {112, "112 байт"}, {164, "164 байта"},  {1023, "1023 байта"},
      {1536, "1,5 КБ"}, {20480, "20 КБ"},  {3 << 20, "3,0 МБ"}, {5LL << 30, "5,0 ГБ"}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(russianFileSize(bytes).toStdString(), text) << bytes;
  }
}

// Every text of the file list is Russian whatever the system's locale, and every column is
// wide enough for what it shows.
TEST(FileDialogs, ListTheFilesInRussianInColumnsWideEnough) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "схемы");
  std::ofstream(dir.path() / "a_rather_long_schematic_name.tsv") << std::string(164, 'x');
  QFileDialog dialog(nullptr, "Открыть", QString::fromStdString(dir.path().string()), "*");
  makeRussianFileDialog(dialog);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.show();
  auto* view = dialog.findChild<QTreeView*>("treeView");
  ASSERT_NE(view, nullptr);
  QAbstractItemModel* m = view->model();
  // The file model reads the folder in the background, so the rows are waited for before any cell
  // is read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return m->rowCount(view->rootIndex()) == 2; }));
  QCoreApplication::processEvents();
  QStringList headers;
  for (int c = 0; c < 4; ++c) headers << m->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, (QStringList{"Имя", "Размер", "Тип", "Дата изменения"}));
  std::map<QString, QStringList> rows;
  for (int r = 0; r < 2; ++r) {
    QStringList cells;
    for (int c = 0; c < 4; ++c) {
      const QString text = m->index(r, c, view->rootIndex()).data().toString();
      cells << text;
      EXPECT_GE(view->header()->sectionSize(c), view->fontMetrics().horizontalAdvance(text))
          << text.toStdString();
    }
    // Keyed by name, so the checks below do not depend on the order of the rows.
    rows[cells[0]] = cells;
  }
  ASSERT_EQ(rows.count("схемы"), 1U);
  EXPECT_EQ(rows["схемы"][2].toStdString(), "Папка");  // from the program's own translation
  const QStringList& file = rows["a_rather_long_schematic_name.tsv"];
  ASSERT_EQ(file.size(), 4);
  EXPECT_EQ(file[1].toStdString(), "164 байта");
  EXPECT_TRUE(
      QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$").match(file[3]).hasMatch())
      << file[3].toStdString();
  EXPECT_TRUE(file[2].contains(QRegularExpression("[А-Яа-я]"))) << file[2].toStdString();
}

// The program's own file dialogs are the Russian ones.
TEST_F(GuiTest, TheOpenDialogIsTheRussianOne) {
  bool russian = false;
  // The click below does not return while the modal dialog is open, so the timer must be set
  // first; its reject() lets the click return.
  QTimer::singleShot(200, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    // A plain QFileDialog has no proxy model, so finding one tells the program's own dialog from
    // it.
    russian = d->proxyModel() != nullptr && d->testOption(QFileDialog::DontUseNativeDialog);
    d->reject();
  });
  QTest::mouseClick(window->findChild<QToolBar*>("ToolBar1")->widgetForAction(window->actOpen),
                    Qt::LeftButton);
  EXPECT_TRUE(russian);
}

}  // namespace
}  // namespace korvex
