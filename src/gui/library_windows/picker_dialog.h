#pragma once

#include <QDialog>
#include <functional>

#include "gui/common/bound_controls.h"

namespace korvex {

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
