/*
 * Edits the settings in place: a changed box or colour is reported at once through change_, and OK
 * and Apply then write the settings out through saveCfg_. Two tables, checks_ and colours_, tie
 * each widget to its settings entry and serve both directions, loading and reporting. Values are
 * loaded each time the window is shown, with loading_ set so that filling the widgets is not taken
 * for the user's changes.
 */
#include "gui/main/settings_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "gui/editor/field_painter.h"

namespace korvex {
namespace {

struct NamedColour {
  const char* name;
  std::int32_t bgr;
};

// The colour lists: the platform's standard colours, as 0x00BBGGRR.
constexpr NamedColour kColours[] = {
    {"Белый", 0xFFFFFF},       {"Чёрный", 0x000000},         {"Серый", 0x808080},
    {"Серебристый", 0xC0C0C0}, {"Тёмно-бордовый", 0x000080}, {"Красный", 0x0000FF},
    {"Зелёный", 0x008000},     {"Салатовый", 0x00FF00},      {"Оливковый", 0x008080},
    {"Жёлтый", 0x00FFFF},      {"Тёмно-синий", 0x800000},    {"Синий", 0xFF0000},
    {"Фиолетовый", 0x800080},  {"Фуксия", 0xFF00FF},         {"Сине-зелёный", 0x808000},
    {"Голубой", 0xFFFF00},     {"Кремовый", 0xF0FBFF},       {"Светло-серый", 0xF0F0F0},
};

QIcon swatch(std::int32_t bgr) {
  QPixmap pm(16, 12);
  // In the table's byte order 0x0000FF is red, while Qt reads it as blue, hence the conversion.
  pm.fill(QColor::fromRgb(toRgb(bgr)));
  // A border, so that white and light grey show on the list's ground.
  QPainter p(&pm);
  p.setPen(Qt::darkGray);
  // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height, so
  // 16 by 12 is cut to 15 by 11 to keep the right and bottom edges inside the pixmap.
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  return QIcon(pm);
}

// Each item keeps its colour number as item data. setColour() finds the item by that number, and
// the change handler reads it back from there.
QComboBox* colourBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  for (const NamedColour& c : kColours)
    box->addItem(swatch(c.bgr), QString::fromUtf8(c.name), c.bgr);
  return box;
}

}  // namespace

