/*
 * Shows the chips table in a grid with bound edits, and gives it two dialogs: one appends a chip,
 * the other assigns an element to the current chip. They share the cursors of the library's
 * tables: edits go to the current chip, and the element's name comes from the current element.
 * TForm10 owns both dialogs and refreshes after either closes, while a listener on the chips table
 * refreshes it on cursor moves. Closing the window posts the pending edit, whether by OK or by
 * reject().
 */
#include "library/ui/microchips_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvex {
namespace {

// The fixed illustration of the chip group: a gate symbol.
QPixmap gateIllustration() {
  QPixmap pm(81, 81);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 1));
  p.drawRect(20, 10, 40, 60);
  for (int y : {25, 55}) p.drawLine(5, y, 20, y);
  // The body ends at x = 60 and the ring, centred on 62 with radius 2, spans 60 to 64, so the
  // output line starts at 64.
  p.drawLine(64, 40, 76, 40);
  p.drawEllipse(QPoint(62, 40), 2, 2);
  QFont f = p.font();
  f.setPixelSize(16);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(20, 10, 40, 30), Qt::AlignCenter, "&");
  return pm;
}

// Puts a picker 16 pixels right of and above its window's top-left corner, inside the screen.
void placeBeside(QWidget* picker, QWidget* owner) {
  // An owner at (300, 200) puts the picker at (316, 184); a negative coordinate becomes 0.
  const QPoint at = owner->frameGeometry().topLeft() + QPoint(16, -16);
  picker->move(std::max(0, at.x()), std::max(0, at.y()));
}

}  // namespace

