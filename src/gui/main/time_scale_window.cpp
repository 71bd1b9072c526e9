/*
 * Keeps a slider and a number box on one value between 0 and 1000. Moving the slider rewrites the
 * box, while typing changes nothing until Enter runs applyEdit, which moves the slider; the slider
 * therefore holds the value in force. Esc and closing both pass through reject, where onClose is
 * told before the dialog hides.
 */
#include "gui/main/time_scale_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvex {

TForm15::TForm15(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("TForm15");
  setWindowTitle("Масштаб времени");
  setFixedSize(318, 44);
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setRange(0, 1000);
  TrackBar1->setTickInterval(50);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setValue(100);
  TrackBar1->setGeometry(4, 2, 244, 24);
  QFont small = font();
  small.setPointSize(7);
  auto* fast = new QLabel("Быстро (0)", this);
  fast->setFont(small);
  fast->setGeometry(4, 27, 100, 14);
  auto* slow = new QLabel("Медленно (1000)", this);
  slow->setFont(small);
  slow->setAlignment(Qt::AlignRight);
  slow->setGeometry(128, 27, 120, 14);
  Edit1 = new QLineEdit("100", this);
  Edit1->setMaxLength(4);
  Edit1->setGeometry(256, 10, 56, 22);
  // Digits and backspace only.
  Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
  connect(TrackBar1, &QSlider::valueChanged, this,
          [this](int v) { Edit1->setText(QString::number(v)); });
  connect(Edit1, &QLineEdit::returnPressed, this, &TForm15::applyEdit);
}

void TForm15::applyEdit() {
  bool ok = false;
  const int v = Edit1->text().toInt(&ok);
  if (!ok) {
    Edit1->setText(QString::number(TrackBar1->value()));
    return;
  }
  // The slider would clamp the value itself, but when it already stands at 1000 it reports no
  // change, so typing 5000 would leave 5000 in the box.
  if (v > 1000) Edit1->setText("1000");
  TrackBar1->setValue(std::min(v, 1000));
}

void TForm15::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;  // the box has applied it
  QDialog::keyPressEvent(e);
}

bool TForm15::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && corner) move(corner());
  // Esc is this window's, not a shortcut of the main window's.
  if (e->type() == QEvent::ShortcutOverride &&
      static_cast<QKeyEvent*>(e)->matches(QKeySequence::Cancel)) {
    // Accepting the override makes Qt deliver Esc as an ordinary key press, which QDialog turns
    // into reject().
    e->accept();
    return true;
  }
  return QDialog::event(e);
}

void TForm15::reject() {
  if (onClose) onClose();
  QDialog::reject();
}

}  // namespace korvex
