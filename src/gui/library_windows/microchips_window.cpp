/*
 * Browses and edits the microchips table: a grid lists the chips, and edits on the first tab are
 * bound to fields of the same table. A move of the table's cursor reaches the window through an
 * after-scroll listener, which calls refresh() to reload grid and edits together. Adding a chip
 * and choosing its element go through two child dialogs whose onOk callbacks write to the table,
 * and the button handlers refresh once those dialogs have closed. OK, Esc and the window's close
 * button all end in Button5Click, where pending changes are committed or dropped.
 */
#include "gui/library_windows/microchips_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "gui/library_windows/window_helpers.h"

namespace korvex {
namespace {

// The fixed illustration of the chip group: a gate symbol.
QPixmap gateIllustration() {
  QPixmap pm(81, 81);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 1));
  // The box spans x 20 to 60 and y 10 to 70, so the two inputs at y 25 and 55 end on its left
  // side, and the output leaves at y 40, its middle. The circle of radius 2 around x 62 covers 60
  // to 64, filling the gap between the box and the output line that starts at 64.
  p.drawRect(20, 10, 40, 60);
  for (int y : {25, 55}) p.drawLine(5, y, 20, y);
  p.drawLine(64, 40, 76, 40);
  p.drawEllipse(QPoint(62, 40), 2, 2);
  QFont f = p.font();
  f.setPixelSize(16);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(20, 10, 40, 30), Qt::AlignCenter, "&");
  return pm;
}

}  // namespace

TForm10::TForm10(QWidget* parent, ComponentLibrary& library, Prompts& prompts)
    : QDialog(parent), library_(library), prompts_(prompts) {
  setObjectName("TForm10");
  setWindowTitle("База данных с микросхемами");
  Table& chips = library_.microchips;
  // The asterisk in a title marks the sorted column. DBGrid1TitleClick moves it, and takes column
  // 0 for Mark and any other for Type, so the order of this list must match that handler.
  DBGrid1 = new BoundGrid(this, chips, {{"Mark", "Маркировка*", 88}, {"Type", "Тип", 72}}, true,
                          &prompts_);
  DBGrid1->setFixedWidth(200);
  connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &TForm10::DBGrid1TitleClick);

  // Creates a bound edit and records it in edits, which is the list refresh() walks. An edit built
  // without this helper would keep showing the previous chip after the cursor moves.
  auto edit = [&](const char* field, QWidget* parentBox) {
    auto* e = new BoundEdit(parentBox, chips, field, &prompts_);
    edits.push_back(e);
    return e;
  };
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  auto* elements = new QGroupBox("Элементы в микросхеме", page);
  auto* el = new QGridLayout(elements);
  el->addWidget(new QLabel("Название элемента", elements), 0, 0);
  el->addWidget(edit("Elem_name", elements), 1, 0);
  auto* pick = new QPushButton("Выбрать из базы элементов...", elements);
  el->addWidget(pick, 2, 0);
  el->addWidget(new QLabel("Количество элементов:", elements), 3, 0);
  el->addWidget(edit("Elem_Count", elements), 4, 0);
  auto* legs = new QGroupBox("Количество ножек", page);
  (new QVBoxLayout(legs))->addWidget(edit("Legs_Count", legs));
  auto* delays = new QGroupBox("Задержка (нс)", page);
  auto* dl = new QGridLayout(delays);
  dl->addWidget(new QLabel("Низк -> Выс", delays), 0, 0);
  dl->addWidget(edit("React_Time_LH", delays), 0, 1);
  dl->addWidget(new QLabel("Выс -> Низк", delays), 1, 0);
  dl->addWidget(edit("React_Time_HL", delays), 1, 1);
  auto* picture = new QGroupBox("Картинка", page);
  auto* pl = new QVBoxLayout(picture);
  pl->addWidget(new QLabel("Идентификатор", picture));
  pl->addWidget(edit("Image_name", picture));
  auto* pickImage = new QPushButton("Выбрать из базы изображений...", picture);
  pickImage->setEnabled(false);
  pl->addWidget(pickImage);
  auto* illustration = new QGroupBox("Изображение микросхемы", page);
  auto* il = new QVBoxLayout(illustration);
  auto* image = new QLabel(illustration);
  image->setPixmap(gateIllustration());
  image->setAlignment(Qt::AlignCenter);
  image->setStyleSheet("background: white;");
  il->addWidget(image);
  grid->addWidget(elements, 0, 0);
  grid->addWidget(illustration, 0, 1);
  grid->addWidget(legs, 1, 0);
  grid->addWidget(delays, 2, 0);
  grid->addWidget(picture, 1, 1, 2, 1);
  auto* tabs = new QTabWidget(this);
  tabs->addTab(page, "Основные параметры");
  tabs->addTab(new QWidget, "Электрические параметры");
  tabs->addTab(new QWidget, "Описание работы");
  // Every caption whole: the window is as wide as its tabs need.
  tabs->setElideMode(Qt::ElideNone);
  tabs->setUsesScrollButtons(false);

  auto* add = new QPushButton("Добавить...", this);
  auto* del = new QPushButton("Удалить", this);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(del);
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* top = new QHBoxLayout;
  top->addWidget(DBGrid1);
  top->addWidget(tabs, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  resize(640, 420);

  Form11 =
      new NameDialog(this, "TForm11", "Вводмаркировки", "Введите маркировку микросхемы", prompts_);
  // Returning false keeps the name dialog open, so after a refused marking the user sees the error
  // and can correct the text. The element is filled in after the append has succeeded, so a failed
  // append does not change the element of an existing chip.
  Form11->onOk = [this](const QString& mark) {
    Table& chips = library_.microchips;
    try {
      chips.AppendRecord(mark.toStdString());
    } catch (const DatabaseError& e) {
      prompts_.message("Ошибка", QString::fromStdString(e.what()));
      return false;
    }
    // The new chip takes the element the elements cursor stands on.
    setFromCurrent(chips, "Elem_name", library_.elements, prompts_);
    return true;
  };
  // The picker lists the elements table itself, so what it leaves as the current element is what
  // setFromCurrent copies into the current chip's Elem_name.
  Form12 = new PickerDialog(this, "TForm12", library_.elements);
  Form12->onOk = [this] {
    setFromCurrent(library_.microchips, "Elem_name", library_.elements, prompts_);
  };
  connect(add, &QPushButton::clicked, this, &TForm10::Button3Click);
  connect(del, &QPushButton::clicked, this, &TForm10::Button4Click);
  connect(ok, &QPushButton::clicked, this, &TForm10::Button5Click);
  connect(pick, &QPushButton::clicked, this, &TForm10::Button1Click);
  // While the window is hidden the reload is skipped; showEvent catches up on any moves missed
  // meanwhile. The returned id is kept because the destructor needs it to unregister.
  listener_ = chips.addAfterScroll([this] {
    if (isVisible()) refresh();
  });
}

