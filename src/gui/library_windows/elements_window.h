#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>

#include "gui/common/bound_controls.h"
#include "gui/library_windows/name_dialog.h"
#include "gui/library_windows/picker_dialog.h"
#include "library/library.h"

namespace korvex {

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
  QLabel* truthTable;  // under the script: the function's table for up to four inputs
  QLabel* Image1;      // the preview
  NameDialog* Form9;
  PickerDialog* Form8;
  QImage preview;

  void FindPicture();
  // The preview from the current picture, with red markers at the legs of the edits' texts.
  void DrawLegs();
  void imageMoved();  // the images cursor moved: preview, legs and the length limit
  // Leg positions the current picture has room for: the most a leg pattern may be typed up to;
  // 0 for no limit. Longer stored patterns are shown and kept whole.
  int legLimit() const { return legLimit_; }
  void refresh();
  // The truth table of the script in the memo over the inputs of the Int_Define edit.
  void showTruthTable();
  void Button4Click();  // "Выбрать из базы..."
  void Button6Click();  // "Добавить..."
  void Button7Click();  // "Удалить"
  void Button1Click();  // "Сохранить в базе"
  void Button5Click();  // "OK"

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;
  // Up and Down released in the grid look the picture up, as a click does; typing into the leg
  // patterns stops at the limit; Enter presses only a button that has the focus.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ComponentLibrary& library_;
  Prompts& prompts_;
  // Whether putting inserted characters in place of the selection keeps within the limit.
  bool fitsLegLimit(const QLineEdit* edit, qsizetype inserted) const;
  void pasteLimited(QLineEdit* edit);

  int listener_ = 0;
  int legLimit_ = 0;
  bool loadingMemo_ = false;
};

}  // namespace korvex
