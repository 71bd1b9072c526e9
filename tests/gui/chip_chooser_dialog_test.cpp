/*
 * Drives the chip chooser together with the search dialog: a search moves the library's chip
 * cursor, and the chooser's buttons then add the chip under that cursor to the workbench tree.
 */
#include "gui/gui_fixture.h"
#include "support/workbench_internals.h"

namespace korvex {
namespace {

TEST_F(GuiTest, ChooserAddsTheCurrentChipAndSearchMovesToIt) {
  window->Form13->show();
  window->Form14->Edit1->setText("ЛН");
  window->Form14->Button1Click();
  window->Form13->reload();
  EXPECT_EQ(window->library().microchips.asString("Mark"), "К155ЛН1");
  window->Form13->Button4Click();  // "Добавить": the dialog stays
  EXPECT_TRUE(window->Form13->isVisible());
  const auto& top = inside(window->workbench()).tree.top();
  ASSERT_EQ(top.size(), 1U);
  EXPECT_EQ(top[0]->Text, "К155ЛН1");
  EXPECT_EQ(top[0]->Children.size(), 6U);
  EXPECT_EQ(top[0]->Children[5]->Text, "D1.6");
  window->Form13->DBGrid1TitleClick(1);
  EXPECT_EQ(window->Form13->DBGrid1->horizontalHeaderItem(1)->text().toStdString(), "Тип*");
  window->Form13->DBGrid1->selectRow(0);
  window->Form13->Button2Click();  // "ОК": adds and closes
  EXPECT_FALSE(window->Form13->isVisible());
  // top refers to the live tree, so it shows the second node without being fetched again.
  EXPECT_EQ(top.size(), 2U);
}

}  // namespace
}  // namespace korvex
