#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>

#include "export/exports.h"
#include "gui/editor/field_painter.h"

namespace korvex {

// Writes the field in a picture format (isFieldPicture), replacing the file whole. Throws
// FileError naming the file.
void writeFieldPicture(const FieldScene& scene, ExportFormat format,
                       const std::filesystem::path& file);

// "Экспорт изображения": the file, the picture format, and whether the grid goes with the
// picture. The formats are the pictures of the field in kExportFormats.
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

  ExportFormat format() const;
  bool withGrid() const { return CheckBox1->isChecked(); }
  // The file as typed, with the format's ending when it has none.
  QString fileName() const;

  // The save dialog's answer; tests replace it. Empty when cancelled.
  std::function<QString(const QString& start, const QString& filter)> askFileName;
  void Button1Click();

 private:
  void formatChanged(int index);
  // The list's entry of a file ending, or -1.
  int indexOfEnding(const QString& suffix) const;
  // Chooses the format the name's ending belongs to, if one on the list does.
  void followEnding(const QString& name);
  QString startFolder_;
};

}  // namespace korvex
