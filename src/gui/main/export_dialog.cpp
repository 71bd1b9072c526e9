#include "gui/main/export_dialog.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "base/file_io.h"
#include "export/svg_writer.h"

namespace korvex {
namespace {

const char* suffixOf(PictureFormat f) { return f == PictureFormat::Svg ? "svg" : "png"; }

}  // namespace

void writeFieldPicture(const FieldScene& scene, PictureFormat format,
                       const std::filesystem::path& file) {
  QByteArray bytes;
  if (format == PictureFormat::Svg) {
    bytes = QByteArray::fromStdString(fieldSvg(fieldDrawing(scene)));
  } else {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    renderField(scene).save(&buffer, "PNG");
  }
  writeFileReplacing(file, bytes.toStdString(), "рисунок");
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
  ComboBox1->addItem("PNG — рисунок в текущем масштабе");
  ComboBox1->addItem("SVG — векторный рисунок");
  CheckBox1 = new QCheckBox("Сетка", this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  okButton = new QPushButton("Сохранить", this);
  okButton->setDefault(true);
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
    return QFileDialog::getSaveFileName(this, "Экспорт изображения", start, filter);
  };
  connect(Button1, &QPushButton::clicked, this, &ExportDialog::Button1Click);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &ExportDialog::formatChanged);
  // A typed ending chooses the format, as the format chooses the ending.
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString suffix = QFileInfo(text).suffix().toLower();
    if (suffix == "svg") ComboBox1->setCurrentIndex(1);
    if (suffix == "png") ComboBox1->setCurrentIndex(0);
  });
  connect(Edit1, &QLineEdit::textChanged, this,
          [this](const QString& text) { okButton->setEnabled(!text.trimmed().isEmpty()); });
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

PictureFormat ExportDialog::format() const {
  return ComboBox1->currentIndex() == 1 ? PictureFormat::Svg : PictureFormat::Png;
}

QString ExportDialog::fileName() const {
  const QString name = Edit1->text().trimmed();
  if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
  return name + "." + suffixOf(format());
}

void ExportDialog::Button1Click() {
  const QString start = Edit1->text().isEmpty() ? startFolder_ : Edit1->text();
  const QString filter = format() == PictureFormat::Svg
                             ? "Рисунок SVG (*.svg);;Рисунок PNG (*.png)"
                             : "Рисунок PNG (*.png);;Рисунок SVG (*.svg)";
  const QString name = askFileName(start, filter);
  if (name.isEmpty()) return;
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix == "svg") ComboBox1->setCurrentIndex(1);
  if (suffix == "png") ComboBox1->setCurrentIndex(0);
  Edit1->setText(name);
}

void ExportDialog::formatChanged(int) {
  // A name that ends in the other format's ending follows the choice.
  const QString name = Edit1->text();
  const QFileInfo info(name);
  const QString suffix = info.suffix().toLower();
  if ((suffix != "png" && suffix != "svg") || suffix == suffixOf(format())) return;
  Edit1->setText(name.left(name.size() - info.suffix().size()) + suffixOf(format()));
}

}  // namespace korvex
