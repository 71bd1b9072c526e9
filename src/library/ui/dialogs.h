#pragma once

#include <QDialog>
#include <QLineEdit>
#include <functional>

#include "library/ui/bound_controls.h"

class QHBoxLayout;
class QPushButton;

namespace korvex {

// The buttons side by side.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons);
// Puts a picker 16 pixels right of and above its window's top-left corner, on the screen.
void placeBeside(QWidget* picker, QWidget* owner);

// The name of a new element (TForm9), picture (TForm6) or chip (TForm11).
class NameDialog : public QDialog {
 public:
  NameDialog(QWidget* parent, const char* objectName, const char* caption, const char* prompt,
             Prompts& prompts);
  QLineEdit* Edit1;
  std::function<bool(const QString& name)> onOk;  // true when the dialog may close
  void Button1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  Prompts& prompts_;
};

// A read-only list of one table's names with OK and Cancel (TForm8, TForm12).
class PickerDialog : public QDialog {
 public:
  PickerDialog(QWidget* parent, const char* objectName, Table& table);
  BoundGrid* DBGrid1;
  std::function<void()> onOk, onCancel, onClose;
  void Button1Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int r) override;
};

}  // namespace korvex
