#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QSlider>
#include <functional>

namespace korvex {

// TForm15: the time scale, milliseconds per time unit.
class TForm15 : public QDialog {
 public:
  explicit TForm15(QWidget* parent);
  QSlider* TrackBar1;
  QLineEdit* Edit1;
  std::function<void()> onClose;   // puts the tool button back up; Esc closes too
  std::function<QPoint()> corner;  // where the window goes whenever it becomes active
  // Enter in the box: above 1000 reads 1000; a box without a number shows the position again.
  void applyEdit();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;

 public:
  void reject() override;  // Esc and the close box both end here
};

}  // namespace korvex
