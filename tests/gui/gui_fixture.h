#pragma once

#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/bmp.h"
#include "gui/editor/field_painter.h"
#include "gui/main/main_window.h"
#include "library/default_library.h"
#include "support/temp_dir.h"
#include "support/workbench_internals.h"

namespace korvex {

// Real input. Mouse events go in where the window system's do, so Qt routes them as it
// routes a user's: to the widget under the pointer, to the widget holding the mouse grab, not
// past a modal window, with double clicks told from the times. Each call delivers at once.
namespace input {

// Delivers one event, without running the event loop.
inline void deliver(QWidget* w, QPoint pos, QEvent::Type type, Qt::MouseButton button,
                    Qt::KeyboardModifiers mods, int afterMs) {
  QWindow* win = w->window()->windowHandle();
  const QPointF global = w->mapToGlobal(QPointF(pos));
  if (type == QEvent::MouseButtonPress) QTestPrivate::qtestMouseButtons |= button;
  if (type == QEvent::MouseButtonRelease) QTestPrivate::qtestMouseButtons &= ~button;
  QTest::lastMouseTimestamp += afterMs;
  qt_handleMouseEvent(win, win->mapFromGlobal(global), global, QTestPrivate::qtestMouseButtons,
                      button, type, mods, QTest::lastMouseTimestamp);
}
inline void mouse(QWidget* w, QPoint pos, QEvent::Type type, Qt::MouseButton button,
                  Qt::KeyboardModifiers mods = {}, int afterMs = 30) {
  deliver(w, pos, type, button, mods, afterMs);
  QCoreApplication::processEvents();
}
inline void press(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = {}) {
  // Long enough after any earlier click not to make a double click with it.
  mouse(w, pos, QEvent::MouseButtonPress, Qt::LeftButton, mods, 1000);
}
inline void release(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = {}) {
  mouse(w, pos, QEvent::MouseButtonRelease, Qt::LeftButton, mods);
}
inline void move(QWidget* w, QPoint pos) { mouse(w, pos, QEvent::MouseMove, Qt::NoButton); }
// Moves handed over together, as the window system does after the program was busy: no
// timer and no posted event runs between them.
inline void burst(QWidget* w, const std::vector<QPoint>& path) {
  for (const QPoint& p : path) deliver(w, p, QEvent::MouseMove, Qt::NoButton, {}, 2);
}
inline void click(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = {}) {
  press(w, pos, mods);
  release(w, pos, mods);
}
// Press, release and the second press of a double click; the second release is the caller's.
inline void doubleClickHeld(QWidget* w, QPoint pos) {
  click(w, pos);
  mouse(w, pos, QEvent::MouseButtonPress, Qt::LeftButton, {}, 30);
}
// A wheel turn at a point of w, routed by the window to whatever lies under it.
inline void wheel(QWidget* w, QPoint pos, int delta, Qt::KeyboardModifiers mods = {}) {
  QWindow* win = w->window()->windowHandle();
  const QPointF global = w->mapToGlobal(QPointF(pos));
  QWheelEvent e(win->mapFromGlobal(global), global, QPoint(), QPoint(0, delta),
                QTestPrivate::qtestMouseButtons, mods, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&e);  // so that it passes up to the parents as a user's
  qApp->notify(win, &e);
  QCoreApplication::processEvents();
}
// A key typed into the window that has the focus, reaching its focus widget.
inline void key(QWidget* window, Qt::Key k, Qt::KeyboardModifiers mods = {}) {
  QTest::keyClick(window->windowHandle(), k, mods);
  QCoreApplication::processEvents();
}
// Shows a top-level window and makes it the active one, as a click on it would.
inline bool activate(QWidget* w) {
  w->show();
  w->activateWindow();
  // Not qWaitForWindowActive: that counts a tool window active while its owner is.
  return QTest::qWaitFor([w] { return QGuiApplication::focusWindow() == w->windowHandle(); });
}

}  // namespace input

// The main window over a fresh default library in a temporary folder; messages are kept.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    createDefaultLibrary(dir.path() / "bases");
    window = std::make_unique<TForm1>(dir.path());
    window->message = [this](const QString& caption, const QString& text) {
      messages.push_back((caption + ": " + text).toStdString());
    };
    // No modal question may wait for an answer offscreen.
    window->askSaveChanges = [this] {
      ++saveQuestions;
      return saveAnswer;
    };
    window->askRecover = [](const RecoveryCopy&) { return false; };
    window->show();
    QCoreApplication::processEvents();
  }
  TreeNode* node(const std::string& text) {
    for (TreeNode* n : inside(window->workbench()).tree.nodes()) {
      if (n->Text == text) return n;
    }
    return nullptr;
  }
  void doubleClick(const std::string& text) {
    inside(window->workbench()).tree.selected = node(text);
    window->TreeView1DblClick();
  }
  // A switch (1), an indicator (2) and a generator (3), placed from the navigator as a user
  // places them.
  void placeSwitchIndicatorGenerator() {
    window->addSpecial(ElementKind::Switch);
    window->addSpecial(ElementKind::Indicator);
    window->addSpecial(ElementKind::Generator);
    doubleClick("Переключатель1");
    doubleClick("Индикатор1");
    doubleClick("Генератор1");
  }
  // Puts element e in cell (x, y), as a drag would leave it; its picture follows at the
  // next refresh.
  void moveTo(int e, int x, int y) {
    TElement& el = inside(window->workbench()).schematic.element(e);
    el.X = x;
    el.Y = y;
    window->field()->syncPictures();
  }
  ElementPicture* picture(int element) {
    return window->field()->pictureOf(
        inside(window->workbench()).schematic.element(element).Image->Id);
  }

  testing::TempDir dir;
  std::unique_ptr<TForm1> window;
  std::vector<std::string> messages;
  int saveQuestions = 0;
  QMessageBox::StandardButton saveAnswer = QMessageBox::No;
};

