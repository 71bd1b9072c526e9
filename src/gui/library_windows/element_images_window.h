#pragma once

#include <QDialog>
#include <QLabel>
#include <functional>

#include "gui/common/bound_controls.h"
#include "gui/library_windows/name_dialog.h"
#include "library/library.h"

namespace korvex {

// TForm5: the images table, its pictures loaded from bitmap files.
class TForm5 : public QDialog {
 public:
  TForm5(QWidget* parent, ComponentLibrary& library, Prompts& prompts, const QString& folder);
  ~TForm5() override;
  BoundGrid* DBGrid1;
  QLabel* DBImage1;
  NameDialog* Form6;
  // The picture-open dialog; tests answer it. An empty name means cancelled.
  std::function<QString()> askPicture;

  void refresh();
  void Button1Click();  // "Сменить картинку"
  void Button2Click();  // "Добавить"
  void Button3Click();  // "Удалить"
  void Button4Click();  // "ОК"

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;

 private:
  // Puts a bitmap file into the current record and commits it; false (with a message) when
  // the file is no bitmap.
  bool loadPicture(const QString& file);
  ComponentLibrary& library_;
  Prompts& prompts_;
  int listener_ = 0;
};

}  // namespace korvex
