/*
 * Shows a modal warning over the active window and returns once it is closed.
 */
#include "gui/common/message_sink.h"

#include <QApplication>
#include <QMessageBox>

namespace korvex {

void defaultMessage(const QString& caption, const QString& text) {
  QMessageBox::warning(QApplication::activeWindow(), caption, text);
}

}  // namespace korvex
