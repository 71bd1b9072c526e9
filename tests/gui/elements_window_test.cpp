/*
 * Works the elements window with key presses and clicks and checks both what it shows and what
 * reaches the library tables. A test usually starts with findChip, which brings the element and
 * picture cursors to the chip's own records, and then acts on the form. Messages and questions are
 * collected by the fixture, and answer is the reply to a question. The later tests cover the limit
 * that a picture's height sets on typed leg patterns, and the parsing of a script before it is
 * saved.
 */
#include <QClipboard>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "gui/gui_fixture.h"

namespace korvex {
namespace {

// Searches all descendants for the exact caption and returns null when none has it. Callers use
// the result unchecked, so the captions they pass must match the window's.
QPushButton* buttonOf(QWidget* w, const QString& text) {
  for (QPushButton* b : w->findChildren<QPushButton*>()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

// Presses key on w; returns the object name of the modal dialog this opened (closed again at
// once), or "" when none opened.
std::string pressWatchingDialogs(QWidget* w, Qt::Key key) {
  std::string opened;
  // A modal dialog runs its own event loop inside keyClick, which does not return until the dialog
  // closes. The timer is therefore started before the key press and fires within that loop.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    // The cast also gives null when there is no modal widget, which leaves opened empty.
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      opened = d->objectName().toStdString();
      d->reject();
    }
  });
  guard.start(0);
  w->setFocus();
  QTest::keyClick(w, key);
  // Gives the timer its turn when the key opened nothing and no inner loop has run.
  QCoreApplication::processEvents();
  return opened;
}

TEST_F(ElementsWindowTest, PreviewMarksTheLegsOfTheEditsAndFollowsTheCursors) {
  TForm7* f = window->Form7;
  ASSERT_TRUE(window->library().findChip("К155ЛА3"));  // element 2И-НЕ, picture 61 x 41
  EXPECT_EQ(images().asString("Name"), "2И-НЕ");
  EXPECT_EQ(f->legLimit(), 3);  // 41 pixels high: three leg rows
  // Each character stands for one leg row, and a 1 marks a leg: "101" marks input rows 1 and 3,
  // "01" marks output row 2. The rows lie ten pixels apart, at y = 7 and y = 17 below.
  f->DBEdit3->setText("101");
  f->DBEdit4->setText("01");
  // The mask drops the alpha byte and leaves the colour alone.
  EXPECT_EQ(f->preview.pixel(2, 7) & 0xFFFFFF, 0xFF0000u);    // input marker of row 1
  EXPECT_EQ(f->preview.pixel(57, 17) & 0xFFFFFF, 0xFF0000u);  // output marker of row 2
  f->DBEdit3->setText("000");
  EXPECT_NE(f->preview.pixel(2, 7) & 0xFFFFFF, 0xFF0000u);  // markers do not pile up
  ASSERT_TRUE(window->library().findChip("К155ЛА2"));       // picture 101 high
  // The picture is 60 pixels higher than the one before and has room for six more rows.
  EXPECT_EQ(f->legLimit(), 9);
}

TEST_F(ElementsWindowTest, AddingAnElementTakesThePictureTheImagesCursorIsOn) {
  TForm7* f = window->Form7;
  ASSERT_TRUE(window->library().findChip("К155ЛИ6"));  // 4И
  f->Form9->Edit1->setText("5И");
  f->Form9->Button1Click();
  EXPECT_EQ(elements().asString("Name"), "5И");
  // The new element takes 4И because finding К155ЛИ6 left the picture cursor there.
  EXPECT_EQ(elements().asString("Image_Name"), "4И");
  EXPECT_EQ(elements().asString("Int_Define"), "");
  f->Form9->Button1Click();  // the same name again
  EXPECT_EQ(messages.size(), 1U);
  answer = true;
  f->Button7Click();
  EXPECT_EQ(elements().RecordCount(), 17);
}

TEST_F(ElementsWindowTest, PicturePickerSetsOrRestoresThePicture) {
  TForm7* f = window->Form7;
  ASSERT_TRUE(window->library().findChip("К155ЛИ1"));  // 2И
  f->Form8->show();
  // Moves only the picture cursor, as a choice in the picker would; the element's record stays as
  // it is until Button1Click.
  images().locate([](const Table& t) { return t.asString("Name") == "4И"; });
  f->Form8->Button2Click();  // cancel: back to the element's own picture
  EXPECT_EQ(images().asString("Name"), "2И");
  f->Form8->show();
  images().locate([](const Table& t) { return t.asString("Name") == "4И"; });
  f->Form8->Button1Click();
  EXPECT_EQ(elements().asString("Image_Name"), "4И");
}

// The target is a function because the cases are made before any window exists; it is called once
// the fixture has built one.
struct EnterCase {
  const char* name;
  QWidget* (*target)(TForm7*);
  const char* opens;  // the dialog Enter opens there, "" for none
};

void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

// The fixture is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ElementsWindowEnter : public ElementsWindowTest,
                            public ::testing::WithParamInterface<EnterCase> {};

// The window has no default button: Enter in an edit or the grid presses nothing; a button
// that has the focus is pressed, as everywhere else.
TEST_P(ElementsWindowEnter, PressesOnlyTheFocusedButton) {
  TForm7* f = window->Form7;
  ASSERT_TRUE(window->library().findChip("К155ЛИ1"));
  // Keyboard focus goes to a widget only while its window is the active one.
  QApplication::setActiveWindow(f);
  // Qt has separate codes for the main Enter key and the one on the keypad.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    EXPECT_EQ(pressWatchingDialogs(GetParam().target(f), key), GetParam().opens) << key;
    EXPECT_TRUE(f->isVisible());
  }
  // The dialogs were rejected, so opening them must not have changed the element.
  EXPECT_EQ(elements().asString("Image_Name"), "2И");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ElementsWindowEnter,
    ::testing::Values(
        EnterCase{"InputPattern", [](TForm7* f) -> QWidget* { return f->DBEdit3; }, ""},
        EnterCase{"OutputPattern", [](TForm7* f) -> QWidget* { return f->DBEdit4; }, ""},
        EnterCase{"PictureName", [](TForm7* f) -> QWidget* { return f->DBEdit1; }, ""},
        EnterCase{"Grid", [](TForm7* f) -> QWidget* { return f->DBGrid1; }, ""},
        EnterCase{"FocusedPickerButton",
                  [](TForm7* f) -> QWidget* { return buttonOf(f, "Выбрать из базы..."); },
                  "TForm8"},
        EnterCase{"FocusedAddButton",
                  [](TForm7* f) -> QWidget* { return buttonOf(f, "Добавить..."); }, "TForm9"}),
    [](const ::testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.name); });

