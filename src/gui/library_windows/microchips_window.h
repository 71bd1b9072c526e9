#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "gui/common/bound_controls.h"
#include "gui/library_windows/name_dialog.h"
#include "gui/library_windows/picker_dialog.h"
#include "library/library.h"

namespace korvex {

// TForm10: the microchips table, browsed, sorted, edited, added to and deleted from.
class TForm10 : public QDialog {
 public:
  TForm10(QWidget* parent, ComponentLibrary& library, Prompts& prompts);
  ~TForm10() override;
  BoundGrid* DBGrid1;
  std::vector<BoundEdit*> edits;
  NameDialog* Form11;    // the marking of a new chip
  PickerDialog* Form12;  // the chip's element
  void refresh();
  void DBGrid1TitleClick(int column);
  void Button3Click();  // "Добавить..."
  void Button4Click();  // "Удалить"
  void Button5Click();  // "OK"
  void Button1Click();  // "Выбрать из базы элементов..."

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;

 private:
  ComponentLibrary& library_;
  Prompts& prompts_;
  int listener_ = 0;
};

}  // namespace korvex
