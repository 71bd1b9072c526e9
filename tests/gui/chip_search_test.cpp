#include <QPushButton>

#include "gui/gui_fixture.h"

namespace korvex {
namespace {

// Key presses carrying each character, Cyrillic ones too.
void type(QWidget* w, const QString& text) {
  for (const QChar ch : text) {
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

// Types the pattern into the search dialog and presses its "ОК".
void search(TForm14* f, const QString& pattern) {
  f->show();
  f->Edit1->clear();
  type(f->Edit1, pattern);
  EXPECT_EQ(f->Edit1->text(), pattern);
  for (QPushButton* b : f->findChildren<QPushButton*>()) {
    if (b->text() == "ОК") QTest::mouseClick(b, Qt::LeftButton);
  }
}

TEST_F(GuiTest, SearchForgivesCaseAndLatinLookAlikesBeforeGivingUp) {
  Table& chips = window->library().microchips;
  search(window->Form14, "k155лh1");  // Latin k and h
  EXPECT_EQ(chips.asString("Mark"), "К155ЛН1");
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(window->Form14->isVisible());
  search(window->Form14, "ЛЖ");
  EXPECT_EQ(chips.position(), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"Внимание!: Элемент не найден"});
}

}  // namespace
}  // namespace korvex
