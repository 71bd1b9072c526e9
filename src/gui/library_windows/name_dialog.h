#pragma once

#include <QDialog>
#include <QLineEdit>
#include <functional>

#include "gui/common/bound_controls.h"

namespace korvex {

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

}  // namespace korvex
