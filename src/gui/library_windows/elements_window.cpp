/*
 * Edits the elements table: the input and output patterns, the picture's name and the script, with
 * a preview and a truth table that follow the typing. The preview combines two sources, the
 * current record of the images table and the pin patterns in the edits, so the images table has to
 * be moved to the element's picture through FindPicture whenever another element is chosen. The
 * library's callbacks then redraw it. Typing goes into the current record at once, while the save
 * button and closing the window settle the pending edit.
 */
#include "gui/library_windows/elements_window.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/common/qt_pictures.h"
#include "gui/library_windows/window_helpers.h"
#include "sim/logic.h"

namespace korvex {

TForm7::TForm7(QWidget* parent, ComponentLibrary& library, Prompts& prompts)
    : QDialog(parent), library_(library), prompts_(prompts) {
  setObjectName("TForm7");
  setWindowTitle("База данных с элементами");
  Table& elements = library_.elements;
  DBGrid1 = new BoundGrid(this, elements, {{"Name", "Название элемента", 200}}, true, &prompts_);
  DBGrid1->setFixedWidth(230);
  // A click looks up the picture here and the arrow keys do so in eventFilter; the scroll listener
  // below only reloads the controls.
  connect(DBGrid1, &QTableWidget::cellClicked, this, [this] { FindPicture(); });
  DBGrid1->installEventFilter(this);

  auto* look = new QWidget;
  auto* legs = new QGroupBox("Входы - Выходы", look);
  auto* ll = new QGridLayout(legs);
  DBEdit3 = new BoundEdit(legs, elements, "Int_Define", &prompts_);
  DBEdit4 = new BoundEdit(legs, elements, "Ext_Define", &prompts_);
  ll->addWidget(new QLabel("Идентификатор входов", legs), 0, 0);
  ll->addWidget(DBEdit3, 1, 0);
  ll->addWidget(new QLabel("Идентификатор выходов", legs), 0, 1);
  ll->addWidget(DBEdit4, 1, 1);
  connect(DBEdit3, &QLineEdit::textChanged, this, [this] { DrawLegs(); });
  connect(DBEdit4, &QLineEdit::textChanged, this, [this] { DrawLegs(); });
  // A length limit of the edits would cut a longer stored pattern, and the next keystroke
  // would store the cut text: the limit is applied to typing only.
  DBEdit3->installEventFilter(this);
  DBEdit4->installEventFilter(this);
  auto* picture = new QGroupBox("Картинка", look);
  auto* pl = new QGridLayout(picture);
  DBEdit1 = new BoundEdit(picture, elements, "Image_Name", &prompts_);
  auto* choose = new QPushButton("Выбрать из базы...", picture);
  pl->addWidget(new QLabel("Идентификатор", picture), 0, 0);
  pl->addWidget(DBEdit1, 1, 0);
  pl->addWidget(choose, 1, 1);
  auto* view = new QGroupBox("Внешний вид", look);
  Image1 = new QLabel(view);
  Image1->setFixedSize(207, 268);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setStyleSheet("background: white;");
  (new QVBoxLayout(view))->addWidget(Image1);
  auto* lookLayout = new QVBoxLayout(look);
  lookLayout->addWidget(legs);
  lookLayout->addWidget(picture);
  lookLayout->addWidget(view);

  auto* scriptPage = new QWidget;
  auto* scriptGroup = new QGroupBox("Текст скрипта", scriptPage);
  DBMemo1 = new QPlainTextEdit(scriptGroup);
  (new QVBoxLayout(scriptGroup))->addWidget(DBMemo1);
  auto* save = new QPushButton("Сохранить в базе", scriptPage);
  truthTable = new QLabel(scriptPage);
  truthTable->setObjectName("truthTable");
  truthTable->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  truthTable->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* sl = new QVBoxLayout(scriptPage);
  sl->addWidget(scriptGroup);
  sl->addWidget(truthTable);
  sl->addWidget(save);
  // The number of inputs sets the columns and rows of the truth table, so a new input pattern
  // rebuilds it just as a new script does.
  connect(DBEdit3, &QLineEdit::textChanged, this, [this] { showTruthTable(); });
  connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
    showTruthTable();
    // refresh fills the memo too, which also fires textChanged. Without the flag, merely showing a
    // record would write its script back into it. The truth table is updated before this check
    // because it must follow loaded text as well.
    if (loadingMemo_ || !library_.elements.active()) return;
    // The memo's text has bare line feeds, while the field is given CR LF pairs.
    library_.elements.setText("Script", DBMemo1->toPlainText().replace("\n", "\r\n").toStdString());
  });

  auto* tabs = new QTabWidget(this);
  // The pages were made without a parent; addTab gives them to the tab widget, which then owns
  // them.
  tabs->addTab(look, "Внешний вид");
  tabs->addTab(scriptPage, "Скрипт");
  auto* add = new QPushButton("Добавить...", this);
  auto* del = new QPushButton("Удалить", this);
  auto* ok = new QPushButton("OK", this);
  // No default button: otherwise the dialog makes the first button of its focus chain the
  // default, and Enter in an edit or the grid opens the picture picker.
  for (QPushButton* b : {choose, save, add, del, ok}) {
    // A QPushButton without auto-default does not react to Enter by itself, so the event filter
    // gives that back to the focused button.
    b->setAutoDefault(false);
    b->installEventFilter(this);
  }
  auto* top = new QHBoxLayout;
  top->addWidget(DBGrid1);
  top->addWidget(tabs, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttonRow({add, del, ok}));

  Form9 = new NameDialog(this, "TForm9", "Ввод имени", "Введите тип элемента", prompts_);
  Form9->onOk = [this](const QString& name) {
    Table& t = library_.elements;
    try {
      t.AppendRecord(name.toStdString());
      // A new element starts with the picture that is current in the images table, or with an
      // empty name when that table is closed or has no record to read.
      const std::string picture = library_.images.active() && library_.images.RecordCount() > 0
                                      ? library_.images.asString("Name")
                                      : "";
      t.Edit();
      t.setText("Image_Name", picture);
      t.Post();
    } catch (const DatabaseError& e) {
      prompts_.message("Ошибка", QString::fromStdString(e.what()));
      return false;
    }
    return true;
  };
  Form8 = new PickerDialog(this, "TForm8", library_.images);
  Form8->onOk = [this] {
    setFromCurrent(library_.elements, "Image_Name", library_.images, prompts_);
  };
  // The picker works on the same images table that feeds the preview, so leaving it without a
  // choice repeats the lookup for the element's own picture.
  Form8->onCancel = [this] { FindPicture(); };
  Form8->onClose = [this] { FindPicture(); };

  connect(choose, &QPushButton::clicked, this, &TForm7::Button4Click);
  connect(add, &QPushButton::clicked, this, &TForm7::Button6Click);
  connect(del, &QPushButton::clicked, this, &TForm7::Button7Click);
  connect(save, &QPushButton::clicked, this, &TForm7::Button1Click);
  connect(ok, &QPushButton::clicked, this, &TForm7::Button5Click);

  listener_ = elements.addAfterScroll([this] {
    if (isVisible()) refresh();
  });
  // The lookup chain redraws the preview, also while this window is hidden.
  library_.onElementMoved = [this] { DrawLegs(); };
  // A change of image also changes the height available for pins, so this hook recomputes the
  // pattern limit besides redrawing.
  library_.onImageMoved = [this] { imageMoved(); };
}

