/*
 * Lets the user choose a file, a picture format and the grid option, and writes a field scene to a
 * file in such a format. The dialog does no writing: its caller reads fileName(), format() and
 * withGrid() and can pass the results on to writeFieldPicture. Inside the dialog the name's ending
 * and the format list follow each other, through followEnding in one direction and formatChanged
 * in the other. The two do not chase each other, because formatChanged stops once the ending
 * already fits.
 */
#include "gui/main/export_dialog.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "export/svg_writer.h"
#include "gui/common/file_dialogs.h"

namespace korvex {
namespace {

// The view need not end in a zero byte, so its length is passed along.
QString text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString endingOf(ExportFormat f) { return text(exportFormat(f).ending); }

QString filterOf(ExportFormat f) {
  return text(exportFormat(f).fileKind) + " (*." + endingOf(f) + ")";
}

}  // namespace

// The picture is built in memory before the file is touched, so an unsupported format throws while
// an existing file is still as it was. SVG is made from the drawing's shapes, PNG from the
// rendered image.
void writeFieldPicture(const FieldScene& scene, ExportFormat format,
                       const std::filesystem::path& file) {
  std::string bytes;
  switch (format) {
    case ExportFormat::Svg:
      bytes = fieldSvg(fieldDrawing(scene));
      break;
    case ExportFormat::Png: {
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      renderField(scene).save(&buffer, "PNG");
      bytes = png.toStdString();
      break;
    }
    default:
      throw std::invalid_argument("not a picture of the field");
  }
  writeFileReplacing(file, bytes, "рисунок");
}

ExportDialog::ExportDialog(QWidget* parent, const QString& startFolder)
    : QDialog(parent), startFolder_(startFolder) {
  setObjectName("ExportDialog");
  setWindowTitle("Экспорт изображения");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setMinimumWidth(280);
  Button1 = new QPushButton("Обзор...", this);
  Button1->setObjectName("Button1");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  for (const ExportFormatInfo& f : kExportFormats) {
    // The format's id travels with the item as its data, so format() and indexOfEnding do not
    // depend on the order of rows. The signals are connected further down, so filling the list
    // does not yet call formatChanged.
    if (isFieldPicture(f)) ComboBox1->addItem(text(f.label), static_cast<int>(f.id));
  }
  CheckBox1 = new QCheckBox("Сетка", this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  okButton = new QPushButton("Сохранить", this);
  okButton->setDefault(true);
  // Matches the empty name at the start; textChanged fires on a change and would not set this
  // first state.
  okButton->setEnabled(false);
  cancelButton = new QPushButton("Отмена", this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Файл:", this), 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(Button1, 0, 2);
  grid->addWidget(new QLabel("Формат:", this), 1, 0);
  grid->addWidget(ComboBox1, 1, 1, 1, 2);
  grid->addWidget(CheckBox1, 2, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  grid->addLayout(buttons, 3, 0, 1, 3);

  askFileName = [this](const QString& start, const QString& filter) {
    return askSaveFileName(this, "Экспорт изображения", start, filter);
  };
  connect(Button1, &QPushButton::clicked, this, &ExportDialog::Button1Click);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &ExportDialog::formatChanged);
  // A typed ending chooses the format, as the format chooses the ending.
  connect(Edit1, &QLineEdit::textEdited, this, &ExportDialog::followEnding);
  // textChanged also fires for setText, so a name taken from the save dialog enables the button
  // too. textEdited above fires for the user's typing alone, so names set by the code do not go
  // through followEnding there.
  connect(Edit1, &QLineEdit::textChanged, this,
          [this](const QString& text) { okButton->setEnabled(!text.trimmed().isEmpty()); });
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

ExportFormat ExportDialog::format() const {
  return static_cast<ExportFormat>(ComboBox1->currentData().toInt());
}

// Expects a lower-case suffix without the dot, since the comparison is exact; both callers lower
// it first.
int ExportDialog::indexOfEnding(const QString& suffix) const {
  for (int i = 0; i < ComboBox1->count(); ++i) {
    if (endingOf(static_cast<ExportFormat>(ComboBox1->itemData(i).toInt())) == suffix) return i;
  }
  return -1;
}

void ExportDialog::followEnding(const QString& name) {
  const int i = indexOfEnding(QFileInfo(name).suffix().toLower());
  if (i >= 0) ComboBox1->setCurrentIndex(i);
}

// Any suffix counts as an ending, even one not on the list: "scheme.v2" is returned unchanged,
// while "scheme" gets a dot and the current format's ending. A blank name gives an empty string,
// not a bare ending.
QString ExportDialog::fileName() const {
  const QString name = Edit1->text().trimmed();
  if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
  return name + "." + endingOf(format());
}

void ExportDialog::Button1Click() {
  const QString start = Edit1->text().isEmpty() ? startFolder_ : Edit1->text();
  // The chosen format's filter first, the others after it.
  QStringList filters{filterOf(format())};
  for (int i = 0; i < ComboBox1->count(); ++i) {
    if (i != ComboBox1->currentIndex())
      filters << filterOf(static_cast<ExportFormat>(ComboBox1->itemData(i).toInt()));
  }
  const QString name = askFileName(start, filters.join(";;"));
  if (name.isEmpty()) return;
  // setText does not emit textEdited, so the format has to be matched by hand. This may rewrite
  // the ending of the old name on the way, which does no harm because the next line replaces it.
  followEnding(name);
  Edit1->setText(name);
}

void ExportDialog::formatChanged(int) {
  // A name that ends in another format's ending follows the choice.
  const QString name = Edit1->text();
  const QFileInfo info(name);
  const QString suffix = info.suffix().toLower(), ending = endingOf(format());
  // Names with no ending or an unlisted one are left alone; fileName() completes the former. The
  // equality test ends the round trip that begins when followEnding changes the format.
  if (indexOfEnding(suffix) < 0 || suffix == ending) return;
  // Cuts just the last suffix and keeps its dot. With endings svg and png, "a.b.svg" has 7
  // characters, so the first 4, "a.b.", stay and the result is "a.b.png".
  Edit1->setText(name.left(name.size() - info.suffix().size()) + ending);
}

}  // namespace korvex