TForm4::TForm4(QWidget* parent, const Settings& settings,
               std::function<void(const Settings::Entry&, std::int64_t)> change,
               std::function<void()> desktopSetup, std::function<void()> saveCfg)
    : QDialog(parent),
      settings_(settings),
      change_(std::move(change)),
      desktopSetup_(std::move(desktopSetup)),
      saveCfg_(std::move(saveCfg)) {
  setObjectName("TForm4");
  setWindowTitle("Настройки");
  auto* designer = new QGroupBox("Дизайнер схемы", this);
  CheckBox1 = new QCheckBox("Выделять только полностью обведенный элемент", designer);
  CheckBox1->setToolTip(
      "Если данное свойство установлено, то будут выделяться только те элементы, которые полностью "
      "обведены рамкой");
  CheckBox3 = new QCheckBox("Прорисовывать соединения при перемещении", designer);
  CheckBox3->setToolTip(
      "Соединения элементов будут прорисовываться при перемещении элементов схемы");
  CheckBox2 = new QCheckBox("Выделять элемент при добавлении в схему", designer);
  CheckBox2->setToolTip("Добавленный элемент будет выделенным");
  CheckBox4 = new QCheckBox("Выделять соединения цветом.", designer);
  CheckBox4->setToolTip("Соединение под мышкой будет выделяться синим цветом");
  auto* dl = new QVBoxLayout(designer);
  // This order decides only how the boxes are stacked; their settings are assigned by name in
  // checks_ below.
  for (QCheckBox* b : {CheckBox1, CheckBox3, CheckBox2, CheckBox4}) {
    b->setStyleSheet("QCheckBox { spacing: 6px; }");
    dl->addWidget(b);
  }
  dl->addStretch();

  auto* colours = new QGroupBox("Цвета", this);
  ColorBox1 = colourBox(colours);
  ColorBox2 = colourBox(colours);
  auto* cl = new QVBoxLayout(colours);
  cl->addWidget(new QLabel("Рабочий стол", colours));
  cl->addWidget(ColorBox1);
  cl->addWidget(new QLabel("Разметка", colours));
  cl->addWidget(ColorBox2);
  cl->addStretch();

  Button1 = new QPushButton("ОК", this);
  Button1->setDefault(true);
  Button2 = new QPushButton("Отмена", this);
  Button3 = new QPushButton("Применить", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);

  auto* top = new QHBoxLayout;
  top->addWidget(designer, 3);
  top->addWidget(colours, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  // The design size, or more where the texts need it.
  setFixedSize(sizeHint().expandedTo(QSize(492, 320)));

  // The tables keep the entries' addresses, so the entries must live as long as the dialog. A new
  // check box needs a row here, which gives it both loading and reporting.
  checks_ = {{CheckBox1, &Settings::entry("Selection", "Full")},
             {CheckBox2, &Settings::entry("Creation", "Selection")},
             {CheckBox3, &Settings::entry("Selection", "Draw_conn")},
             {CheckBox4, &Settings::entry("Selection", "Sel_conn")}};
  colours_ = {{ColorBox1, &Settings::entry("Colors", "Desktop")},
              {ColorBox2, &Settings::entry("Colors", "Grid")}};
  for (const auto& [box, entry] : checks_) {
    // The entry pointer is copied into the handler, which outlives the loop variables. A tick is
    // reported as 1, a cleared box as 0.
    connect(box, &QCheckBox::toggled, this, [this, entry = entry](bool on) {
      if (!loading_) change_(*entry, on ? 1 : 0);
    });
  }
  for (const auto& [box, entry] : colours_) {
    connect(box, &QComboBox::currentIndexChanged, this, [this, box = box, entry = entry](int i) {
      // An index of -1 means the box has no current item and so no colour to report.
      if (loading_ || i < 0) return;
      change_(*entry, box->itemData(i).toInt());
      // Runs after change_, so that the desktop is set up with the new colour already reported.
      desktopSetup_();
    });
  }
  connect(Button1, &QPushButton::clicked, this, [this] {
    // Left open when the file could not be written, so that nothing seems saved that is not.
    if (saveOrReport()) accept();
  });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // Apply makes the same attempt as OK but leaves the window open whatever the outcome.
  connect(Button3, &QPushButton::clicked, this, [this] { saveOrReport(); });
}

// Turns a failed write into a message and a false result, so the exception does not escape into
// Qt's signal handling.
bool TForm4::saveOrReport() {
  try {
    saveCfg_();
    return true;
  } catch (const std::exception& e) {
    message("Ошибка", QString::fromStdString(e.what()));
    return false;
  }
}

void TForm4::setColour(QComboBox* box, std::int32_t value) {
  int i = box->findData(value);
  if (i < 0) {  // a stored colour the list does not have: shown as its number
    // The label has at least six hexadecimal digits: 0x0012AB is shown as $0012AB. The item stays
    // in the box, so the next load finds it by its data and adds no second one.
    box->addItem(swatch(value),
                 QString("$%1").arg(static_cast<quint32>(value), 6, 16, QChar('0')).toUpper(),
                 value);
    i = box->count() - 1;
  }
  box->setCurrentIndex(i);
}

void TForm4::FormActivate() {
  // setChecked and setCurrentIndex emit the same signals as a user's click; the flag keeps the
  // handlers from passing the loaded values back to change_.
  loading_ = true;
  // Any value other than 0 shows as ticked.
  for (const auto& [box, entry] : checks_) box->setChecked(entry->get(settings_) != 0);
  for (const auto& [box, entry] : colours_) {
    setColour(box, static_cast<std::int32_t>(entry->get(settings_)));
  }
  loading_ = false;
}

void TForm4::showEvent(QShowEvent* e) {
  // Loading comes before the base handler, so the widgets hold current values when the window
  // appears, also after changes made elsewhere while it was closed.
  FormActivate();
  QDialog::showEvent(e);
}

}  // namespace korvex