// The editor's mouse handling, driven through its handlers as the widgets would.
class EditorTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    Workbench& wb = window->workbench();
    wb.addSpecialNode(ElementKind::Switch);
    wb.addSpecialNode(ElementKind::Indicator);
    wb.addSpecialNode(ElementKind::Generator);
    doubleClick("Переключатель1");
    doubleClick("Индикатор1");
    doubleClick("Генератор1");
    moveTo(1, 5, 5);
    moveTo(2, 20, 5);
    moveTo(3, 5, 20);
    window->field()->syncPictures();
  }
  MouseInput left(int x, int y, bool ctrl = false) { return {Qt::LeftButton, ctrl, QPoint(x, y)}; }
  void clickOn(int e, bool ctrl = false) {
    window->field()->Image1MouseDown(picture(e), left(10, 3, ctrl));
    window->field()->Image1MouseUp(picture(e), left(10, 3, ctrl));
  }
  bool selected(int e) { return inside(window->workbench()).schematic.element(e).Selected; }
};

// A database window's tests answer its questions.
class MicrochipsWindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    window->prompts.ask = [this](const QString&, const QString& text) {
      questions.push_back(text.toStdString());
      return answer;
    };
    window->Form10->show();
  }
  Table& chips() { return window->library().microchips; }
  std::vector<std::string> questions;
  bool answer = true;
};

class ElementsWindowTest : public MicrochipsWindowTest {
 protected:
  void SetUp() override {
    MicrochipsWindowTest::SetUp();
    window->Form10->hide();
    window->Form7->show();
  }
  Table& elements() { return window->library().elements; }
  Table& images() { return window->library().images; }
  // A small 24-bit bitmap file in the test's folder.
  QString bitmapFile(int w, int h) {
    const auto path = dir.path() / ("p" + std::to_string(w) + "x" + std::to_string(h) + ".bmp");
    std::ofstream(path, std::ios::binary) << encodeBmp24(Bitmap(w, h, 0x00FFFFFF));
    return QString::fromStdString(path.string());
  }
};

}  // namespace korvex