// The callback captures this, and the table belongs to the library, not to the window. Left
// registered, it would be called on a destroyed window at the next cursor move. The library must
// therefore outlive the window.
TForm10::~TForm10() { library_.microchips.removeAfterScroll(listener_); }

void TForm10::refresh() {
  DBGrid1->reload();
  for (BoundEdit* e : edits) e->refresh();
}

void TForm10::showEvent(QShowEvent* e) {
  refresh();
  QDialog::showEvent(e);
}

// Sorts by the clicked column. The titles change after the index has been set without an error, so
// when the table refuses, the early return leaves the asterisk on the column that is still in
// force. A click on column 1 sorts by Type and gives the titles "Маркировка" and "Тип*".
void TForm10::DBGrid1TitleClick(int column) {
  try {
    library_.microchips.setIndexFieldNames(column == 0 ? "Mark" : "Type");
  } catch (const DatabaseError& e) {
    prompts_.message("Ошибка", QString::fromStdString(e.what()));
    return;
  }
  DBGrid1->setTitles(column == 0 ? QStringList{"Маркировка*", "Тип"}
                                 : QStringList{"Маркировка", "Тип*"});
  refresh();
}

// exec() returns once the dialog is closed, by OK or by cancelling, and the reload is done in both
// cases.
void TForm10::Button3Click() {
  Form11->exec();
  refresh();
}

void TForm10::Button4Click() {
  deleteCurrent(library_.microchips, prompts_, "Внимание",
                "Вы действительно хотите удалить текущий элемент");
  refresh();
}

void TForm10::Button1Click() {
  Form12->exec();
  refresh();
}

// accept() hides the window before the commit, so cursor moves caused by committing or dropping
// the record find isVisible() false and do not reload a window that is closing.
void TForm10::Button5Click() {
  accept();
  // Whatever was changed in the grid or the edits is saved.
  commitOrDrop(library_.microchips, prompts_);
}

// QDialog calls reject() for Esc and for the window's close button. Sending both to the OK handler
// means that closing the window this way does not discard edits. There is no recursion, since
// accept() does not come back through reject().
void TForm10::reject() { Button5Click(); }

}  // namespace korvex
