#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

#include "library/library.h"
#include "library/ui/bound_controls.h"
#include "library/ui/dialogs.h"

namespace korvex {

class TForm5;

// TForm7: the elements table with the preview of the current element's picture and legs.
class TForm7 : public QDialog {
 public:
  TForm7(QWidget* parent, ComponentLibrary& library, Prompts& prompts);
  ~TForm7() override;
  BoundGrid* DBGrid1;
  BoundEdit* DBEdit1;  // Image_Name
  BoundEdit* DBEdit3;  // Int_Define
  BoundEdit* DBEdit4;  // Ext_Define
  QPlainTextEdit* DBMemo1;
  QLabel* Image1;  // the preview
  NameDialog* Form9;
  PickerDialog* Form8;
  QImage preview;

  void FindPicture();
  // The preview from the current picture, with red markers at the legs of the edits' texts.
  void DrawLegs();
  void imageMoved();  // the images cursor moved: preview, legs and the length limit
  void refresh();
  void Button4Click();  // "Выбрать из базы..."
  void Button6Click();  // "Добавить..."
  void Button7Click();  // "Удалить"
  void Button1Click();  // "Сохранить в базе"
  void Button5Click();  // "OK"

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;
  // Up and Down released in the grid look the picture up, as a click does.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ComponentLibrary& library_;
  Prompts& prompts_;
  int listener_ = 0;
  bool loadingMemo_ = false;
};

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
