#include "gui/gui_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

TEST_F(GuiTest, SettingsDialogAppliesAtOnceAndCancelKeepsIt) {
  TForm4* f = window->Form4;
  f->show();
  f->CheckBox2->setChecked(true);
  const int black = f->ColorBox1->findData(0);
  f->ColorBox1->setCurrentIndex(black);
  EXPECT_EQ(window->field()->fieldImage().pixel(1, 1) & 0xFFFFFF, 0u);  // repainted at once
  f->Button2->click();  // "Отмена" keeps the changes
  EXPECT_TRUE(inside(window->workbench()).settings.CreationSelection);
  window->close();  // writes the settings
  Settings back;
  back.InitCfg(dir.path() / "config" / "main.ini");
  EXPECT_TRUE(back.CreationSelection);
  EXPECT_EQ(back.Desktop, 0);
}

// "ОК" closes the dialog only once the settings are written.
TEST_F(GuiTest, SettingsDialogStaysOpenWhenTheFileCannotBeWritten) {
  TForm4* f = window->Form4;
  const auto file = dir.path() / "config" / "main.ini";
  // This makes main.ini itself a folder with a child in it, so opening it as a file fails whatever
  // the user's rights are.
  std::filesystem::create_directories(file / "in-the-way");  // a folder where the file goes
  ASSERT_TRUE(input::activate(f));
  input::click(f->Button1, f->Button1->rect().center());
  EXPECT_TRUE(f->isVisible());
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("main.ini"), std::string::npos) << messages[0];
  std::filesystem::remove_all(file);
  input::click(f->Button1, f->Button1->rect().center());
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  // Still the one message from the failed attempt; the successful one added none.
  EXPECT_EQ(messages.size(), 1U);
}

// The window system's close box and Alt+F4, while the settings file cannot be written: the
// window stays, each time with the error; once the file can be written the close goes through.
TEST_F(GuiTest, ClosingWhileTheSettingsCannotBeWrittenKeepsTheWindow) {
  const auto file = dir.path() / "config" / "main.ini";
  std::filesystem::create_directories(file / "in-the-way");
  bool lastClosed = false;
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { lastClosed = true; });
  ASSERT_TRUE(input::activate(window.get()));
  const auto closeBox = [&] {
    QCloseEvent e;
    QSpontaneKeyEvent::setSpontaneous(&e);
    QCoreApplication::sendEvent(window->windowHandle(), &e);
    QCoreApplication::processEvents();
    return e.isAccepted();
  };
  EXPECT_FALSE(closeBox());
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("main.ini"), std::string::npos) << messages[0];
  input::key(window.get(), Qt::Key_F4, Qt::AltModifier);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(messages.size(), 2U);
  EXPECT_FALSE(lastClosed);

  std::filesystem::remove_all(file);
  input::key(window.get(), Qt::Key_F4, Qt::AltModifier);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(messages.size(), 2U);
}

TEST_F(GuiTest, ColourSwatchesShowOnTheListGround) {
  QComboBox* box = window->Form4->ColorBox1;
  for (const char* light : {"Белый", "Светло-серый"}) {
    const int i = box->findText(light);
    ASSERT_GE(i, 0) << light;
    const QImage swatch = box->itemIcon(i).pixmap(16, 12).toImage();
    const QRgb ground = box->palette().color(QPalette::Base).rgb();
    EXPECT_GT(std::abs(qGray(swatch.pixel(0, 0)) - qGray(ground)), 60) << light;
  }
}

// Each box shows its own setting when the dialog opens and changes only that one.
TEST_F(GuiTest, SettingsDialogBoxesEditTheirOwnKeys) {
  TForm4* f = window->Form4;
  Settings& s = inside(window->workbench()).settings;
  const std::pair<QCheckBox*, bool Settings::*> boxes[] = {
      {f->CheckBox1, &Settings::Full},
      {f->CheckBox2, &Settings::CreationSelection},
      {f->CheckBox3, &Settings::DrawConn},
      {f->CheckBox4, &Settings::SelConn}};
  for (const auto& [box, member] : boxes) {
    SCOPED_TRACE(box->text().toStdString());
    for (const auto& [other, m] : boxes) s.*m = false;
    s.*member = true;
    f->show();
    for (const auto& [other, m] : boxes) EXPECT_EQ(other->isChecked(), other == box);
    box->setChecked(false);
    EXPECT_FALSE(s.*member);
    f->CheckBox4->setChecked(box != f->CheckBox4);
    for (const auto& [other, m] : boxes) {
      EXPECT_EQ(s.*m, other == f->CheckBox4 && box != f->CheckBox4);
    }
    f->hide();
  }
}

}  // namespace
}  // namespace korvex
