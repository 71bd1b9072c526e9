/*
 * Takes the stay-on-top hint off the added windows while a modal window is visible and puts it
 * back afterwards. A filter on the whole application sees modal windows being shown and hidden,
 * and update then looks over the top-level windows afresh instead of keeping a count.
 */
#include "gui/common/on_top_windows.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

namespace korvex {

OnTopWindows::OnTopWindows(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

void OnTopWindows::add(QWidget* window) { windows_.emplace_back(window); }

bool OnTopWindows::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Show || type == QEvent::Hide) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->isWindow() && w->windowModality() != Qt::NonModal) {
      update(type == QEvent::Show ? w : nullptr, type == QEvent::Hide ? w : nullptr);
    }
  }
  return QObject::eventFilter(watched, event);
}

void OnTopWindows::update(QWidget* shown, QWidget* hidden) {
  bool modal = false;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The window being hidden is left out whatever isVisible says of it.
    if (w != hidden && w->isVisible() && w->windowModality() != Qt::NonModal) modal = true;
  }
  if (modal != yielding_) {
    yielding_ = modal;
    for (QWidget* w : windows_) {
      // On the native window only: the widget's own flags would hide and show it again.
      if (w && w->windowHandle()) w->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, !modal);
    }
  }
  // Raised last, once the others have given up their hint.
  if (shown) shown->raise();
}

}  // namespace korvex
