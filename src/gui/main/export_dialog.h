#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>

#include "gui/editor/field_painter.h"

namespace korvex {

enum class PictureFormat { Png, Svg };

// Writes the field in the format, replacing the file whole. Throws FileError naming the file.
void writeFieldPicture(const FieldScene& scene, PictureFormat format,
                       const std::filesystem::path& file);

// "Экспорт изображения": the file, PNG or SVG, and whether the grid goes with the picture.
class ExportDialog : public QDialog {
  Q_OBJECT
 public:
  ExportDialog(QWidget* parent, const QString& startFolder);

  QLineEdit* Edit1;       // the file
  QPushButton* Button1;   // "Обзор..."
  QComboBox* ComboBox1;   // the format
  QCheckBox* CheckBox1;   // "Сетка"
  QPushButton* okButton;  // "Сохранить", off while no file is named
  QPushButton* cancelButton;

  PictureFormat format() const;
  bool withGrid() const { return CheckBox1->isChecked(); }
  // The file as typed, with the format's ending when it has none.
  QString fileName() const;

  // The save dialog's answer; tests replace it. Empty when cancelled.
  std::function<QString(const QString& start, const QString& filter)> askFileName;
  void Button1Click();

 private:
  void formatChanged(int index);
  QString startFolder_;
};

}  // namespace korvex
