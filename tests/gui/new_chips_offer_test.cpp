// The offer of the default library's new chips to a user whose library is older.
#include <QMenuBar>

#include "gui/gui_fixture.h"
#include "support/file_util.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

// The five chips that the default library has and the copied older one lacks. Tests compare the
// whole text, so the order of the markings matters too.
const std::string kQuestion =
    "В новой версии есть микросхемы, которых нет в вашей базе: К155ИЕ5, К155ИМ3, К155КП7, "
    "К155ТВ1, К155ТМ2. Добавить их?";

// Gives each test a user's folders filled with the older library, and a program that can be
// started on them repeatedly. What one run stores there is what the next start finds. The
// questions and messages pile up across starts, so a test clears them before it checks a later
// start.
class NewChipsOffer : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folders.bases);
    for (const auto& f : fs::directory_iterator(fs::path(KORVEX_TEST_DATA) / "bases_previous")) {
      if (f.path().extension() == ".db")
        fs::copy_file(f.path(), folders.bases / f.path().filename());
    }
  }
  // Starts the program, as a user does, and lets its questions come.
  void start() {
    // The old window must be gone before a new one opens the same folders. Assigning over it would
    // build the new window first and destroy the old one afterwards.
    window.reset();
    window = std::make_unique<TForm1>(folders);
    // The hooks are set before show, because the question comes soon after it. They record the
    // texts and answer at once, so no real box waits for a user.
    window->message = [this](const QString&, const QString& text) {
      messages.push_back(text.toStdString());
    };
    window->askRecover = [](const RecoveryCopy&) { return false; };
    window->askSaveChanges = [] { return QMessageBox::No; };
    window->askNewChips = [this](const QString& text) {
      questions.push_back(text.toStdString());
      return answer;
    };
    window->show();
    // The question comes once the window is shown, after the events of its start.
    QTest::qWait(50);
  }
  bool hasChip(const std::string& mark) {
    return window->library().microchips.findRecord("Mark", mark).has_value();
  }
  // Opens the menu by its title and clicks the entry with real mouse events. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  void clickMenuEntry(const QString& title, const QString& text) {
    QMenuBar* bar = window->menuBar();
    QMenu* menu = nullptr;
    for (QAction* a : bar->actions()) {
      if (a->text() == title) {
        input::click(bar, bar->actionGeometry(a).center());
        menu = a->menu();
      }
    }
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    for (QAction* a : menu->actions()) {
      if (a->text() == text) {
        ASSERT_TRUE(a->isEnabled());
        input::click(menu, menu->actionGeometry(a).center());
        return;
      }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
  }

  // Declared first because folders is computed from its path, and destroyed after window, so the
  // directory outlives the program working in it.
  testing::TempDir dir;
  AppFolders folders = foldersBeside(dir.path());
  std::unique_ptr<TForm1> window;
  std::vector<std::string> questions, messages;
  bool answer = true;
};

TEST_F(NewChipsOffer, YesAtStartAddsThemForTheChooserAndTheyAreNotAskedAgain) {
  start();
  ASSERT_EQ(questions, std::vector<std::string>{kQuestion});
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_TRUE(hasChip("К155ТМ2"));

  // The chooser lists it, and it goes into the navigator from there.
  window->Form13->show();
  bool listed = false;
  for (int r = 0; r < window->Form13->DBGrid1->rowCount(); ++r) {
    listed |= window->Form13->DBGrid1->item(r, 0)->text() == "К155ТМ2";
  }
  EXPECT_TRUE(listed);
  // Makes the chip current, which is what the chooser's button puts into the navigator.
  ASSERT_TRUE(window->library().findChip("К155ТМ2"));
  window->Form13->Button2Click();
  const auto& top = inside(window->workbench()).tree.top();
  ASSERT_EQ(top.size(), 1U);
  EXPECT_EQ(top[0]->Text, "К155ТМ2");

  window->close();
  questions.clear();
  // The chips are now in the user's library, so the comparison finds nothing new.
  start();
  EXPECT_TRUE(questions.empty());
}