// All three hooks capture this, so none may stay behind in the library. Callers such as the images
// window test onImageMoved before calling it, which makes the null a valid state.
TForm7::~TForm7() {
  library_.elements.removeAfterScroll(listener_);
  library_.onElementMoved = nullptr;
  library_.onImageMoved = nullptr;
}

void TForm7::FindPicture() {
  if (library_.elements.active() && library_.images.active()) library_.FindPicture();
}

// Rebuilds the preview from the bare picture each time, so marks of an earlier pattern do not pile
// up. Character i of a pattern, counted from 1, stands for the row at 10 * i, and only a '1' draws
// a dot: the input pattern "101" gives dots with their tops at 7 and 27 on the left edge. Outputs
// use the same rows on the right edge.
void TForm7::DrawLegs() {
  preview = pictureOf(library_.images);
  // Without a picture there is nothing to paint on, and the label is simply cleared.
  if (!preview.isNull()) {
    QPainter p(&preview);
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.setBrush(Qt::white);
    const QString in = DBEdit3->text(), out = DBEdit4->text();
    for (int i = 1; i <= in.size(); ++i) {
      if (in[i - 1] == '1') p.drawEllipse(QRect(0, 10 * i - 3, 4, 5));
    }
    const int w = preview.width();
    for (int i = 1; i <= out.size(); ++i) {
      if (out[i - 1] == '1') p.drawEllipse(QRect(w - 6, 10 * i - 3, 5, 5));
    }
  }
  Image1->setPixmap(QPixmap::fromImage(preview));
}

