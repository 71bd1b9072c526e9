#include "gui/gui_fixture.h"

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
  EXPECT_TRUE(window->workbench().settings.CreationSelection);
  window->close();  // writes the settings
  Settings back;
  back.InitCfg(dir.path() / "config" / "main.ini");
  EXPECT_TRUE(back.CreationSelection);
  EXPECT_EQ(back.Desktop, 0);
}

}  // namespace
}  // namespace korvex
