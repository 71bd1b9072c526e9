/*
 * Runs the dialog over the images table: it lists the names, previews the current record's picture
 * and loads new pictures from bitmap files. Adding and changing both end in loadPicture, which
 * writes into whichever record is current, so a new record has to be appended before its picture
 * is read. Record moves and the commands lead to refresh, which redraws the grid and the preview
 * from the table. OK, Escape and the close button share one path that settles the pending edit
 * first.
 */
#include "gui/library_windows/element_images_window.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "base/bmp.h"
#include "base/file_io.h"
#include "gui/common/file_dialogs.h"
#include "gui/common/qt_pictures.h"
#include "gui/library_windows/window_helpers.h"

namespace korvex {

TForm5::TForm5(QWidget* parent, ComponentLibrary& library, Prompts& prompts, const QString& folder)
    : QDialog(parent), library_(library), prompts_(prompts) {
  setObjectName("TForm5");
  setWindowTitle("База данных с изображениями элементов");
  auto* names = new QGroupBox("Название картинки", this);
  DBGrid1 = new BoundGrid(names, library_.images, {{"Name", "Name", 150}}, true, &prompts_);
  (new QVBoxLayout(names))->addWidget(DBGrid1);
  auto* view = new QGroupBox("Просмотр изображения", this);
  DBImage1 = new QLabel(view);
  DBImage1->setMinimumSize(220, 260);
  DBImage1->setAlignment(Qt::AlignCenter);
  DBImage1->setStyleSheet("background: white;");
  (new QVBoxLayout(view))->addWidget(DBImage1);
  auto* add = new QPushButton("Добавить", this);
  auto* del = new QPushButton("Удалить", this);
  auto* change = new QPushButton("Сменить картинку", this);
  auto* ok = new QPushButton("ОК", this);
  ok->setDefault(true);
  auto* top = new QHBoxLayout;
  top->addWidget(names);
  top->addWidget(view, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttonRow({add, del, change, ok}));
  askPicture = [this, folder] {
    return askOpenFileName(this, "Открыть", folder, "Точечный рисунок BMP (*.bmp)");
  };
  Form6 = new NameDialog(this, "TForm6", "Ввод имени", "Введите тип элемента", prompts_);
  Form6->onOk = [this](const QString& name) {
    const QString file = askPicture();
    // The file is chosen before the append, so a cancelled choice adds no record.
    if (file.isEmpty()) return false;
    try {
      library_.images.AppendRecord(name.toStdString());
    } catch (const DatabaseError& e) {
      prompts_.message("Ошибка", QString::fromStdString(e.what()));
      return false;
    }
    return loadPicture(file);
  };
  connect(change, &QPushButton::clicked, this, &TForm5::Button1Click);
  connect(add, &QPushButton::clicked, this, &TForm5::Button2Click);
  connect(del, &QPushButton::clicked, this, &TForm5::Button3Click);
  connect(ok, &QPushButton::clicked, this, &TForm5::Button4Click);
  // Record moves are ignored while the window is hidden; showEvent catches up with a refresh of
  // its own.
  listener_ = library_.images.addAfterScroll([this] {
    if (isVisible()) refresh();
  });
}

// The listener captures this, and the library is only referenced here and may outlive the dialog,
// so a later record move would otherwise call into a destroyed object.
TForm5::~TForm5() { library_.images.removeAfterScroll(listener_); }

void TForm5::refresh() {
  DBGrid1->reload();
  DBImage1->setPixmap(QPixmap::fromImage(pictureOf(library_.images)));
}

void TForm5::showEvent(QShowEvent* e) {
  refresh();
  QDialog::showEvent(e);
}

bool TForm5::loadPicture(const QString& file) {
  std::string data;
  try {
    data = readWholeFile(std::filesystem::path(file.toStdString()));
  } catch (const std::exception& e) {
    prompts_.message("Ошибка", QString::fromStdString(e.what()));
    return false;
  }
  Table& t = library_.images;
  try {
    // The decoded image is dropped: the call is a check, made before Edit so that a file that is
    // no bitmap throws before the record is touched. What gets stored is the file's own bytes,
    // passed through encodePictureField.
    decodeBmp(data);
    t.Edit();
    t.setField("Image", Cell::ofBytes(encodePictureField(data)));
    t.Post();
  } catch (const std::exception& e) {
    t.Cancel();
    prompts_.message("Ошибка", "Файл «" + file + "»: " + QString::fromStdString(e.what()));
    return false;
  }
  refresh();
  // The elements window's preview follows the new picture.
  if (library_.onImageMoved) library_.onImageMoved();
  return true;
}

void TForm5::Button1Click() {
  const QString file = askPicture();
  if (!file.isEmpty()) loadPicture(file);
}

void TForm5::Button2Click() {
  // Form6's onOk does the append and the load. The refresh follows a cancel or a failure too, so
  // the grid shows what the table then holds.
  Form6->exec();
  refresh();
}

void TForm5::Button3Click() {
  deleteCurrent(library_.images, prompts_, "Внимание!",
                "Вы действительно хотите удалить текущую картинку");
  refresh();
}

void TForm5::Button4Click() {
  commitOrDrop(library_.images, prompts_);
  QDialog::accept();
}

// QDialog sends Escape and the window's close button here. Button4Click ends in accept, so the two
// do not call each other in a loop.
void TForm5::reject() { Button4Click(); }

}  // namespace korvex
