#pragma once

#include <QDialog>
#include <QLineEdit>

namespace korvex {

// TForm16: the generator's periods.
class TForm16 : public QDialog {
 public:
  explicit TForm16(QWidget* parent);
  QLineEdit* Edit1;  // high
  QLineEdit* Edit2;  // low
};

}  // namespace korvex