TEST_F(NewChipsOffer, NoIsRememberedAndALaterVersionAsksAboutItsOwnNewChipsOnly) {
  answer = false;
  start();
  ASSERT_EQ(questions, std::vector<std::string>{kQuestion});
  EXPECT_FALSE(hasChip("К155ТМ2"));
  // The refusal is kept as a list of markings in the settings file, in the order of the question.
  EXPECT_NE(testing::slurp(folders.settingsFile)
                .find("[Library]\r\nDeclined=К155ИЕ5,К155ИМ3,К155КП7,К155ТВ1,К155ТМ2\r\n"),
            std::string::npos);
  window->close();
  questions.clear();
  start();
  EXPECT_TRUE(questions.empty());

  // The next version's library, installed as the seed, brings one chip more.
  window->close();
  folders.seedBases = dir.path() / "shipped";
  createDefaultLibrary(folders.seedBases);
  {
    // The inner scope closes this library before the program starts and reads the folder.
    ComponentLibrary shipped;
    ASSERT_TRUE(shipped.open(folders.seedBases).empty());
    ASSERT_TRUE(shipped.findChip("К155ЛА3"));
    std::vector<Cell> row;
    // Copies every field of the current chip, К155ЛА3. Replacing the first one, its marking, then
    // makes a distinct chip with a valid element.
    for (const FieldDef& f : microchipsDef().fields) row.push_back(shipped.microchips.cell(f.name));
    row[0] = Cell::ofText("К155ЛА9");
    shipped.microchips.appendRow(row);
  }
  questions.clear();
  start();
  // Six shipped chips are missing from the user's library, but five are on the declined list, so
  // only К155ЛА9 is named.
  EXPECT_EQ(questions, std::vector<std::string>{"В новой версии есть микросхемы, которых нет в "
                                                "вашей базе: К155ЛА9. Добавить их?"});
}

TEST_F(NewChipsOffer, TheMenuOffersThemAgainWhateverWasDeclined) {
  answer = false;
  start();
  ASSERT_EQ(questions.size(), 1U);
  answer = true;
  clickMenuEntry("Базы данных", "Добавить новые микросхемы...");
  ASSERT_EQ(questions.size(), 2U);
  // The menu command ignores the declined list and names the same five chips as the start did.
  EXPECT_EQ(questions[1], kQuestion);
  EXPECT_TRUE(hasChip("К155ТМ2"));
  EXPECT_TRUE(hasChip("К155КП7"));

  clickMenuEntry("Базы данных", "Добавить новые микросхемы...");
  EXPECT_EQ(questions.size(), 2U);
  // With nothing left to add, a message takes the place of the question. It is the only message,
  // so the first use of the menu raised none.
  EXPECT_EQ(messages,
            std::vector<std::string>{"Все микросхемы новой версии уже есть в вашей базе"});
}

// A chip whose element name the user's library holds for another element is left out, said
// so, and not asked about at the next start.
TEST_F(NewChipsOffer, AClashIsToldAndNotAskedAgain) {
  {
    // Puts a conflicting element into the user's library before the program opens it: the name is
    // the one К155ИЕ5 needs, but the content is an inverter's.
    ComponentLibrary lib;
    ASSERT_TRUE(lib.open(folders.bases).empty());
    lib.elements.appendRow({Cell::ofText("Счётчик 4"), Cell::ofText("010"), Cell::ofText("010"),
                            Cell::ofText("Инвертор"), Cell::ofText("Y=~1")});
  }
  start();
  ASSERT_EQ(questions.size(), 1U);
  EXPECT_FALSE(hasChip("К155ИЕ5"));
  // The clash holds back only the chip concerned; the others are still added.
  EXPECT_TRUE(hasChip("К155ТМ2"));
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("К155ИЕ5 не добавлена: в вашей базе другой элемент «Счётчик 4»"),
            std::string::npos)
      << messages[0];
  window->close();
  questions.clear();
  start();
  // К155ИЕ5 is still missing from the library, yet it no longer raises the question.
  EXPECT_TRUE(questions.empty());
}

}  // namespace
}  // namespace korvex