TForm11::TForm11(QWidget* parent, ComponentLibrary& library, Prompts& prompts)
    : QDialog(parent), library_(library), prompts_(prompts) {
  setObjectName("TForm11");
  setWindowTitle("Вводмаркировки");
  auto* group = new QGroupBox("Введите маркировку микросхемы", this);
  Edit1 = new QLineEdit(group);
  (new QVBoxLayout(group))->addWidget(Edit1);
  auto* ok = new QPushButton("ОК", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Отмена", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  setFixedSize(300, 120);
  connect(ok, &QPushButton::clicked, this, &TForm11::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm11::showEvent(QShowEvent* e) {
  Edit1->setFocus();
  Edit1->selectAll();
  QDialog::showEvent(e);
}

void TForm11::Button1Click() {
  // Checked before the table is touched, so an empty mark adds no record.
  if (Edit1->text().isEmpty()) {
    prompts_.message("Внимание", "Необходимо ввести тип элемента");
    return;
  }
  try {
    Table& chips = library_.microchips;
    // The edit below works on the current record, so it relies on the appended one being current.
    chips.AppendRecord(Edit1->text().toStdString());
    // The new chip takes the element the elements cursor stands on.
    const std::string element =
        library_.elements.active() && library_.elements.RecordCount() > 0 ? library_.elements.asString("Name") : "";
    // With the elements table closed or empty, element is "" and the chip is saved without one.
    chips.Edit();
    chips.setText("Elem_name", element);
    chips.Post();
  } catch (const DatabaseError& e) {
    prompts_.message("Ошибка", QString::fromStdString(e.what()));
    // Returning before accept() keeps the dialog open with the typed mark.
    return;
  }
  accept();
}

TForm12::TForm12(QWidget* parent, ComponentLibrary& library) : QDialog(parent), library_(library) {
  setObjectName("TForm12");
  setWindowTitle("Выбор картинки");
  // The grid lists elements, while Button1Click writes to the chips; the elements cursor links the
  // two.
  DBGrid1 = new BoundGrid(this, library_.elements, {{"Name", "Name", 150}}, false);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Отмена", this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DBGrid1);
  layout->addLayout(buttons);
  setFixedSize(200, 300);
  connect(ok, &QPushButton::clicked, this, &TForm12::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm12::showEvent(QShowEvent* e) {
  if (parentWidget()) placeBeside(this, parentWidget());
  DBGrid1->reload();
  QDialog::showEvent(e);
}

void TForm12::Button1Click() {
  Table& chips = library_.microchips;
  try {
    // Without elements there is no name to take, so the chip stays as it is and the dialog just
    // closes.
    if (library_.elements.RecordCount() > 0) {
      chips.Edit();
      chips.setText("Elem_name", library_.elements.asString("Name"));
      chips.Post();
    }
  } catch (const DatabaseError&) {
    // Ends the failed edit, so the table isn't left in edit state after the dialog closes.
    chips.Cancel();
  }
  accept();
}

TForm10::TForm10(QWidget* parent, ComponentLibrary& library, Prompts& prompts)
    : QDialog(parent), library_(library), prompts_(prompts) {
  setObjectName("TForm10");
  setWindowTitle("База данных с микросхемами");
  Table& chips = library_.microchips;
  // DBGrid1TitleClick relies on this column order: 0 is Mark, 1 is Type. The asterisk marks the
  // column the table is sorted by.
  DBGrid1 = new BoundGrid(this, chips, {{"Mark", "Маркировка*", 88}, {"Type", "Тип", 72}}, true, &prompts_);
  DBGrid1->setFixedWidth(200);
  connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TForm10::DBGrid1TitleClick);

  // Creates an edit bound to a chips field and adds it to edits. refresh() goes through that list,
  // so an edit made without this helper would not follow the cursor.
  auto edit = [&](const char* field, QWidget* parentBox) {
    auto* e = new BoundEdit(parentBox, chips, field, &prompts_);
    edits.push_back(e);
    return e;
  };
  // Has no parent yet; addTab() below hands it to the tab widget, which then owns it.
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
  // Spans two rows, to stand beside both the legs and the delays groups.
  grid->addWidget(picture, 1, 1, 2, 1);
  auto* tabs = new QTabWidget(this);
  tabs->addTab(page, "Основные параметры");
  tabs->addTab(new QWidget, "Электрические параметры");
  tabs->addTab(new QWidget, "Описание работы");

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

  // Both are children of this window, so they are made once, reused on each click and deleted with
  // it.
  Form11 = new TForm11(this, library_, prompts_);
  Form12 = new TForm12(this, library_);
  connect(add, &QPushButton::clicked, this, &TForm10::Button3Click);
  connect(del, &QPushButton::clicked, this, &TForm10::Button4Click);
  connect(ok, &QPushButton::clicked, this, &TForm10::Button5Click);
  connect(pick, &QPushButton::clicked, this, &TForm10::Button1Click);
  // A hidden window skips the work, because showEvent() refreshes it before it appears. The id is
  // kept for the destructor.
  listener_ = chips.addAfterScroll([this] {
    if (isVisible()) refresh();
  });
}

// The listener captures this, so it must be removed before the window goes. The library must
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

void TForm10::DBGrid1TitleClick(int column) {
  try {
    // Column 0 sorts by Mark and the other column by Type.
    library_.microchips.setIndexFieldNames(column == 0 ? "Mark" : "Type");
  } catch (const DatabaseError& e) {
    prompts_.message("Ошибка", QString::fromStdString(e.what()));
    return;
  }
  // Reached once the new order is set; after an error the asterisk stays on the old column. Both
  // titles are replaced, which takes it off the column that had it.
  DBGrid1->setTitles(column == 0 ? QStringList{"Маркировка*", "Тип"} : QStringList{"Маркировка", "Тип*"});
  refresh();
}

void TForm10::Button3Click() {
  // exec() returns when the dialog closes. The refresh follows whatever the result, so an appended
  // chip shows at once.
  Form11->exec();
  refresh();
}

void TForm10::Button4Click() {
  Table& chips = library_.microchips;
  // The open check comes first, so a closed table isn't asked for its count. With no record the
  // user isn't asked to confirm anything.
  if (!chips.active() || chips.RecordCount() == 0) return;
  if (!prompts_.ask("Внимание", "Вы действительно хотите удалить текущий элемент")) return;
  try {
    chips.Delete();
  } catch (const DatabaseError& e) {
    prompts_.message("Ошибка", QString::fromStdString(e.what()));
  }
  // Also runs after a failed delete, so the controls show what the table really holds.
  refresh();
}

void TForm10::Button1Click() {
  Form12->exec();
  refresh();
}

void TForm10::Button5Click() {
  // Hides the window first, so an after-move event raised while saving finds it invisible and
  // skips the refresh. A failed save is therefore reported after the window has closed, and
  // doesn't reopen it.
  accept();
  // Whatever was changed in the grid or the edits is saved.
  Table& chips = library_.microchips;
  try {
    // Puts the table in edit state before Post(), whether or not the user has changed a field.
    chips.Edit();
    chips.Post();
  } catch (const DatabaseError& e) {
    prompts_.message("Ошибка", QString::fromStdString(e.what()));
  }
}

// Escape and the title bar's close button arrive here, so they save just as OK does; closing never
// discards the edit. accept() doesn't call reject(), so this can't loop.
void TForm10::reject() { Button5Click(); }

}  // namespace korvex