void TForm7::imageMoved() {
  DrawLegs();
  // Runs after DrawLegs because it measures the fresh preview. A picture 85 pixels high gives 85 /
  // 10 - 1 = 7 characters; one lower than 20, or none, gives 0, which means no limit.
  const int limit = preview.height() / 10 - 1;
  legLimit_ = limit >= 1 ? limit : 0;
}

// Tells whether typing may go ahead, counting the selection as replaced. A stored pattern longer
// than the limit may keep its length but not grow: with limit 7 and 9 characters, one more is
// refused, while typing over one selected character still gives 9 and passes.
bool TForm7::fitsLegLimit(const QLineEdit* edit, qsizetype inserted) const {
  if (legLimit_ < 1 || inserted == 0) return true;
  const qsizetype now = edit->text().size();
  return now - edit->selectedText().size() + inserted <= std::max<qsizetype>(legLimit_, now);
}

void TForm7::pasteLimited(QLineEdit* edit) {
  if (edit->isReadOnly()) return;
  QString clip = QGuiApplication::clipboard()->text();
  if (legLimit_ >= 1) {
    const qsizetype now = edit->text().size();
    // The same rule as fitsLegLimit, but the clipboard text is cut to what fits instead of being
    // refused. With limit 7, 5 characters and 2 of them selected, 7 - (5 - 2) = 4 characters go
    // in.
    const qsizetype room =
        std::max<qsizetype>(legLimit_, now) - (now - edit->selectedText().size());
    clip.truncate(std::max<qsizetype>(room, 0));
  }
  // insert replaces the selection, so an empty text with a selection deletes the selected
  // characters; with neither there is nothing to do.
  if (!clip.isEmpty() || edit->hasSelectedText()) edit->insert(clip);
}

void TForm7::refresh() {
  DBGrid1->reload();
  for (BoundEdit* e : {DBEdit1, DBEdit3, DBEdit4}) e->refresh();
  loadingMemo_ = true;
  DBMemo1->setPlainText(QString::fromStdString(
      library_.elements.active() ? library_.elements.asString("Script") : ""));
  loadingMemo_ = false;
  // The edits fire textChanged only when their text differs, so two elements with equal patterns
  // would leave the old preview without this call.
  DrawLegs();
}

void TForm7::showEvent(QShowEvent* e) {
  // The lookup comes first so that refresh draws the picture of the current element, even if the
  // images table was moved while this window was hidden.
  FindPicture();
  refresh();
  QDialog::showEvent(e);
}

void TForm7::Button4Click() {
  Form8->exec();
  refresh();
}

void TForm7::Button6Click() {
  Form9->exec();
  refresh();
}

