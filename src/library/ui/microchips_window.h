#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "library/library.h"
#include "library/ui/bound_controls.h"

namespace korvex {

// TForm11: the marking of a new chip.
class TForm11 : public QDialog {
 public:
  TForm11(QWidget* parent, ComponentLibrary& library, Prompts& prompts);
  QLineEdit* Edit1;
  void Button1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  ComponentLibrary& library_;
  Prompts& prompts_;
};

// TForm12: the element of the current chip, picked from the elements table.
class TForm12 : public QDialog {
 public:
  TForm12(QWidget* parent, ComponentLibrary& library);
  BoundGrid* DBGrid1;
  void Button1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  ComponentLibrary& library_;
};

// TForm10: the microchips table, browsed, sorted, edited, added to and deleted from.
class TForm10 : public QDialog {
 public:
  TForm10(QWidget* parent, ComponentLibrary& library, Prompts& prompts);
  ~TForm10() override;
  BoundGrid* DBGrid1;
  std::vector<BoundEdit*> edits;
  TForm11* Form11;
  TForm12* Form12;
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
