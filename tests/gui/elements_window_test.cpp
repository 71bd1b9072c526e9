#include "gui/gui_fixture.h"

namespace korvex {
namespace {

TEST_F(ElementsWindowTest, PreviewMarksTheLegsOfTheEditsAndFollowsTheCursors) {
  TForm7* f = window->Form7;
  ASSERT_TRUE(window->library().findChip("К155ЛА3"));  // element 2И-НЕ, picture 61 x 41
  EXPECT_EQ(images().asString("Name"), "2И-НЕ");
  EXPECT_EQ(f->DBEdit3->maxLength(), 3);  // 41 pixels high: three leg rows
  f->DBEdit3->setText("101");
  f->DBEdit4->setText("01");
  EXPECT_EQ(f->preview.pixel(2, 7) & 0xFFFFFF, 0xFF0000u);   // input marker of row 1
  EXPECT_EQ(f->preview.pixel(57, 17) & 0xFFFFFF, 0xFF0000u);  // output marker of row 2
  f->DBEdit3->setText("000");
  EXPECT_NE(f->preview.pixel(2, 7) & 0xFFFFFF, 0xFF0000u);  // markers do not pile up
  ASSERT_TRUE(window->library().findChip("К155ЛА2"));  // picture 101 high
  EXPECT_EQ(f->DBEdit3->maxLength(), 9);
}

TEST_F(ElementsWindowTest, AddingAnElementTakesThePictureTheImagesCursorIsOn) {
  TForm7* f = window->Form7;
  ASSERT_TRUE(window->library().findChip("К155ЛИ6"));  // 4И
  f->Form9->Edit1->setText("5И");
  f->Form9->Button1Click();
  EXPECT_EQ(elements().asString("Name"), "5И");
  EXPECT_EQ(elements().asString("Image_Name"), "4И");
  EXPECT_EQ(elements().asString("Int_Define"), "");
  f->Form9->Button1Click();  // the same name again
  EXPECT_EQ(messages.size(), 1U);
  answer = true;
  f->Button7Click();
  EXPECT_EQ(elements().RecordCount(), 12);
}

TEST_F(ElementsWindowTest, PicturePickerSetsOrRestoresThePicture) {
  TForm7* f = window->Form7;
  ASSERT_TRUE(window->library().findChip("К155ЛИ1"));  // 2И
  f->Form8->show();
  images().locate([](const Table& t) { return t.asString("Name") == "4И"; });
  f->Form8->Button2Click();  // cancel: back to the element's own picture
  EXPECT_EQ(images().asString("Name"), "2И");
  f->Form8->show();
  images().locate([](const Table& t) { return t.asString("Name") == "4И"; });
  f->Form8->Button1Click();
  EXPECT_EQ(elements().asString("Image_Name"), "4И");
}

}  // namespace
}  // namespace korvex
