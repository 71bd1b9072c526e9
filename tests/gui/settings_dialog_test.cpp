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

// Each box shows its own setting when the dialog opens and changes only that one.
TEST_F(GuiTest, SettingsDialogBoxesEditTheirOwnKeys) {
  TForm4* f = window->Form4;
  Settings& s = window->workbench().settings;
  const std::pair<QCheckBox*, bool Settings::*> boxes[] = {{f->CheckBox1, &Settings::Full},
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