// One typing session: stored is put into the field, type sends the keys, and expected is what both
// the table and the edit hold after "OK". A null clipboard leaves the clipboard alone.
struct TypingCase {
  const char* name;
  const char* field;  // Int_Define or Ext_Define
  const char* stored;
  void (*type)(QWidget*);
  const char* clipboard;
  const char* expected;
};

void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class LegPatternTyping : public ElementsWindowTest,
                         public ::testing::WithParamInterface<TypingCase> {};

// The picture of 2И-НЕ is 41 pixels high: typing stops at three leg positions, while a longer
// stored pattern is shown whole and only changes by what is typed.
TEST_P(LegPatternTyping, IsLimitedWithoutCuttingWhatIsStored) {
  const TypingCase& c = GetParam();
  TForm7* f = window->Form7;
  ASSERT_TRUE(window->library().findChip("К155ЛА3"));
  ASSERT_EQ(f->legLimit(), 3);
  // The text is set between Edit and Post, which stores the record.
  elements().Edit();
  elements().setText(c.field, c.stored);
  elements().Post();
  // The table was changed without the form, so its edits are loaded again.
  f->refresh();
  // Compared as a string_view, since comparing two char pointers would compare addresses.
  QLineEdit* edit = std::string_view(c.field) == "Int_Define" ? f->DBEdit3 : f->DBEdit4;
  EXPECT_EQ(edit->text().toStdString(), c.stored);
  if (c.clipboard) QGuiApplication::clipboard()->setText(c.clipboard);
  QApplication::setActiveWindow(f);
  edit->setFocus();
  c.type(edit);
  QTest::mouseClick(buttonOf(f, "OK"), Qt::LeftButton);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(elements().asString(c.field), c.expected);
  EXPECT_EQ(edit->text().toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LegPatternTyping,
    ::testing::Values(TypingCase{"LongPatternRefusesAnotherCharacter", "Int_Define", "1010101",
                                 [](QWidget* w) {
                                   QTest::keyClick(w, Qt::Key_End);
                                   // Seven characters are already over the limit of three, so an
                                   // eighth is refused, but none of the stored ones is cut.
                                   QTest::keyClick(w, '1');
                                 },
                                 nullptr, "1010101"},
                      TypingCase{"LongPatternLosesOnlyTheDeletedCharacter", "Int_Define", "1010101",
                                 [](QWidget* w) {
                                   QTest::keyClick(w, Qt::Key_Home);
                                   // Six characters are still too many, yet an edit that shortens
                                   // the pattern is accepted.
                                   QTest::keyClick(w, Qt::Key_Delete);
                                 },
                                 nullptr, "010101"},
                      TypingCase{"LongPatternTakesAReplacedCharacter", "Ext_Define", "0100000001",
                                 [](QWidget* w) {
                                   QTest::keyClick(w, Qt::Key_Home);
                                   // Selects the first character, so that the typed one replaces
                                   // it and the length stays at ten.
                                   QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
                                   QTest::keyClick(w, '1');
                                 },
                                 nullptr, "1100000001"},
                      TypingCase{"TypingStopsAtTheLimit", "Int_Define", "",
                                 [](QWidget* w) { QTest::keyClicks(w, "10101"); }, nullptr, "101"},
                      TypingCase{"TypingWithinTheLimit", "Ext_Define", "0",
                                 [](QWidget* w) {
                                   QTest::keyClick(w, Qt::Key_End);
                                   QTest::keyClicks(w, "1");
                                 },
                                 nullptr, "01"},
                      TypingCase{"PasteIsCutToTheRoomLeft", "Int_Define", "1",
                                 [](QWidget* w) {
                                   QTest::keyClick(w, Qt::Key_End);
                                   // One of three positions is taken, so only two of the four
                                   // pasted zeros fit.
                                   QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
                                 },
                                 "0000", "100"}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex

namespace korvex {
namespace {

// Typed into the script page and saved with the button, as a user would.
class ScriptCheck : public ElementsWindowTest {
 protected:
  void typeScript(const QString& text) {
    TForm7* f = window->Form7;
    // The script is on the second page, and a widget on a hidden page does not get the keyboard
    // focus.
    f->findChild<QTabWidget*>()->setCurrentIndex(1);
    f->DBMemo1->setFocus();
    // Typed text goes in at the cursor, so the old script is selected and deleted first.
    QTest::keyClick(f->DBMemo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f->DBMemo1, Qt::Key_Delete);
    QTest::keyClicks(f->DBMemo1, text);
  }
  void save() { QTest::mouseClick(buttonOf(window->Form7, "Сохранить в базе"), Qt::LeftButton); }
};

// An unparsed function is stored only when the user says so; "Нет" keeps what was stored.
TEST_F(ScriptCheck, AnUnparsedFunctionIsStoredOnlyWhenTheUserSaysSo) {
  ASSERT_TRUE(window->library().findChip("К155ЛА3"));  // 2И-НЕ, two inputs
  const std::string stored = elements().asString("Script");
  answer = false;
  typeScript("Y=1&&2");
  save();
  ASSERT_EQ(questions.size(), 1U);
  // Positions count from 1: in "Y=1&&2" the second "&" is the fifth character.
  EXPECT_EQ(questions[0], "Скрипт не распознан: «Y=1&&2», позиция 5. Сохранить всё равно?");
  EXPECT_FALSE(elements().editing());
  EXPECT_EQ(elements().asString("Script"), stored);
  // After a "Нет" the memo shows the stored script again. The memo's lines end in LF and the
  // table's in CR LF, hence the replacement.
  EXPECT_EQ(window->Form7->DBMemo1->toPlainText().replace("\n", "\r\n").toStdString(), stored);
  answer = true;
  typeScript("Y=1&&2");
  save();
  ASSERT_EQ(questions.size(), 2U);
  EXPECT_FALSE(elements().editing());
  EXPECT_EQ(elements().asString("Script"), "Y=1&&2");
  // The script is stored but still not parsed; in place of a table the label says that the output
  // is always 1.
  EXPECT_EQ(window->Form7->truthTable->text().toStdString(),
            "Скрипт не распознан, позиция 5: выход всегда 1");
  typeScript("Y=");  // the empty function is not in the notation either
  save();
  ASSERT_EQ(questions.size(), 3U);
  // Position 3 is one past the end of the two characters.
  EXPECT_EQ(questions[2], "Скрипт не распознан: «Y=», позиция 3. Сохранить всё равно?");
  EXPECT_TRUE(messages.empty());
}

TEST_F(ScriptCheck, AFunctionInTheNotationSavesQuietlyAndShowsItsTable) {
  ASSERT_TRUE(window->library().findChip("К155ЛА3"));
  // Exclusive or of input 1 with the negation of input 2, so the output is 1 when both are equal.
  // In the table below, input 1 changes fastest.
  typeScript("Y=1^~2");
  save();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(elements().asString("Script"), "Y=1^~2");
  EXPECT_EQ(window->Form7->truthTable->text().toStdString(),
            "1 2 | Y\n0 0 | 1\n1 0 | 0\n0 1 | 0\n1 1 | 1");
  // The table follows the inputs of the leg pattern, up to four.
  window->Form7->DBEdit3->setText("1");
  // Input 2 is no longer in the pattern and counts as 0, which leaves the negation of input 1.
  EXPECT_EQ(window->Form7->truthTable->text().toStdString(), "1 | Y\n0 | 1\n1 | 0");
  // Five inputs would need 32 rows; a notice takes the place of the table.
  window->Form7->DBEdit3->setText("11111");
  EXPECT_EQ(window->Form7->truthTable->text().toStdString(),
            "Таблица истинности: не более четырёх входов");
}

}  // namespace
}  // namespace korvex
