#pragma once

#include <QDialog>
#include <QLineEdit>

#include "gui/common/message_sink.h"

namespace korvex {

class ComponentLibrary;

// TForm14: the chip search.
class TForm14 : public QDialog {
  Q_OBJECT
 public:
  MessageSink message = defaultMessage;  // the main window routes it to its own
  TForm14(QWidget* parent, ComponentLibrary& library);
  QLineEdit* Edit1;
  void Button1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  ComponentLibrary& library_;
};

}  // namespace korvex
