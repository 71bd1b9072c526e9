#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>

#include "workbench/subcircuits.h"

namespace korvex {

// "Сохранить как микросхему...": the marking, the element's name and the pin order (inputs
// are the switches, outputs the indicators, each list in the order of the legs, changeable).
class SaveChipDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SaveChipDialog(QWidget* parent);

  QLineEdit* markEdit;
  QLineEdit* nameEdit;
  QListWidget* inputList;
  QListWidget* outputList;
  QPushButton *inputUp, *inputDown, *outputUp, *outputDown;
  QPushButton* okButton;  // off while no marking is typed
  QPushButton* cancelButton;

  // Empties the fields and lists the schematic's ends in navigator order.
  void prepare(const ChipPins& pins);
  NewChip chip() const;

  // Saves the chip; an Error it throws is shown by `refused` and the dialog stays open.
  std::function<void(const NewChip&)> save;
  std::function<void(const QString&)> refused;

  void accept() override;

 private:
  static void moveCurrent(QListWidget* list, int by);
};

}  // namespace korvex
