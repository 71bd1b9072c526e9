#include "gui/gui_fixture.h"

namespace korvex {
namespace {

TEST_F(MicrochipsWindowTest, AddingAChipTakesTheCurrentElement) {
  TForm10* f = window->Form10;
  ASSERT_TRUE(window->library().findChip("К155ЛН1"));  // its element: НЕ
  f->Form11->Edit1->setText("К155ТЛ2К155ТЛ2К155ТЛ2К155");
  f->Form11->Button1Click();
  EXPECT_EQ(chips().RecordCount(), 13);
  EXPECT_EQ(chips().asString("Mark"), "К155ТЛ2К155ТЛ2К155ТЛ");
  EXPECT_EQ(chips().asString("Elem_name"), "НЕ");
  EXPECT_TRUE(chips().cell("React_Time_LH").empty());
  f->Form11->Edit1->setText("");
  f->Form11->Button1Click();
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0], "Внимание: Необходимо ввести тип элемента");
  f->Form11->Edit1->setText("К155ТЛ2К155ТЛ2К155ТЛ");
  f->Form11->Button1Click();  // the same marking with an empty type again: a duplicate key
  EXPECT_EQ(messages.size(), 2U);
  EXPECT_EQ(chips().RecordCount(), 13);
}

TEST_F(MicrochipsWindowTest, DeletingAsksFirst) {
  TForm10* f = window->Form10;
  answer = false;
  f->Button4Click();
  EXPECT_EQ(chips().RecordCount(), 12);
  ASSERT_EQ(questions.size(), 1U);
  EXPECT_EQ(questions[0], "Вы действительно хотите удалить текущий элемент");
  answer = true;
  chips().First();
  f->Button4Click();
  EXPECT_EQ(chips().RecordCount(), 11);
  EXPECT_EQ(chips().asString("Mark"), "К155ЛА2");  // the next one is current
}

TEST_F(MicrochipsWindowTest, ElementPickerSetsTheChipsElement) {
  TForm10* f = window->Form10;
  ASSERT_TRUE(window->library().findChip("К155ЛИ1"));
  f->Form12->show();
  window->library().elements.locate([](const Table& t) { return t.asString("Name") == "4И"; });
  f->Form12->Button1Click();
  EXPECT_EQ(chips().asString("Elem_name"), "4И");
  EXPECT_EQ(chips().asString("Mark"), "К155ЛИ1");
}

TEST_F(MicrochipsWindowTest, TitlesSortAndEditsAreSavedOnOk) {
  TForm10* f = window->Form10;
  f->DBGrid1TitleClick(1);
  EXPECT_EQ(f->DBGrid1->horizontalHeaderItem(1)->text().toStdString(), "Тип*");
  EXPECT_EQ(chips().indexFieldNames(), "Type");
  EXPECT_EQ(window->Form13->DBGrid1->horizontalHeaderItem(0)->text().toStdString(), "Маркировка*");
  ASSERT_TRUE(window->library().findChip("К155ЛЛ1"));
  BoundEdit* count = f->edits[1];  // Elem_Count
  count->setText("3");
  count->setModified(true);
  emit count->editingFinished();
  f->Button5Click();
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(chips().asInteger("Elem_Count"), 3);
  EXPECT_FALSE(chips().editing());
}

}  // namespace
}  // namespace korvex