void TForm7::Button7Click() {
  deleteCurrent(library_.elements, prompts_, "Внимание",
                "Вы действительно хотите удалить текущий элемент");
  refresh();
}

void TForm7::Button1Click() {
  // An unparsed function gives true; stored only when the user says so.
  const QString line = DBMemo1->toPlainText().section('\n', 0, 0);
  // Only the first line is parsed as the function, and column 0 means that it was recognised. On a
  // refusal the pending edit is cancelled and the memo reloaded from the record.
  const std::size_t column = scriptErrorColumn(line.toStdString());
  if (column != 0 &&
      !prompts_.ask("Внимание",
                    QString("Скрипт не распознан: «%1», позиция %2. Сохранить всё равно?")
                        .arg(line)
                        .arg(static_cast<qulonglong>(column)))) {
    library_.elements.Cancel();
    refresh();
    return;
  }
  commitCurrent(library_.elements, prompts_);
  refresh();
}

void TForm7::showTruthTable() {
  // Counts the '1' characters, not the length: "0101" has two inputs.
  const int inputs = static_cast<int>(DBEdit3->text().count('1'));
  const std::string line = DBMemo1->toPlainText().section('\n', 0, 0).toStdString();
  const ParsedFunction f = parseFunction(functionString(line));
  if (!f.ok) {
    truthTable->setText(QString("Скрипт не распознан, позиция %1: выход всегда 1")
                            .arg(static_cast<qulonglong>(scriptErrorColumn(line))));
    return;
  }
  // Four inputs already take 16 rows; beyond that a notice replaces the table.
  if (inputs > 4) {
    truthTable->setText("Таблица истинности: не более четырёх входов");
    return;
  }
  QString text;
  for (int n = 1; n <= inputs; ++n) text += QString::number(n) + " ";
  text += "| Y\n";
  for (unsigned row = 0; row < (1U << inputs); ++row) {
    // Input n is bit n - 1 of the row number, so the first input changes fastest: with two inputs,
    // row 1 reads "1 0" and row 2 reads "0 1". The same row number indexes the parsed table.
    for (int n = 1; n <= inputs; ++n) text += ((row >> (n - 1)) & 1) ? "1 " : "0 ";
    text += f.table.at(row) ? "| 1\n" : "| 0\n";
  }
  truthTable->setText(text.trimmed());
}

void TForm7::Button5Click() {
  // The qualified call closes the dialog without entering the override below, which would lead
  // back here endlessly. As the window is hidden before the edit is settled, the scroll listener
  // no longer refreshes it.
  QDialog::reject();
  commitOrDrop(library_.elements, prompts_);
}

void TForm7::reject() { Button5Click(); }

bool TForm7::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBGrid1 && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Acts on the release because the grid has handled the press by then and the current row has
    // moved. The event itself still goes on to the grid.
    if (key == Qt::Key_Up || key == Qt::Key_Down) FindPicture();
  }
  if (watched == DBEdit3 || watched == DBEdit4) {
    auto* edit = static_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->matches(QKeySequence::Paste)) {
        pasteLimited(edit);
        // The key is consumed; otherwise the edit would paste the whole clipboard a second time.
        return true;
      }
      const QString text = key->text();
      // Backspace and control combinations carry no printable text, so they pass even when the
      // pattern is full.
      if (!text.isEmpty() && text.at(0).isPrint() && !fitsLegLimit(edit, text.size())) return true;
    } else if (event->type() == QEvent::InputMethod) {
      const auto* input = static_cast<QInputMethodEvent*>(event);
      // Only committed text counts. While a composition is in progress the commit string is empty
      // and the event passes.
      if (!fitsLegLimit(edit, input->commitString().size())) return true;
    }
  }
  // As everywhere on the desktop, Enter presses the button that has the focus.
  if (event->type() == QEvent::KeyPress) {
    auto* button = qobject_cast<QPushButton*>(watched);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The cast gives null for the grid and the edits, so Enter there takes its normal way.
    if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      button->click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace korvex
